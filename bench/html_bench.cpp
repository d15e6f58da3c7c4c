/*
 * Times German HTML rendering for the preset invoice and for one that large_invoice grows to 1000
 * lines. The larger case is also reported as lines per second.
 */
#include <benchmark/benchmark.h>

#include "bench_support.hpp"
#include "brenmoorwick/html.hpp"
#include "brenmoorwick/model.hpp"

namespace {

using namespace brenmoorwick;

// The whole page: validation for the badge, the payment code and the markup.
void BM_RenderHtml(benchmark::State& state) {
    const Invoice invoice = preset_b2b_de();
    for (auto _ : state) {
        std::string page = render_html(invoice, "de");
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_RenderHtml);

void BM_RenderHtmlManyLines(benchmark::State& state) {
    const Invoice invoice = bench::large_invoice(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::string page = render_html(invoice, "de");
        benchmark::DoNotOptimize(page);
    }
    // Items are lines: iterations times range(0).
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RenderHtmlManyLines)->Arg(1000);

}  // namespace
