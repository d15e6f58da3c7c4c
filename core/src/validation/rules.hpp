#pragma once

// Shared by the stages of the rules engine: the evaluation helper, the tolerances and the
// message texts. Nothing here is public API.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "brenmoorwick/decimal.hpp"
#include "brenmoorwick/model.hpp"
#include "brenmoorwick/validation.hpp"
#include "validation/check_rule.hpp"

namespace brenmoorwick::rules {

// One English and one German text; placeholders in braces are filled by `fill`.
struct Message {
    std::string_view en;
    std::string_view de;
};

struct Placeholder {
    std::string_view name;
    std::string_view value;
};

// Replaces every "{name}" of the given placeholders; other text is copied byte for byte.
std::string fill(std::string_view pattern, std::initializer_list<Placeholder> values);

// A business-term reference: a fixed text, or a group with an item position and a suffix
// ("BG-25" 2 "/BT-126" gives "BG-25[2]/BT-126"). Kept in parts so that passing rules, the
// usual case, never build the text.
struct Field {
    std::string_view text;
    std::size_t position = 0;
    std::string_view suffix;

    constexpr Field(const char* fixed) : text(fixed) {}
    constexpr Field(std::string_view group, std::size_t n, std::string_view tail)
        : text(group), position(n), suffix(tail) {}
    std::string str() const;
};

// The report under construction and what every stage reads.
struct Context {
    const Invoice& invoice;
    ValidationReport& report;
    bool xrechnung = false;
    // Running sum of the line amounts, filled by the lines stage for the document sums.
    Decimal line_sum;

    void check(bool passed, std::string_view rule_id, Severity severity, const Field& field,
               const Message& message);
    // For messages with placeholders: `make` returns the filled pair and runs only on failure.
    template <typename Make>
    void check_with(bool passed, std::string_view rule_id, Severity severity, const Field& field,
                    Make&& make) {
        if (passed) {
            ++report.rules_checked;
            return;
        }
        std::pair<std::string, std::string> texts = make();
        check_rule(report, false, rule_id, severity, field.str(), texts.first, texts.second);
    }
};

bool profile_at_least_basic(const Invoice& invoice);
// |a - b| <= tolerance with a saturating difference; the tolerance is inclusive.
bool within(Decimal a, Decimal b, Decimal tolerance);
inline constexpr Decimal kDocumentTolerance = Decimal::from_count(10000000);  // 0.01
inline constexpr Decimal kLineTolerance = Decimal::from_count(20000000);      // 0.02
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
