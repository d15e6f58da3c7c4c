#include <string>

#include <benchmark/benchmark.h>

#include "brenmoorwick/brenmoorwick.hpp"

namespace {

using namespace brenmoorwick;

// The whole hybrid invoice: CII XML, page, fonts, profile, metadata and the file around them.
void BM_GeneratePdf(benchmark::State& state) {
    const Invoice invoice = preset_b2b_de();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string pdf = generate_pdf(invoice, "de");
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf);
    }
    state.counters["files/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_GeneratePdf);

// The page content stream alone, the part of the file that depends on the layout code.
void BM_PageContent(benchmark::State& state) {
    const Invoice invoice = preset_b2b_de();
    for (auto _ : state) {
        std::string page = page_content(invoice, Language::De);
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_PageContent);

}  // namespace
