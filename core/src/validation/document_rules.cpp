// Document header, invoice lines and document totals.

#include <string>
#include <string_view>
#include <utility>

#include "brenmoorwick/identifiers.hpp"
#include "brenmoorwick/text.hpp"
#include "validation/messages.hpp"
#include "validation/rules.hpp"

namespace brenmoorwick::rules {

namespace {

namespace m = messages;

// Only the shape is checked: no list of countries is kept.
bool is_country_code(std::string_view text) {
    std::string_view code = trim(text);
    return code.size() == 2 && is_ascii_upper(code[0]) && is_ascii_upper(code[1]);
}

// Valid dates are fixed-width, so comparing the texts byte by byte orders them by date.
bool is_ordered_period(const std::string& start, const std::string& end) {
    return validate_date(start) && validate_date(end) && start <= end;
}

std::pair<std::string, std::string> amounts_message(const Message& message,
                                                    std::string_view stored_name, Decimal stored,
                                                    Decimal expected) {
    std::string stored_text = amount(stored), expected_text = amount(expected);
    return {fill(message.en, {{stored_name, stored_text}, {"expected", expected_text}}),
            fill(message.de, {{stored_name, stored_text}, {"expected", expected_text}})};
}

// A total compared with what the rule computed, stored value first in the message.
void check_total(Context& context, std::string_view rule_id, const char* field,
                 const Message& message, std::string_view stored_name, Decimal stored,
                 Decimal expected) {
    context.check_with(within(stored, expected, kDocumentTolerance), rule_id, Severity::Fatal,
                       field,
                       [&] { return amounts_message(message, stored_name, stored, expected); });
}

Decimal sum_document_entries(const Invoice& invoice, bool charges) {
    Decimal sum = Decimal::zero();
    for (const AllowanceCharge& entry : invoice.allowances_charges) {
        if (entry.is_charge == charges) sum += entry.amount;
    }
    return sum;
}

}  // namespace

void check_header(Context& context) {
    const Invoice& invoice = context.invoice;
    context.check(is_non_empty(invoice.customization_id), "BR-01", Severity::Fatal, "BT-24",
                  m::kBr01);
    context.check(is_non_empty(invoice.invoice_number), "BR-02", Severity::Fatal, "BT-1", m::kBr02);
    context.check(validate_date(invoice.issue_date), "BR-03", Severity::Fatal, "BT-2", m::kBr03);
    context.check(is_non_empty(invoice.type_code), "BR-04", Severity::Fatal, "BT-3", m::kBr04);
    context.check(is_known_currency(invoice.currency), "BR-05", Severity::Fatal, "BT-5", m::kBr05);
    context.check(is_non_empty(invoice.seller.name), "BR-06", Severity::Fatal, "BT-27", m::kBr06);
    context.check(is_non_empty(invoice.buyer.name), "BR-07", Severity::Fatal, "BT-44", m::kBr07);
    context.check(is_country_code(invoice.seller.address.country_code), "BR-09", Severity::Fatal,
                  "BT-40", m::kBr09);
    if (profile_at_least_basic(invoice)) {
        context.check(is_country_code(invoice.buyer.address.country_code), "BR-11", Severity::Fatal,
                      "BT-55", m::kBr11);
        context.check(!invoice.lines.empty(), "BR-16", Severity::Fatal, "BG-25", m::kBr16);
    }
    if (invoice.due_date) {
        context.check(validate_date(*invoice.due_date), "BR-09-DATE", Severity::Error, "BT-9",
                      m::kBr09Date);
    }
    if (invoice.period_start && invoice.period_end) {
        context.check(is_ordered_period(*invoice.period_start, *invoice.period_end), "BR-CO-19",
                      Severity::Error, "BG-14", m::kBrCo19);
    }
}

void check_lines(Context& context) {
    std::size_t position = 0;
    for (const InvoiceLine& line : context.invoice.lines) {
        ++position;
        context.check(is_non_empty(line.id), "BR-21", Severity::Error,
                      Field("BG-25", position, "/BT-126"), m::kBr21);
        context.check(is_non_empty(line.unit_code), "BR-23", Severity::Error,
                      Field("BG-25", position, "/BT-130"), m::kBr23);
        context.check(is_non_empty(line.name), "BR-25", Severity::Error,
                      Field("BG-25", position, "/BT-153"), m::kBr25);
        context.check(!line.net_price.is_negative(), "BR-27", Severity::Error,
                      Field("BG-25", position, "/BT-146"), m::kBr27);
        Decimal expected = line_net_amount(line);
        context.check_with(
            within(line.line_extension_amount, expected, kLineTolerance), "BR-CO-04",
            Severity::Error, Field("BG-25", position, "/BT-131"), [&] {
                std::string stored = amount(line.line_extension_amount);
                std::string computed = amount(expected);
                const std::initializer_list<Placeholder> values = {
                    {"id", line.id}, {"line_extension_amount", stored}, {"expected", computed}};
                return std::pair{fill(m::kBrCo04.en, values), fill(m::kBrCo04.de, values)};
            });
        context.line_sum += line.line_extension_amount;
    }
}

void check_document_sums(Context& context) {
    const Invoice& invoice = context.invoice;
    if (!profile_at_least_basic(invoice)) return;
    const Totals& totals = invoice.totals;
    check_total(context, "BR-CO-10", "BT-106", m::kBrCo10, "line_extension_amount",
                totals.line_extension_amount, round2(context.line_sum));
    context.check(within(totals.allowance_total_amount,
                         round2(sum_document_entries(invoice, false)), kDocumentTolerance),
                  "BR-CO-11", Severity::Error, "BT-107", m::kBrCo11);
    context.check(within(totals.charge_total_amount, round2(sum_document_entries(invoice, true)),
                         kDocumentTolerance),
                  "BR-CO-12", Severity::Error, "BT-108", m::kBrCo12);
    check_total(context, "BR-CO-13", "BT-109", m::kBrCo13, "tax_exclusive_amount",
                totals.tax_exclusive_amount,
                round2(totals.line_extension_amount - totals.allowance_total_amount +
                       totals.charge_total_amount));
}

void check_vat_totals(Context& context) {
    const Invoice& invoice = context.invoice;
    const Totals& totals = invoice.totals;
    if (invoice.tax_breakdowns.empty()) {
        if (invoice.profile != Profile::Minimum) {
            context.check(false, "BR-CO-18", Severity::Fatal, "BG-23", m::kBrCo18);
        }
        return;
    }
    Decimal tax_sum = Decimal::zero(), taxable_sum = Decimal::zero();
    for (const TaxBreakdown& breakdown : invoice.tax_breakdowns) {
        tax_sum += breakdown.tax_amount;
        taxable_sum += breakdown.taxable_amount;
    }
    check_total(context, "BR-CO-14", "BT-110", m::kBrCo14, "tax_total_amount",
                totals.tax_total_amount, round2(tax_sum));
    // This one message names the computed sum before the stored total.
    Decimal taxable = round2(taxable_sum);
    context.check_with(within(taxable, totals.tax_exclusive_amount, kDocumentTolerance),
                       "BR-CO-18-BASIS", Severity::Fatal, "BT-109", [&] {
                           return amounts_message(m::kBrCo18Basis, "tax_exclusive_amount",
                                                  totals.tax_exclusive_amount, taxable);
                       });
}

void check_grand_totals(Context& context) {
    const Totals& totals = context.invoice.totals;
    check_total(context, "BR-CO-15", "BT-112", m::kBrCo15, "tax_inclusive_amount",
                totals.tax_inclusive_amount,
                round2(totals.tax_exclusive_amount + totals.tax_total_amount));
    check_total(
        context, "BR-CO-16", "BT-115", m::kBrCo16, "payable_amount", totals.payable_amount,
        round2(totals.tax_inclusive_amount - totals.prepaid_amount + totals.rounding_amount));
}

}  // namespace brenmoorwick::rules
