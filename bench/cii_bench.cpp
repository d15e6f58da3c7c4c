#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "brenmoorwick/cii.hpp"

#if defined(BRENMOORWICK_HAVE_PUGIXML)
#include <pugixml.hpp>
#endif

namespace brenmoorwick {
namespace {

// The German example invoice with `count` lines that carry what real lines carry: texts to
// escape, notes, item identifiers, line allowances and a billing period.
Invoice large_invoice(std::size_t count) {
    Invoice invoice = preset_b2b_de();
    const InvoiceLine pattern = invoice.lines.front();
    invoice.lines.clear();
    invoice.lines.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        InvoiceLine line = pattern;
        std::string number = std::to_string(i + 1);
        line.id = number;
        line.name = "Wartungsposition \"Größe " + number + "\" für Anlage Süd & Nord";
        line.note = "Einsatz <vor Ort> am Standort " + number;
        line.seller_item_id = "ART-" + number;
        line.order_line_id = number;
        line.quantity = Decimal::from_int(static_cast<std::int64_t>(i % 17 + 1));
        line.net_price = Decimal::from_count(static_cast<Int128>(i * 7919 % 100000) * 1000000);
        line.tax_rate = Decimal::from_int(i % 3 == 0 ? 7 : 19);
        line.period_start = "2026-11-01";
        line.period_end = "2026-11-30";
        if (i % 4 == 0) {
            AllowanceCharge discount;
            discount.amount = Decimal::from_int(1);
            discount.reason = "Mengenrabatt";
            line.allowances_charges.push_back(discount);
        }
        invoice.lines.push_back(std::move(line));
    }
    recalculate(invoice);
    return invoice;
}

// About 30 elements a line: 3000 lines stay below the parser's element limit.
void BM_ReadCii(benchmark::State& state) {
    const std::string xml = write_cii(large_invoice(static_cast<std::size_t>(state.range(0))));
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
