/*
 * Times the library's XML parser beside pugixml on five rows: the XRechnung preset as CII, two
 * corpus files, a generated 5000-line invoice, and a generated input padded to exactly
 * MAX_XML_BYTES. It also times xml_escape. Inputs are built or read once and cached, so every
 * benchmark on a row parses the same bytes. The parser's rows also report allocations per parse.
 */
#include <benchmark/benchmark.h>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "bench_support.hpp"
#include "brenmoorwick/cii.hpp"
#include "brenmoorwick/model.hpp"

#include "brenmoorwick/xml.hpp"

#if defined(BRENMOORWICK_HAVE_PUGIXML)
#include <pugixml.hpp>
#endif

namespace brenmoorwick {
namespace {

// A CII-shaped invoice with `count` lines of 18 elements each, as the CII writer indents it;
// `note_bytes` > 0 gives each line a note of that length, to reach large inputs within the
// element limit.
std::string large_cii(std::size_t count, std::size_t note_bytes) {
    XmlWriter w;
    w.open(
        "rsm:CrossIndustryInvoice",
        {{"xmlns:rsm", "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100"},
         {"xmlns:ram",
          "urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100"}});
    w.open("rsm:ExchangedDocument");
    w.text_element("ram:ID", "RE-2026-0001");
    w.text_element("ram:TypeCode", "380");
    w.close();
    w.open("rsm:SupplyChainTradeTransaction");
    const std::string note(note_bytes, 'n');
    // Each line holds 18 elements: the item, its document with LineID, the product with two
    // children, the agreement with price and amount, the delivery with quantity, and the
    // settlement with a tax of three children and a one-child summation. A note adds IncludedNote
    // and Content, for 20.
    for (std::size_t i = 0; i < count; ++i) {
        const std::string number = std::to_string(i + 1);
        w.open("ram:IncludedSupplyChainTradeLineItem");
        w.open("ram:AssociatedDocumentLineDocument");
        w.text_element("ram:LineID", number);
        if (note_bytes > 0) {
            w.open("ram:IncludedNote");
            w.text_element("ram:Content", note);
            w.close();
        }
        w.close();
        w.open("ram:SpecifiedTradeProduct");
        w.text_element("ram:SellerAssignedID", "ART-" + number);
        w.text_element("ram:Name", "Wartungsposition \"Größe " + number + "\" für Anlage Süd & Co");
        w.close();
        w.open("ram:SpecifiedLineTradeAgreement");
        w.open("ram:NetPriceProductTradePrice");
        // The price varies with i. For i = 13, 13 × 7919 = 102947, so the price is 2947.50. The
        // quantity cycles from 1 to 17, and i = 0, 3, 6 and so on carry 7 percent, the rest 19.
        w.text_element("ram:ChargeAmount", std::to_string(i * 7919 % 100000) + ".50");
        w.close();
        w.close();
        w.open("ram:SpecifiedLineTradeDelivery");
        w.text_element("ram:BilledQuantity", {{"unitCode", "C62"}}, std::to_string(i % 17 + 1));
        w.close();
        w.open("ram:SpecifiedLineTradeSettlement");
        w.open("ram:ApplicableTradeTax");
        w.text_element("ram:TypeCode", "VAT");
        w.text_element("ram:CategoryCode", "S");
        w.text_element("ram:RateApplicablePercent", i % 3 == 0 ? "7" : "19");
        w.close();
        w.open("ram:SpecifiedTradeSettlementLineMonetarySummation");
        w.text_element("ram:LineTotalAmount", std::to_string(i * 31 % 100000) + ".00");
        w.close();
        w.close();
        w.close();
    }
    w.close();
    w.close();
    return std::move(w.buf);
}

// The largest accepted input: 4900 lines with long notes (98000 elements), padded with blanks
// after the root to exactly the byte limit.
std::string largest_cii() {
    constexpr std::size_t LINES = 4900;
    // One line with a one-byte note, plus room for the longer numbers of later lines.
    const std::size_t line_bytes = large_cii(1, 1).size() - large_cii(0, 1).size() + 64;
    const std::size_t fixed_bytes = large_cii(0, 0).size();
    std::string xml = large_cii(LINES, (MAX_XML_BYTES - fixed_bytes) / LINES - line_bytes);
    xml.resize(MAX_XML_BYTES, ' ');
    return xml;
}

// The rows on which the parser is measured beside pugixml, in one run on the same bytes: the
// preset as CII, two real invoices of the corpus, a 5000-line invoice and the largest input.
enum class Input { PresetCii, CorpusCii, CorpusUbl, Lines5000, Largest };

std::string read_corpus_file(const char* relative) {
    const std::string path = std::string(BRENMOORWICK_CORPUS_DIR) + "/" + relative;
    std::ifstream in(path, std::ios::binary);
    // A missing file leaves the stream failed and the string empty; the benchmarks treat that as
    // an absent corpus.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::string& input(Input which) {
    // This is a function-local cache keyed by row. std::map does not move elements on insert, so
    // the references it hands out stay valid for the whole run.
    static std::map<Input, std::string> made;
    auto found = made.find(which);
    if (found != made.end()) return found->second;
    std::string xml;
    switch (which) {
        case Input::PresetCii:
            xml = write_cii(preset_b2g_xrechnung());
            break;
        case Input::CorpusCii:
            xml = read_corpus_file("samples/cii/zfc__EN16931_Einfach_DueDate.cii.xml");
            break;
        case Input::CorpusUbl:
            xml = read_corpus_file("samples/ubl/zfc__EN16931_Einfach.ubl.xml");
            break;
        case Input::Lines5000:
            // Generated without notes: 5000 × 18 = 90000 line elements.
            xml = large_cii(5000, 0);
            break;
        case Input::Largest:
            xml = largest_cii();
            break;
    }
    return made.emplace(which, std::move(xml)).first->second;
}

void BM_ParseXml(benchmark::State& state, Input which) {
    const std::string& xml = input(which);
    if (xml.empty()) {
        state.SkipWithError("the corpus is not available");
        return;
    }
    // The count is read after input() has built and cached the row, so building it is not charged
    // to the parses.
    const std::size_t before = bench::allocation_count();
    for (auto _ : state) {
        auto root = parse_xml(xml);
        // A parse error ends the run with the parser's message instead of timing failures.
        if (!root.ok()) state.SkipWithError(root.error().to_string().c_str());
        benchmark::DoNotOptimize(root);
    }
    bench::report_allocations(state, before);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}

#if defined(BRENMOORWICK_HAVE_PUGIXML)
// pugixml's DOM parse of the same bytes, copying them as we do (load_buffer, not in place).
void BM_PugixmlDom(benchmark::State& state, Input which) {
    const std::string& xml = input(which);
    if (xml.empty()) {
        state.SkipWithError("the corpus is not available");
        return;
    }
    for (auto _ : state) {
        pugi::xml_document doc;
        pugi::xml_parse_result result = doc.load_buffer(xml.data(), xml.size());
        if (!result) state.SkipWithError(result.description());
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}
// Registers the parser and pugixml for one row, side by side under the same row name; without
// pugixml, only the parser's row is registered.
#define BRENMOORWICK_XML_ROW(row, which)        \
    BENCHMARK_CAPTURE(BM_ParseXml, row, which); \
    BENCHMARK_CAPTURE(BM_PugixmlDom, row, which)
#else
#define BRENMOORWICK_XML_ROW(row, which) BENCHMARK_CAPTURE(BM_ParseXml, row, which)
#endif

BRENMOORWICK_XML_ROW(preset_cii, Input::PresetCii);
BRENMOORWICK_XML_ROW(corpus_cii, Input::CorpusCii);
BRENMOORWICK_XML_ROW(corpus_ubl, Input::CorpusUbl);
BRENMOORWICK_XML_ROW(lines_5000, Input::Lines5000);
// The largest row is registered outside the macro so that it reports in milliseconds.
BENCHMARK_CAPTURE(BM_ParseXml, largest, Input::Largest)->Unit(benchmark::kMillisecond);
#if defined(BRENMOORWICK_HAVE_PUGIXML)
BENCHMARK_CAPTURE(BM_PugixmlDom, largest, Input::Largest)->Unit(benchmark::kMillisecond);
#endif

void BM_XmlEscape(benchmark::State& state) {
    std::string text;
    // The text is 1000 copies of a phrase with quotes, an ampersand and angle brackets among plain
    // and non-ASCII letters.
    for (int i = 0; i < 1000; ++i) text += "Wartung \"Größe\" für Süd & Co <Anlage> ";
    for (auto _ : state) benchmark::DoNotOptimize(xml_escape(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_XmlEscape);

}  // namespace
}  // namespace brenmoorwick
