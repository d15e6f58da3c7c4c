/*
 * Times JSON reading of a large_invoice serialised by invoice_to_json. It measures the generic
 * value parse alone, then the full conversion to an Invoice with and without the recalculate
 * request. Comparing the three separates parsing, mapping and recalculation.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.hpp"
#include "brenmoorwick/json.hpp"
#include "brenmoorwick/model.hpp"

namespace brenmoorwick {
namespace {

std::string large_invoice_json(std::size_t count) {
    return invoice_to_json(bench::large_invoice(count));
}

void BM_ParseJsonValue(benchmark::State& state) {
    const std::string json = large_invoice_json(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        JsonCursor cursor{json, 0};
        Result<JsonDocument> value = parse_json_value(cursor, 0);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
}

void BM_InvoiceFromJson(benchmark::State& state) {
    const std::string json = large_invoice_json(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        Result<Invoice> invoice = invoice_from_json(json);
        benchmark::DoNotOptimize(invoice);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
}

// The same text asking for recalculation, which rebuilds lines, breakdowns and totals.
void BM_InvoiceFromJsonRecalculated(benchmark::State& state) {
    std::string json = large_invoice_json(static_cast<std::size_t>(state.range(0)));
    // The member is inserted before the last character, which must be the top object's closing
    // brace: "{...}" becomes "{...,\"recalculate\":true}".
    json.insert(json.size() - 1, ",\"recalculate\":true");
    for (auto _ : state) {
        Result<Invoice> invoice = invoice_from_json(json);
        benchmark::DoNotOptimize(invoice);
    }
    // Throughput here includes the 19 inserted bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
}

// These are registered after all three bodies, at 100 and 3000 lines; the recalculated case runs
// only at 3000.
BENCHMARK(BM_ParseJsonValue)->Arg(100)->Arg(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InvoiceFromJson)->Arg(100)->Arg(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InvoiceFromJsonRecalculated)->Arg(3000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brenmoorwick
