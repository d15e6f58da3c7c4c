#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#if defined(BRENMOORWICK_HAVE_PUGIXML)
#include <pugixml.hpp>
#endif

#include "brenmoorwick/model.hpp"
#include "brenmoorwick/ubl.hpp"
#include "brenmoorwick/xml.hpp"

namespace brenmoorwick {
namespace {

// The German example invoice grown to `count` lines, each with an allowance, a period and texts
// that need escaping, so that every line walks the whole line subtree.
Invoice ubl_invoice_with_lines(std::size_t count) {
    Invoice invoice = preset_b2b_de();
    InvoiceLine pattern = invoice.lines.front();
    pattern.period_start = "2026-11-01";
    pattern.period_end = "2026-11-30";
    pattern.allowances_charges = {
        AllowanceCharge{false, Decimal::from_int(2), {}, {}, "95", "Rabatt", {}, {}}};
    invoice.lines.clear();
    for (std::size_t i = 0; i < count; ++i) {
        InvoiceLine line = pattern;
        line.id = std::to_string(i + 1);
        line.name = "Wartung \"Anlage " + line.id + "\" & Prüfung <Süd>";
        line.quantity = Decimal::from_int(static_cast<std::int64_t>(i % 13 + 1));
        line.net_price = Decimal::from_count(static_cast<Int128>(i * 7919 % 100000) * 1000000);
        invoice.lines.push_back(std::move(line));
    }
    recalculate(invoice);
    return invoice;
}

void BM_WriteUbl(benchmark::State& state) {
    const Invoice invoice = ubl_invoice_with_lines(static_cast<std::size_t>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string xml = write_ubl(invoice);
        bytes = xml.size();
        benchmark::DoNotOptimize(xml);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// About 30 elements a line: 3000 lines stay below the parser's element limit.
void BM_ReadUbl(benchmark::State& state) {
    const std::string xml =
        write_ubl(ubl_invoice_with_lines(static_cast<std::size_t>(state.range(0))));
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
        write_ubl(ubl_invoice_with_lines(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) {
        Result<XmlElement> root = parse_xml(xml);
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}

BENCHMARK(BM_WriteUbl)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadUbl)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseUblXml)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

#if defined(BRENMOORWICK_HAVE_PUGIXML)
// A well-kept DOM parser on the same text, for scale.
void BM_PugixmlParseUbl(benchmark::State& state) {
    const std::string xml =
        write_ubl(ubl_invoice_with_lines(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) {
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
