/*
 * Times invoice_to_json and recalculate on the preset invoice, and recalculate on an invoice grown
 * to 1000 lines.
 */
#include <benchmark/benchmark.h>

#include "bench_support.hpp"
#include "brenmoorwick/model.hpp"

namespace {

using namespace brenmoorwick;

void BM_InvoiceToJson(benchmark::State& state) {
    const Invoice invoice = preset_b2b_de();
    for (auto _ : state) {
        std::string json = invoice_to_json(invoice);
        benchmark::DoNotOptimize(json);
    }
}
BENCHMARK(BM_InvoiceToJson);

void BM_Recalculate(benchmark::State& state) {
    const Invoice invoice = preset_b2b_de();
    for (auto _ : state) {
        // recalculate changes its argument, so each iteration works on a fresh copy of the same
        // invoice. The copy's cost is inside the timing.
        Invoice copy = invoice;
        recalculate(copy);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_Recalculate);

// The invoice grown to many lines over several rates, to show the per-line cost.
void BM_RecalculateManyLines(benchmark::State& state) {
    const Invoice invoice = bench::large_invoice(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        Invoice copy = invoice;
        recalculate(copy);
        benchmark::DoNotOptimize(copy);
    }
    // Lines per second: iterations times range(0).
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RecalculateManyLines)->Arg(1000);

}  // namespace
