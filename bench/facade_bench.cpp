#include <string>

#include <benchmark/benchmark.h>

#include "brenmoorwick/brenmoorwick.hpp"

namespace {

using namespace brenmoorwick;

// The main road end to end: bytes of a preset-sized CII invoice in, validated invoice out.
void BM_ParseAndValidateCii(benchmark::State& state) {
    const std::string bytes = write_cii(preset_b2g_xrechnung());
    for (auto _ : state) {
        Result<ValidatedInput> result = parse_and_validate(bytes);
        benchmark::DoNotOptimize(result);
    }
    state.counters["invoices/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParseAndValidateCii);

// The same through a PDF: extraction of a stored embedded stream first.
void BM_ParseAndValidatePdf(benchmark::State& state) {
    const std::string cii = write_cii(preset_b2g_xrechnung());
    const std::string stream = zlib_store(cii);
    const std::string bytes =
        "%PDF-1.7\n1 0 obj\n<< /Type /EmbeddedFile /Filter /FlateDecode >>\nstream\n" + stream +
        "\nendstream\nendobj\n%%EOF\n";
    for (auto _ : state) {
        Result<ValidatedInput> result = parse_and_validate(bytes);
        benchmark::DoNotOptimize(result);
    }
    state.counters["invoices/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseAndValidatePdf);

void BM_DetectFormat(benchmark::State& state) {
    const std::string bytes = write_ubl(preset_b2b_de());
    for (auto _ : state) {
        Result<InputFormat> format = detect_format(bytes);
        benchmark::DoNotOptimize(format);
    }
}
BENCHMARK(BM_DetectFormat);

}  // namespace
