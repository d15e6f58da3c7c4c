#include <string>

#include <benchmark/benchmark.h>

#include "brenmoorwick.h"
#include "brenmoorwick/brenmoorwick.hpp"

namespace {

using namespace brenmoorwick;

const std::string& preset_cii() {
    static const std::string bytes = write_cii(preset_b2b_de());
    return bytes;
}

// The C export as a caller uses it, through the shared library: validate, then free. From one
// thread and from eight, each on its own copy of the input; compare invoices/s of the two.
void BM_FfiValidateJson(benchmark::State& state) {
    const std::string bytes = preset_cii();
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    for (auto _ : state) {
        FfiBuffer summary = brenmoorwick_validate_json(data, bytes.size());
        benchmark::DoNotOptimize(summary.data);
        brenmoorwick_free_buffer(summary);
    }
    // Summed over the threads: the throughput of all of them together.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_FfiValidateJson)->Threads(1)->Threads(8)->UseRealTime();

// The same work in C++ without the C boundary: reading, validation and the report's JSON, which
// the export's summary is made of. The difference to the export is the cost of the call itself.
void BM_CoreParseValidateReport(benchmark::State& state) {
    const std::string& bytes = preset_cii();
    for (auto _ : state) {
        Result<ValidatedInput> result = parse_and_validate(bytes);
        std::string report = report_to_json(result->report);
        benchmark::DoNotOptimize(report);
    }
}
BENCHMARK(BM_CoreParseValidateReport);

void BM_CoreParseAndValidate(benchmark::State& state) {
    const std::string& bytes = preset_cii();
    for (auto _ : state) {
        Result<ValidatedInput> result = parse_and_validate(bytes);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_CoreParseAndValidate);

}  // namespace
