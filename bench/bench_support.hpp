#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "brenmoorwick/model.hpp"

namespace brenmoorwick::bench {

// The number of `operator new` calls so far in this process (alloc_counter.cpp).
std::size_t allocation_count();

// Reports the allocations made per iteration between `before` and now.
inline void report_allocations(benchmark::State& state, std::size_t before) {
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocation_count() - before) /
                                                  static_cast<double>(state.iterations()));
}

// The German example invoice with `count` lines that carry what real lines carry: texts to
// escape, notes, item identifiers, line allowances and a billing period.
inline Invoice large_invoice(std::size_t count) {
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

}  // namespace brenmoorwick::bench
