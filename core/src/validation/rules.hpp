#pragma once

// Shared by the stages of the rules engine: the evaluation of a catalogue row, the tolerances and
// the text helpers. Nothing here is public API.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "brenmoorwick/decimal.hpp"
#include "brenmoorwick/model.hpp"
#include "brenmoorwick/validation.hpp"
#include "validation/catalogue.hpp"
#include "validation/check_rule.hpp"

namespace brenmoorwick::rules {

struct Placeholder {
    std::string_view name;
    std::string_view value;
};

// Replaces every "{name}" of the given placeholders; other text is copied byte for byte.
std::string fill(std::string_view pattern, std::initializer_list<Placeholder> values);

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

    // For texts with placeholders: `fill_text` is given the row's English and then its German
    // text and returns it filled; it runs only on failure.
    template <typename Fill>
    void check_with(bool passed, const Rule& rule, Fill&& fill_text) {
        if (passed) return check(true, rule);
        check_rule(report, false, rule.id, rule.severity, rule.field, fill_text(rule.en),
                   fill_text(rule.de));
    }
    template <typename Fill>
    void check_with(bool passed, const ItemRule& rule, std::size_t position, Fill&& fill_text) {
        if (passed) return check(true, rule, position);
        check_rule(report, false, rule.id, rule.severity, rule.field(position), fill_text(rule.en),
                   fill_text(rule.de));
    }
};

bool profile_at_least_basic(const Invoice& invoice);
// |a - b| <= tolerance with a saturating difference; the tolerance is inclusive.
bool within(Decimal a, Decimal b, Decimal tolerance);
inline constexpr Decimal kDocumentTolerance = Decimal::from_count(10000000);  // 0.01
inline constexpr Decimal kLineTolerance = Decimal::from_count(20000000);      // 0.02
Decimal round2(Decimal value);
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
