#pragma once

// Shared by the stages of the rules engine: the evaluation of a catalogue row, the tolerances and
// the text helpers. Nothing here is public API.

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "brenmoorwick/decimal.hpp"
#include "brenmoorwick/model.hpp"
#include "brenmoorwick/validation.hpp"
#include "validation/catalogue.hpp"
#include "validation/check_rule.hpp"

namespace brenmoorwick::rules {

// A placeholder's name in a row's texts and the text that replaces it.
struct Placeholder {
    std::string_view name;
    std::string value;
};

// Replaces every "{name}" of the given placeholders; other text is copied byte for byte.
std::string fill(std::string_view pattern, std::span<const Placeholder> values);

// The values of a text that quotes one stored value as it is.
inline auto quoting(std::string_view name, std::string_view value) {
    return [name, value] { return std::array{Placeholder{name, std::string(value)}}; };
}

// The report under construction and what every stage reads.
struct Context {
    const Invoice& invoice;
    ValidationReport& report;
    bool xrechnung = false;
    // Running sum of the line amounts, filled by the lines stage for the document sums.
    Decimal line_sum;

    void check(bool passed, const Rule& rule);
    // Passing rules, the usual case, never build the positioned field text.
    void check(bool passed, const ItemRule& rule, std::size_t position);

    // For texts with placeholders: `values` returns them (a container of `Placeholder`); it runs
    // only on failure, once for both texts.
    template <typename Values>
    void check_with(bool passed, const Rule& rule, Values&& values) {
        if (passed) return check(true, rule);
        const auto filled = values();
        check_rule(report, false, rule.id, rule.severity, rule.field, fill(rule.en, filled),
                   fill(rule.de, filled));
    }
    template <typename Values>
    void check_with(bool passed, const ItemRule& rule, std::size_t position, Values&& values) {
        if (passed) return check(true, rule, position);
        const auto filled = values();
        check_rule(report, false, rule.id, rule.severity, rule.field(position),
                   fill(rule.en, filled), fill(rule.de, filled));
    }
};

bool profile_at_least_basic(const Invoice& invoice);
// |a - b| <= tolerance with a saturating difference; the tolerance is inclusive.
bool within(Decimal a, Decimal b, Decimal tolerance);
inline constexpr Decimal DOCUMENT_TOLERANCE = Decimal::from_count(10000000);  // 0.01
inline constexpr Decimal LINE_TOLERANCE = Decimal::from_count(20000000);      // 0.02
std::string amount(Decimal value);
bool is_non_empty(std::string_view text);
bool has_non_empty(const OptText& text);

bool is_known_currency(std::string_view code);

// The stages in the order they run.
void check_header(Context& context);
void check_lines(Context& context);
void check_document_sums(Context& context);
void check_vat_totals(Context& context);
void check_grand_totals(Context& context);
void check_vat_breakdowns(Context& context);
void check_payment_means(Context& context);
void check_identifiers(Context& context);
void check_payment_terms(Context& context);
void check_credit_note(Context& context);
void check_xrechnung(Context& context);

}  // namespace brenmoorwick::rules
