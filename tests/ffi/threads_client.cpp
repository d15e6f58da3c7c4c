// Eight threads calling the exports at once on different inputs, each checking that it reads
// only its own last error. Built with ThreadSanitizer in its own build; it also compiles the C
// header as C++. Exit status 0 when every check holds.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "brenmoorwick.h"

namespace {

constexpr int THREADS = 8;
std::atomic<int> failures{0};

void fail(int thread, const char* what, const char* detail = "") {
    failures.fetch_add(1);
    std::fprintf(stderr, "thread %d: %s %s\n", thread, what, detail);
}

std::string take(FfiBuffer buffer) {
    std::string text(reinterpret_cast<const char*>(buffer.data), buffer.len);
    brenmoorwick_free_buffer(buffer);
    return text;
}

const uint8_t* bytes_of(const std::string& text) {
    return reinterpret_cast<const uint8_t*>(text.data());
}

struct Work {
    const char* preset;
    const char* syntax;
    const char* invoice_number;
};

// Five examples in two syntaxes, so neighbouring threads never read the same input.
constexpr Work WORK[THREADS] = {
    {"b2b_de", "cii", "RE-2026-1042"},    {"b2g", "ubl", "XR-2026-0088"},
    {"rc", "cii", "EU-RC-2026-301"},      {"ku", "ubl", "KU-2026-019"},
    {"credit", "cii", "RK-2026-1042"},    {"b2b_de", "ubl", "RE-2026-1042"},
    {"xrechnung", "cii", "XR-2026-0088"}, {"gutschrift", "ubl", "RK-2026-1042"},
};

void run(int thread, int rounds, std::atomic<int>& ready) {
    const Work& work = WORK[thread];
    const std::string json = take(brenmoorwick_preset_json(work.preset));
    const std::string input = take(brenmoorwick_convert(bytes_of(json), json.size(), work.syntax));
    const std::string target = "no-such-target-" + std::to_string(thread);
    const std::string own_number = std::string("\"invoice_number\":\"") + work.invoice_number + '"';

    ready.fetch_add(1);
    while (ready.load() < THREADS) std::this_thread::yield();

    for (int round = 0; round < rounds; ++round) {
        const std::string summary = take(brenmoorwick_validate_json(bytes_of(input), input.size()));
        if (summary.find(own_number) == std::string::npos) fail(thread, "wrong summary");
        if (brenmoorwick_last_error() != nullptr) fail(thread, "message after success");

        // Thread 0 never fails: it must never see anyone's message.
        if (thread == 0) continue;
        FfiBuffer failed = brenmoorwick_convert(bytes_of(input), input.size(), target.c_str());
        const char* error = brenmoorwick_last_error();
        if (failed.data != nullptr || error == nullptr ||
            std::strstr(error, ("'" + target + "'").c_str()) == nullptr) {
            fail(thread, "not its own message:", error != nullptr ? error : "(null)");
            continue;
        }
        // Calls that leave the message alone, while other threads replace their own.
        if (!brenmoorwick_validate_iban("DE89370400440532013000") ||
            brenmoorwick_last_error() != error) {
            fail(thread, "message moved");
        }
        const std::string again = take(brenmoorwick_preset_json(work.preset));
        if (again != json || brenmoorwick_last_error() != nullptr) fail(thread, "preset");
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < THREADS; ++i) threads.emplace_back(run, i, rounds, std::ref(ready));
    for (std::thread& t : threads) t.join();
    if (brenmoorwick_last_error() != nullptr) fail(-1, "main thread has a message");
    if (failures.load() != 0) {
        std::fprintf(stderr, "%d checks failed\n", failures.load());
        return 1;
    }
    std::printf("%d threads x %d rounds: all checks passed\n", THREADS, rounds);
    return 0;
}
