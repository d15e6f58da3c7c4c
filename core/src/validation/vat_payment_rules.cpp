// VAT breakdowns with the category rules, payment instructions, the seller's identifiers, the
// payment terms and the credit-note rules.

#include <array>
#include <string>
#include <string_view>

#include "brenmoorwick/identifiers.hpp"
#include "brenmoorwick/text.hpp"
#include "validation/catalogue.hpp"
#include "validation/rules.hpp"

namespace brenmoorwick::rules {

namespace {

// The rules of one VAT category after BR-CO-17: every known category tests its rate (rule
// "...-05"); three of them also ask for a second fact.
struct Category {
    std::string_view code;
    const ItemRule* rate_rule;
    bool zero_rated;                 // rate and tax must be 0; otherwise the rate must be positive
    const ItemRule* exemption_rule;  // an exemption reason or its code must be given
    const Rule* vat_ids_rule;        // both parties' VAT identifiers must be given
};

constexpr std::array<Category, 7> CATEGORIES{{
    {"S", &BR_S_05, false, nullptr, nullptr},
    {"Z", &BR_Z_05, true, nullptr, nullptr},
    {"E", &BR_E_05, true, &BR_E_10, nullptr},
    {"AE", &BR_AE_05, true, nullptr, &BR_AE_02},
    {"K", &BR_IC_05, true, nullptr, &BR_IC_02},
    {"G", &BR_G_05, true, nullptr, nullptr},
    {"O", &BR_O_05, true, nullptr, nullptr},
}};

const Category* find_category(std::string_view code) {
    for (const Category& category : CATEGORIES) {
        if (category.code == code) return &category;
    }
    return nullptr;
}

void check_category(Context& context, const TaxBreakdown& breakdown, std::size_t position) {
    const std::string code = ascii_upper(trim(breakdown.category_code));
    const Category* category = find_category(code);
    if (category == nullptr) {
        context.check_with(false, BR_CL_18, position, quoting("category", code));
        return;
    }
    bool rate_ok = category->zero_rated
                       ? breakdown.rate_percent.is_zero() && breakdown.tax_amount.is_zero()
                       : breakdown.rate_percent > Decimal::zero();
    context.check(rate_ok, *category->rate_rule, position);
    if (category->exemption_rule != nullptr) {
        context.check(breakdown.exemption_reason || breakdown.exemption_reason_code,
                      *category->exemption_rule, position);
    }
    if (category->vat_ids_rule != nullptr) {
        context.check(context.invoice.seller.vat_id && context.invoice.buyer.vat_id,
                      *category->vat_ids_rule);
    }
}

// Wording that asks the buyer to pay, which a credit note should not carry.
constexpr std::array<std::string_view, 4> PAYMENT_PHRASES{"zahlbar innerhalb", "bitte überweisen",
                                                          "payable within", "please transfer"};

bool asks_for_payment(std::string_view terms) {
    const std::string lower = ascii_lower(terms);
    for (std::string_view phrase : PAYMENT_PHRASES) {
        if (lower.find(phrase) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

void check_vat_breakdowns(Context& context) {
    std::size_t position = 0;
    for (const TaxBreakdown& breakdown : context.invoice.tax_breakdowns) {
        ++position;
        Decimal expected = percent_of(breakdown.taxable_amount, breakdown.rate_percent);
        context.check_with(
            within(breakdown.tax_amount, expected, DOCUMENT_TOLERANCE), BR_CO_17, position, [&] {
                return std::array{
                    Placeholder{"tax_amount", amount(breakdown.tax_amount)},
                    Placeholder{"taxable_amount", amount(breakdown.taxable_amount)},
                    Placeholder{"rate_percent", format_normalized(breakdown.rate_percent)},
                    Placeholder{"expected", amount(expected)}};
            });
        check_category(context, breakdown, position);
    }
}

void check_payment_means(Context& context) {
    std::size_t position = 0;
    for (const PaymentMeans& means : context.invoice.payment_means) {
        ++position;
        if (means.iban) {
            context.check_with(validate_iban(*means.iban), BW_IBAN_01, position,
                               quoting("iban", *means.iban));
        }
        if (means.bic) {
            context.check_with(validate_bic(*means.bic), BW_BIC_01, position,
                               quoting("bic", *means.bic));
        }
    }
}

void check_identifiers(Context& context) {
    const Invoice& invoice = context.invoice;
    if (const OptText& vat_id = invoice.seller.vat_id) {
        context.check_with(validate_vat_id(*vat_id), BW_VAT_01, quoting("vat_id", *vat_id));
    }
    // Only a reference shaped like a Leitweg-ID is one; order numbers and the like are left be.
    if (const OptText& reference = invoice.buyer_reference;
        reference && looks_like_leitweg_id(*reference)) {
        const Rule& rule =
            trim(*reference).starts_with("99000000-") ? BW_LEITWEG_01_TEST_RANGE : BW_LEITWEG_01;
        context.check_with(validate_leitweg_id(*reference), rule,
                           quoting("buyer_reference", *reference));
    }
}

void check_payment_terms(Context& context) {
    const Invoice& invoice = context.invoice;
    if (!profile_at_least_basic(invoice) || is_credit_note(invoice) ||
        invoice.totals.payable_amount <= Decimal::zero()) {
        return;
    }
    context.check(has_non_empty(invoice.due_date) || has_non_empty(invoice.payment_terms),
                  BR_CO_25);
}

void check_credit_note(Context& context) {
    const Invoice& invoice = context.invoice;
    if (!is_credit_note(invoice)) return;
    context.check(!invoice.preceding_invoices.empty(), BW_CREDIT_01);
    if (invoice.payment_terms) {
        context.check(!asks_for_payment(*invoice.payment_terms), BW_CREDIT_02);
    }
}

}  // namespace brenmoorwick::rules
