/*
 * Times the library's entry points end to end. It runs parse_and_validate on CII bytes and on a
 * minimal PDF that wraps the same CII, extracts XML from a real hybrid invoice of the corpus, and
 * detects the format of UBL bytes. Inputs are built once before each timed loop. The CII case also
 * reports allocations per call and invoices per second.
 */
#include <fstream>
#include <iterator>
#include <string>

#include <benchmark/benchmark.h>

#include "bench_support.hpp"
#include "brenmoorwick/brenmoorwick.hpp"

namespace {

using namespace brenmoorwick;

// The main road end to end: bytes of a preset-sized CII invoice in, validated invoice out.
void BM_ParseAndValidateCii(benchmark::State& state) {
    const std::string bytes = write_cii(preset_b2g_xrechnung());
    // The count is read after the input is built, so only the allocations inside the loop are
    // divided by the iterations.
    const std::size_t before = bench::allocation_count();
    for (auto _ : state) {
        Result<ValidatedInput> result = parse_and_validate(bytes);
        benchmark::DoNotOptimize(result);
    }
    bench::report_allocations(state, before);
    state.counters["invoices/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParseAndValidateCii);

// The same through a PDF: extraction of a stored embedded stream first.
void BM_ParseAndValidatePdf(benchmark::State& state) {
    const std::string cii = write_cii(preset_b2g_xrechnung());
    const std::string stream = zlib_store(cii);
    // This is the smallest PDF the extractor is given here: one object whose dictionary marks an
    // embedded file with a FlateDecode filter, with the zlib_store output between stream and
    // endstream.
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

// A real hybrid invoice of 149 KB: its fonts and images are compressed streams before the XML.
void BM_ExtractCorpusPdf(benchmark::State& state) {
    std::ifstream in(
        std::string(BRENMOORWICK_CORPUS_DIR) + "/samples/pdf/zfc-fx__EN16931_Einfach.pdf",
        std::ios::binary);
    const std::string pdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A missing or unreadable file leaves the string empty, and that is taken to mean the corpus
    // is absent.
    if (pdf.empty()) {
        state.SkipWithError("the corpus is not available");
        return;
    }
    for (auto _ : state) {
        Result<std::string> xml = extract_xml_from_pdf(pdf);
        // A failed extraction ends the run with the library's own message instead of timing
        // failures.
        if (!xml.ok()) state.SkipWithError(xml.error().to_string().c_str());
        benchmark::DoNotOptimize(xml);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pdf.size()));
}
BENCHMARK(BM_ExtractCorpusPdf);

void BM_DetectFormat(benchmark::State& state) {
    const std::string bytes = write_ubl(preset_b2b_de());
    for (auto _ : state) {
        Result<InputFormat> format = detect_format(bytes);
        benchmark::DoNotOptimize(format);
    }
}
BENCHMARK(BM_DetectFormat);

}  // namespace
