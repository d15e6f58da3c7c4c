#include <benchmark/benchmark.h>

#include <string>

#include "brenmoorwick/model.hpp"

namespace brenmoorwick {
namespace {

// The German example invoice with `count` lines that carry the texts a real line has:
// umlauts, quotation marks to escape, optional texts and odd prices.
std::string large_invoice_json(std::size_t count) {
    Invoice invoice = preset_b2b_de();
    const InvoiceLine pattern = invoice.lines.front();
    invoice.lines.clear();
    invoice.lines.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        InvoiceLine line = pattern;
        std::string number = std::to_string(i + 1);
        line.id = number;
        line.name = "Wartungsposition \"Größe " + number + "\" für Anlage Süd";
        line.seller_item_id = "ART-" + number;
        line.order_line_id = number;
        line.quantity = Decimal::from_int(static_cast<std::int64_t>(i % 17 + 1));
        line.net_price = Decimal::from_count(static_cast<Int128>(i * 7919 % 100000) * 1000000);
        line.tax_rate = Decimal::from_int(i % 3 == 0 ? 7 : 19);
        invoice.lines.push_back(std::move(line));
    }
    recalculate(invoice);
    return invoice_to_json(invoice);
}

void BM_ParseJsonValue(benchmark::State& state) {
    const std::string json = large_invoice_json(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        JsonCursor cursor{json, 0};
        Result<JsonValue> value = parse_json_value(cursor, 0);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
}

void BM_InvoiceFromJson(benchmark::State& state) {
    const std::string json = large_invoice_json(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        Result<Invoice> invoice = invoice_from_json(json);
        benchmark::DoNotOptimize(invoice);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
}

// The same text asking for recalculation, which rebuilds lines, breakdowns and totals.
void BM_InvoiceFromJsonRecalculated(benchmark::State& state) {
    std::string json = large_invoice_json(static_cast<std::size_t>(state.range(0)));
    json.insert(json.size() - 1, ",\"recalculate\":true");
    for (auto _ : state) {
        Result<Invoice> invoice = invoice_from_json(json);
        benchmark::DoNotOptimize(invoice);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
}

BENCHMARK(BM_ParseJsonValue)->Arg(100)->Arg(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InvoiceFromJson)->Arg(100)->Arg(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InvoiceFromJsonRecalculated)->Arg(3000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brenmoorwick
