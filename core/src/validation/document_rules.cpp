// Document header, invoice lines and document totals.

#include <array>
#include <string>
#include <string_view>

#include "brenmoorwick/identifiers.hpp"
#include "brenmoorwick/text.hpp"
#include "validation/catalogue.hpp"
#include "validation/rules.hpp"

namespace brenmoorwick::rules {

namespace {

// Only the shape is checked: no list of countries is kept.
bool is_country_code(std::string_view text) {
    // Trimming first lets " DE " pass. Each of the two bytes must be ASCII upper case, so "de",
    // "D1" or "DEU" fail.
    std::string_view code = trim(text);
    return code.size() == 2 && is_ascii_upper(code[0]) && is_ascii_upper(code[1]);
}

// Valid dates are fixed-width, so comparing the texts byte by byte orders them by date.
bool is_ordered_period(const std::string& start, const std::string& end) {
    // Both texts are validated before they are compared, so only well-formed dates are ordered
    // bytewise. Because the test is <=, a period starting and ending on the same day passes.
    return validate_date(start) && validate_date(end) && start <= end;
}

// A total compared with what the rule computed. The row's text names the stored value by
// `stored_name` and the computed one as "expected".
void check_total(Context& context, const Rule& rule, std::string_view stored_name, Decimal stored,
                 Decimal expected) {
    // within is inclusive. With DOCUMENT_TOLERANCE of 0.01, a stored 100.01 against an expected
    // 100.00 passes, while 100.02 fails. The lambda runs only on failure, so no amounts are
    // formatted for a passing total.
    context.check_with(within(stored, expected, DOCUMENT_TOLERANCE), rule, [&] {
        return std::array{Placeholder{stored_name, amount(stored)},
                          Placeholder{"expected", amount(expected)}};
    });
}

// Adds only charges when `charges` is true and only allowances when it is false. An invoice with
// no document-level entries yields zero, and the stored total must then be within tolerance of
// zero.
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
    context.check(is_non_empty(invoice.customization_id), BR_01);
    context.check(is_non_empty(invoice.invoice_number), BR_02);
    context.check(validate_date(invoice.issue_date), BR_03);
    context.check(is_non_empty(invoice.type_code), BR_04);
    context.check(is_known_currency(invoice.currency), BR_05);
    context.check(is_non_empty(invoice.seller.name), BR_06);
    context.check(is_non_empty(invoice.buyer.name), BR_07);
    context.check(is_country_code(invoice.seller.address.country_code), BR_09);
    // Buyer country and at least one line are demanded only from Basic upward. Below Basic both
    // rules are skipped and do not count towards rules_checked.
    if (profile_at_least_basic(invoice)) {
        context.check(is_country_code(invoice.buyer.address.country_code), BR_11);
        context.check(!invoice.lines.empty(), BR_16);
    }
    // An absent due date adds no check at all. A present one must be a valid date.
    if (invoice.due_date) {
        context.check(validate_date(*invoice.due_date), BR_09_DATE);
    }
    // The order is tested only when both ends are present. A lone start or end date is not checked
    // here.
    if (invoice.period_start && invoice.period_end) {
        context.check(is_ordered_period(*invoice.period_start, *invoice.period_end), BR_CO_19);
    }
}

void check_lines(Context& context) {
    // Positions are 1-based: the counter is incremented before the first check, so the first line
    // is reported as [1] in its positioned field.
    std::size_t position = 0;
    for (const InvoiceLine& line : context.invoice.lines) {
        ++position;
        context.check(is_non_empty(line.id), BR_21, position);
        context.check(is_non_empty(line.unit_code), BR_23, position);
        context.check(is_non_empty(line.name), BR_25, position);
        context.check(!line.net_price.is_negative(), BR_27, position);
        // Lines get LINE_TOLERANCE, 0.02, twice the document tolerance. A line stored as 10.02
        // against an expected 10.00 still passes.
        Decimal expected = line_net_amount(line);
        context.check_with(
            within(line.line_extension_amount, expected, LINE_TOLERANCE), BR_CO_04, position, [&] {
                return std::array{
                    Placeholder{"id", line.id},
                    Placeholder{"line_extension_amount", amount(line.line_extension_amount)},
                    Placeholder{"expected", amount(expected)}};
            });
        // The stored line amount, not the computed one, is summed, and the sum grows for every
        // profile. check_document_sums reads it, so this stage must run first.
        context.line_sum += line.line_extension_amount;
    }
}

void check_document_sums(Context& context) {
    const Invoice& invoice = context.invoice;
    // Below Basic none of the four sum rules runs or counts.
    if (!profile_at_least_basic(invoice)) return;
    const Totals& totals = invoice.totals;
    check_total(context, BR_CO_10, "line_extension_amount", totals.line_extension_amount,
                round2(context.line_sum));
    // These two rules have plain texts, so no placeholders are built even when they fail.
    context.check(within(totals.allowance_total_amount,
                         round2(sum_document_entries(invoice, false)), DOCUMENT_TOLERANCE),
                  BR_CO_11);
    context.check(within(totals.charge_total_amount, round2(sum_document_entries(invoice, true)),
                         DOCUMENT_TOLERANCE),
                  BR_CO_12);
    // The expected value comes from the stored totals, not the recomputed sums. A wrong allowance
    // total is therefore reported by BR_CO_11 alone and does not cascade here. For example, 100.00
    // - 5.00 + 2.50 gives 97.50.
    check_total(context, BR_CO_13, "tax_exclusive_amount", totals.tax_exclusive_amount,
                round2(totals.line_extension_amount - totals.allowance_total_amount +
                       totals.charge_total_amount));
}

void check_vat_totals(Context& context) {
    const Invoice& invoice = context.invoice;
    const Totals& totals = invoice.totals;
    // Without breakdowns, every profile but Minimum records a BR_CO_18 failure. The early return
    // skips BR_CO_14 and the basis check, so neither is evaluated against empty sums.
    if (invoice.tax_breakdowns.empty()) {
        if (invoice.profile != Profile::Minimum) context.check(false, BR_CO_18);
        return;
    }
    Decimal tax_sum = Decimal::zero(), taxable_sum = Decimal::zero();
    for (const TaxBreakdown& breakdown : invoice.tax_breakdowns) {
        tax_sum += breakdown.tax_amount;
        taxable_sum += breakdown.taxable_amount;
    }
    check_total(context, BR_CO_14, "tax_total_amount", totals.tax_total_amount, round2(tax_sum));
    // This one text names the computed sum before the stored total.
    Decimal taxable = round2(taxable_sum);
    // within's tolerance is symmetric, so putting the computed sum first changes only the text,
    // not the result.
    context.check_with(
        within(taxable, totals.tax_exclusive_amount, DOCUMENT_TOLERANCE), BR_CO_18_BASIS, [&] {
            return std::array{
                Placeholder{"tax_exclusive_amount", amount(totals.tax_exclusive_amount)},
                Placeholder{"expected", amount(taxable)}};
        });
}

void check_grand_totals(Context& context) {
    const Totals& totals = context.invoice.totals;
    // Both expected values chain from stored totals. For example, 97.50 + 18.53 gives 116.03, and
    // then 116.03 - 50.00 + 0.00 gives a payable amount of 66.03.
    check_total(context, BR_CO_15, "tax_inclusive_amount", totals.tax_inclusive_amount,
                round2(totals.tax_exclusive_amount + totals.tax_total_amount));
    check_total(
        context, BR_CO_16, "payable_amount", totals.payable_amount,
        round2(totals.tax_inclusive_amount - totals.prepaid_amount + totals.rounding_amount));
}

}  // namespace brenmoorwick::rules
