/*
 * Times the UBL writer and reader on invoices that large_invoice grows to 1000 and 3000 lines. It
 * also times the XML parse of the same text without the reader's mapping, and, where pugixml is
 * built in, a DOM parse. Each input is built once outside the timed loop, and throughput is
 * counted in bytes of XML.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#if defined(BRENMOORWICK_HAVE_PUGIXML)
#include <pugixml.hpp>
#endif

#include "bench_support.hpp"
#include "brenmoorwick/model.hpp"
#include "brenmoorwick/ubl.hpp"
#include "brenmoorwick/xml.hpp"

namespace brenmoorwick {
namespace {

void BM_WriteUbl(benchmark::State& state) {
    const Invoice invoice = bench::large_invoice(static_cast<std::size_t>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string xml = write_ubl(invoice);
        // All iterations write the same invoice, so the last size serves for the throughput.
        bytes = xml.size();
        benchmark::DoNotOptimize(xml);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// About 30 elements a line: 3000 lines stay below the parser's element limit.
void BM_ReadUbl(benchmark::State& state) {
    const std::string xml =
        write_ubl(bench::large_invoice(static_cast<std::size_t>(state.range(0))));
    // One read runs untimed. A read that fails is skipped rather than timed.
    if (!read_ubl(xml).ok()) {
        state.SkipWithError("the generated invoice does not read");
        return;
    }
    for (auto _ : state) {
        Result<Invoice> invoice = read_ubl(xml);
        benchmark::DoNotOptimize(invoice);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}

// The parse alone, to show what the reader's own walk adds to it.
void BM_ParseUblXml(benchmark::State& state) {
    const std::string xml =
        write_ubl(bench::large_invoice(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) {
        Result<XmlDocument> root = parse_xml(xml);
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}

// Registered after all the bodies, each at 1000 and 3000 lines and reported in milliseconds.
BENCHMARK(BM_WriteUbl)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadUbl)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseUblXml)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

#if defined(BRENMOORWICK_HAVE_PUGIXML)
// A well-kept DOM parser on the same text, for scale.
void BM_PugixmlParseUbl(benchmark::State& state) {
    const std::string xml =
        write_ubl(bench::large_invoice(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) {
        // A new document is made on each iteration, so the DOM's allocation and release are timed
        // too.
        pugi::xml_document document;
        pugi::xml_parse_result result = document.load_buffer(xml.data(), xml.size());
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_PugixmlParseUbl)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace brenmoorwick
