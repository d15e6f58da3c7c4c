#include <benchmark/benchmark.h>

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
        Invoice copy = invoice;
        recalculate(copy);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_Recalculate);

// The same invoice grown to many lines over several rates, to show the per-line cost.
void BM_RecalculateManyLines(benchmark::State& state) {
    Invoice invoice = preset_b2b_de();
    const InvoiceLine model = invoice.lines.front();
    invoice.lines.clear();
    for (int i = 0; i < state.range(0); ++i) {
        InvoiceLine line = model;
        line.id = std::to_string(i + 1);
        line.tax_rate = Decimal::from_int(i % 3 == 0 ? 7 : 19);
        invoice.lines.push_back(line);
    }
    for (auto _ : state) {
        Invoice copy = invoice;
        recalculate(copy);
        benchmark::DoNotOptimize(copy);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RecalculateManyLines)->Arg(1000);

}  // namespace
