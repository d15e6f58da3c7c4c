// VAT breakdowns with the category rules, payment instructions, the seller's identifiers, the
// payment terms and the credit-note rules.

#include <array>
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

// The rules of one VAT category after BR-CO-17: every known category tests its rate (rule
// "...-05"); three of them also ask for a second fact.
enum class Extra { None, ExemptionReason, BothVatIds };

struct Category {
    std::string_view code;
    std::string_view rate_rule;
    const Message* rate_message;
    bool zero_rated;  // rate and tax must be 0; otherwise the rate must be positive
    Extra extra;
    std::string_view extra_rule;
    const Message* extra_message;
};

constexpr std::array<Category, 7> kCategories{{
    {"S", "BR-S-05", &m::kBrS05, false, Extra::None, {}, nullptr},
    {"Z", "BR-Z-05", &m::kBrZ05, true, Extra::None, {}, nullptr},
    {"E", "BR-E-05", &m::kBrE05, true, Extra::ExemptionReason, "BR-E-10", &m::kBrE10},
    {"AE", "BR-AE-05", &m::kBrAe05, true, Extra::BothVatIds, "BR-AE-02", &m::kBrAe02},
    {"K", "BR-IC-05", &m::kBrIc05, true, Extra::BothVatIds, "BR-IC-02", &m::kBrIc02},
    {"G", "BR-G-05", &m::kBrG05, true, Extra::None, {}, nullptr},
    {"O", "BR-O-05", &m::kBrO05, true, Extra::None, {}, nullptr},
}};

const Category* find_category(std::string_view code) {
    for (const Category& category : kCategories) {
        if (category.code == code) return &category;
    }
    return nullptr;
}

std::pair<std::string, std::string> quoted_message(const Message& message, std::string_view name,
                                                   std::string_view value) {
    return {fill(message.en, {{name, value}}), fill(message.de, {{name, value}})};
}

void check_category(Context& context, const TaxBreakdown& breakdown, std::size_t position) {
    const std::string code = ascii_upper(trim(breakdown.category_code));
    const Category* category = find_category(code);
    if (category == nullptr) {
        context.check_with(false, "BR-CL-18", Severity::Error, Field("BG-23", position, "/BT-118"),
                           [&] { return quoted_message(m::kBrCl18, "category", code); });
        return;
    }
    bool rate_ok = category->zero_rated
                       ? breakdown.rate_percent.is_zero() && breakdown.tax_amount.is_zero()
                       : breakdown.rate_percent > Decimal::zero();
    context.check(rate_ok, category->rate_rule, Severity::Fatal,
                  Field("BG-23", position, "/BT-119"), *category->rate_message);
    const Party& seller = context.invoice.seller;
    const Party& buyer = context.invoice.buyer;
    switch (category->extra) {
        case Extra::None:
            break;
        case Extra::ExemptionReason:
            context.check(breakdown.exemption_reason || breakdown.exemption_reason_code,
                          category->extra_rule, Severity::Error,
                          Field("BG-23", position, "/BT-120"), *category->extra_message);
            break;
        case Extra::BothVatIds:
            context.check(seller.vat_id && buyer.vat_id, category->extra_rule, Severity::Error,
                          "BT-31/BT-48", *category->extra_message);
            break;
    }
}

// Wording that asks the buyer to pay, which a credit note should not carry.
constexpr std::array<std::string_view, 4> kPaymentPhrases{"zahlbar innerhalb", "bitte überweisen",
                                                          "payable within", "please transfer"};

bool asks_for_payment(std::string_view terms) {
    const std::string lower = ascii_lower(terms);
    for (std::string_view phrase : kPaymentPhrases) {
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
            within(breakdown.tax_amount, expected, kDocumentTolerance), "BR-CO-17", Severity::Fatal,
            Field("BG-23", position, "/BT-117"), [&] {
                std::string tax = amount(breakdown.tax_amount);
                std::string taxable = amount(breakdown.taxable_amount);
                std::string rate = format_normalized(breakdown.rate_percent);
                std::string computed = amount(expected);
                const std::initializer_list<Placeholder> values = {{"tax_amount", tax},
                                                                   {"taxable_amount", taxable},
                                                                   {"rate_percent", rate},
                                                                   {"expected", computed}};
                return std::pair{fill(m::kBrCo17.en, values), fill(m::kBrCo17.de, values)};
            });
        check_category(context, breakdown, position);
    }
}

void check_payment_means(Context& context) {
    std::size_t position = 0;
    for (const PaymentMeans& means : context.invoice.payment_means) {
        ++position;
        if (means.iban) {
            context.check_with(validate_iban(*means.iban), "BW-IBAN-01", Severity::Error,
                               Field("BG-16", position, "/BT-84"),
                               [&] { return quoted_message(m::kBwIban01, "iban", *means.iban); });
        }
        if (means.bic) {
            context.check_with(validate_bic(*means.bic), "BW-BIC-01", Severity::Warning,
                               Field("BG-16", position, "/BT-86"),
                               [&] { return quoted_message(m::kBwBic01, "bic", *means.bic); });
        }
    }
}

void check_identifiers(Context& context) {
    const Invoice& invoice = context.invoice;
    if (const OptText& vat_id = invoice.seller.vat_id) {
        context.check_with(validate_vat_id(*vat_id), "BW-VAT-01", Severity::Warning, "BT-31",
                           [&] { return quoted_message(m::kBwVat01, "vat_id", *vat_id); });
    }
    // Only a reference shaped like a Leitweg-ID is one; order numbers and the like are left be.
    if (const OptText& reference = invoice.buyer_reference;
        reference && looks_like_leitweg_id(*reference)) {
        // The 99000000 range is reserved for tests, where a wrong check digit is no blocker.
        Severity severity =
            trim(*reference).starts_with("99000000-") ? Severity::Warning : Severity::Error;
        context.check_with(
            validate_leitweg_id(*reference), "BW-LEITWEG-01", severity, "BT-10",
            [&] { return quoted_message(m::kBwLeitweg01, "buyer_reference", *reference); });
    }
}

void check_payment_terms(Context& context) {
    const Invoice& invoice = context.invoice;
    if (!profile_at_least_basic(invoice) || is_credit_note(invoice) ||
        invoice.totals.payable_amount <= Decimal::zero()) {
        return;
    }
    context.check(has_non_empty(invoice.due_date) || has_non_empty(invoice.payment_terms),
                  "BR-CO-25", Severity::Error, "BT-9/BT-20", m::kBrCo25);
}

void check_credit_note(Context& context) {
    const Invoice& invoice = context.invoice;
    if (!is_credit_note(invoice)) return;
    context.check(!invoice.preceding_invoices.empty(), "BW-CREDIT-01", Severity::Warning, "BG-3",
                  m::kBwCredit01);
    if (invoice.payment_terms) {
        context.check(!asks_for_payment(*invoice.payment_terms), "BW-CREDIT-02", Severity::Warning,
                      "BT-20", m::kBwCredit02);
    }
}

}  // namespace brenmoorwick::rules
