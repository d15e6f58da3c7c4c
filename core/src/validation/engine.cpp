/*
 * Runs the rule stages over one invoice in a fixed order, handing each the same Context, which
 * points at a single ValidationReport. Severity counts and the valid flag are derived from the
 * findings once all stages are done. check_rule is where a rule is counted and, on failure, turned
 * into a Finding. The Context overloads feed it a rule's id, severity, field and two texts, and
 * fill placeholders only when a rule fails. The lines stage must precede the document sums,
 * because it fills the line sum they compare against.
 */
#include <string>
#include <string_view>

#include "brenmoorwick/text.hpp"
#include "brenmoorwick/validation.hpp"
#include "validation/rules.hpp"

namespace brenmoorwick {

namespace rules {

// Scans left to right. At each '{' the placeholders are tried in order, and the first whose name
// is followed by '}' is replaced. A brace with no matching name is copied as is, so "{id} x {n}"
// with only id supplied becomes "7 x {n}". Replacement values are never rescanned, so braces
// inside them stay literal.
std::string fill(std::string_view pattern, std::span<const Placeholder> values) {
    std::string out;
    out.reserve(pattern.size() + 32);
    std::size_t pos = 0;
    while (pos < pattern.size()) {
        bool replaced = false;
        if (pattern[pos] == '{') {
            for (const Placeholder& value : values) {
                std::string_view rest = pattern.substr(pos + 1);
                // The size test guarantees an index for the closing brace exists before it is
                // read.
                if (rest.size() > value.name.size() && rest.starts_with(value.name) &&
                    rest[value.name.size()] == '}') {
                    out += value.value;
                    pos += value.name.size() + 2;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out += pattern[pos++];
    }
    return out;
}

// Builds group[position]suffix. For example, group "G", position 3 and suffix "/F" give "G[3]/F".
std::string ItemRule::field(std::size_t position) const {
    std::string out(group);
    out += '[';
    out += std::to_string(position);
    out += ']';
    out += suffix;
    return out;
}

void Context::check(bool passed, const Rule& rule) {
    check_rule(report, passed, rule.id, rule.severity, rule.field, rule.en, rule.de);
}

// A pass increments rules_checked exactly as check_rule would, without building the positioned
// field text.
void Context::check(bool passed, const ItemRule& rule, std::size_t position) {
    if (passed) {
        ++report.rules_checked;
        return;
    }
    check_rule(report, false, rule.id, rule.severity, rule.field(position), rule.en, rule.de);
}

bool profile_at_least_basic(const Invoice& invoice) {
    return invoice.profile >= Profile::Basic;
}

bool within(Decimal a, Decimal b, Decimal tolerance) {
    // Comparing against both signs avoids negating the difference, which has no positive
    // counterpart at the lowest end of the range.
    Decimal difference = a - b;
    // With a tolerance of 0.01, a = 10.00 and b = 10.01 give a difference of -0.01, which passes.
    return difference <= tolerance && difference >= Decimal::zero() - tolerance;
}

std::string amount(Decimal value) {
    return format_decimal(value, 2);
}

bool is_non_empty(std::string_view text) {
    return !is_blank(text);
}

bool has_non_empty(const OptText& text) {
    return text.has_value() && !is_blank(*text);
}

}  // namespace rules

std::string_view severity_name(Severity severity) {
    switch (severity) {
        case Severity::Fatal:
            return "fatal";
        case Severity::Error:
            return "error";
        case Severity::Warning:
            return "warning";
    }
    // This is reached only for a value outside the three enumerators, which is then named "error".
    return "error";
}

void check_rule(ValidationReport& report, bool passed, std::string_view rule_id, Severity severity,
                std::string_view bt_field, std::string_view message_en,
                std::string_view message_de) {
    ++report.rules_checked;
    if (passed) return;
    // Every text is copied into the finding, so the views passed in need to live only for this
    // call.
    report.findings.push_back(Finding{std::string(rule_id), std::string(bt_field),
                                      std::string(message_en), std::string(message_de), severity});
}

namespace {

// Decided once, before the first rule; only the XRechnung stage reads it.
bool xrechnung_mode(const Invoice& invoice) {
    // The check is case-insensitive through ascii_lower, so "XRechnung" anywhere in the
    // customization id enables the mode even under another profile.
    return invoice.profile == Profile::XRechnung ||
           ascii_lower(invoice.customization_id).find("xrechnung") != std::string::npos;
}

}  // namespace

ValidationReport validate_invoice(const Invoice& invoice) {
    ValidationReport report;
    report.profile = std::string(profile_name(invoice.profile));
    // The context holds references to the invoice and the report, so it must not outlive this
    // call. line_sum starts at zero for the lines stage.
    rules::Context context{invoice, report, xrechnung_mode(invoice), Decimal::zero()};

    rules::check_header(context);
    rules::check_lines(context);
    rules::check_document_sums(context);
    rules::check_vat_totals(context);
    rules::check_grand_totals(context);
    rules::check_vat_breakdowns(context);
    rules::check_payment_means(context);
    rules::check_identifiers(context);
    rules::check_payment_terms(context);
    rules::check_credit_note(context);
    rules::check_xrechnung(context);

    // Counting happens once, after every stage, so the stages never touch the counters themselves.
    for (const Finding& finding : report.findings) {
        switch (finding.severity) {
            case Severity::Fatal:
                ++report.fatal_count;
                break;
            case Severity::Error:
                ++report.error_count;
                break;
            case Severity::Warning:
                ++report.warning_count;
                break;
        }
    }
    // Warnings alone leave a report valid. Only a fatal finding or an error finding makes it
    // invalid.
    report.valid = report.fatal_count == 0 && report.error_count == 0;
    return report;
}

}  // namespace brenmoorwick
