/*
 * Times the CII reader and writer on invoices that large_invoice grows to 1000 and 3000 lines.
 * Where pugixml is built in, it also times a bare DOM parse of the same bytes. Each benchmark
 * builds its input once before the timed loop, so only the read, write or parse is measured. Each
 * one reports bytes processed, so the sizes compare as throughput.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench_support.hpp"
#include "brenmoorwick/cii.hpp"

#if defined(BRENMOORWICK_HAVE_PUGIXML)
#include <pugixml.hpp>
#endif

namespace brenmoorwick {
namespace {

using bench::large_invoice;

// About 30 elements a line: 3000 lines stay below the parser's element limit.
void BM_ReadCii(benchmark::State& state) {
    const std::string xml = write_cii(large_invoice(static_cast<std::size_t>(state.range(0))));
    // One read runs untimed first. If the text does not read, the loop would time only the error
    // path, so the benchmark is skipped.
    if (!read_cii(xml).ok()) {
        state.SkipWithError("the generated invoice does not read");
        return;
    }
    for (auto _ : state) {
        Result<Invoice> invoice = read_cii(xml);
        benchmark::DoNotOptimize(invoice);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_ReadCii)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

void BM_WriteCii(benchmark::State& state) {
    const Invoice invoice = large_invoice(static_cast<std::size_t>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string xml = write_cii(invoice);
        // Every iteration writes the same invoice, so the last size stands for all of them when
        // throughput is set after the loop.
        bytes = xml.size();
        benchmark::DoNotOptimize(xml);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteCii)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

#if defined(BRENMOORWICK_HAVE_PUGIXML)
// A yardstick for the reader: a DOM parse of the same bytes that builds no invoice at all.
void BM_ReadCiiPugixmlDomOnly(benchmark::State& state) {
    const std::string xml = write_cii(large_invoice(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) {
        // A fresh document is made on each iteration, so building and tearing down the DOM is
        // timed as the reader's result is.
        pugi::xml_document document;
        pugi::xml_parse_result result = document.load_buffer(xml.data(), xml.size());
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_ReadCiiPugixmlDomOnly)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace brenmoorwick
