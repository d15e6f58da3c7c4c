// The German XRechnung rules, run only in XRechnung mode.

#include <array>
#include <string>
#include <string_view>

#include "brenmoorwick/text.hpp"
#include "validation/catalogue.hpp"
#include "validation/rules.hpp"

namespace brenmoorwick::rules {

namespace {

// The type codes BR-DE-17 accepts, compared exactly once surrounding white space is trimmed, so "
// 380" passes and "380x" does not.
constexpr std::array<std::string_view, 8> XRECHNUNG_TYPE_CODES{"326", "380", "381", "384",
                                                               "389", "875", "876", "877"};

bool is_xrechnung_type_code(std::string_view text) {
    std::string_view code = trim(text);
    for (std::string_view allowed : XRECHNUNG_TYPE_CODES) {
        if (code == allowed) return true;
    }
    return false;
}

// SEPA credit transfer (58) and plain credit transfer (30) need the payee's account.
bool is_credit_transfer(const PaymentMeans& means) {
    std::string_view code = trim(means.type_code);
    return code == "30" || code == "58";
}

// Letter case and surrounding white space are ignored, so " o " counts as category O.
bool is_category_o(std::string_view code) {
    return ascii_upper(trim(code)) == "O";
}

// An invoice whose breakdowns and lines are all outside the scope of VAT (category "O") has no
// VAT identifier to name.
bool uses_vat_category(const Invoice& invoice) {
    // An invoice with no breakdowns and no lines counts as not using a VAT category, so BR-DE-16
    // then asks for no identifier.
    for (const TaxBreakdown& breakdown : invoice.tax_breakdowns) {
        if (!is_category_o(breakdown.category_code)) return true;
    }
    for (const InvoiceLine& line : invoice.lines) {
        if (!is_category_o(line.tax_category)) return true;
    }
    return false;
}

}  // namespace

void check_xrechnung(Context& context) {
    // Outside XRechnung mode none of the BR-DE rules are checked.
    if (!context.xrechnung) return;
    const Invoice& invoice = context.invoice;
    const Party& seller = invoice.seller;
    const Address& buyer_address = invoice.buyer.address;

    context.check(!invoice.payment_means.empty(), BR_DE_1);
    context.check(seller.contact.has_value(), BR_DE_2);
    context.check(is_non_empty(seller.address.city), BR_DE_3);
    context.check(is_non_empty(seller.address.postal_code), BR_DE_4);
    // The contact's own rules run only when there is a contact; a missing one is reported once, by
    // BR-DE-2.
    if (const std::optional<Contact>& contact = seller.contact) {
        context.check(has_non_empty(contact->name), BR_DE_5);
        context.check(has_non_empty(contact->phone), BR_DE_6);
        // The e-mail address only has to contain an '@'.
        context.check(contact->email && contact->email->find('@') != std::string::npos, BR_DE_7);
    }
    context.check(is_non_empty(buyer_address.city), BR_DE_8);
    context.check(is_non_empty(buyer_address.postal_code), BR_DE_9);
    context.check(has_non_empty(invoice.buyer_reference), BR_DE_15);
    // Either the VAT identifier or the tax number satisfies BR-DE-16.
    context.check(!uses_vat_category(invoice) || seller.vat_id || seller.tax_number, BR_DE_16);
    context.check_with(is_xrechnung_type_code(invoice.type_code), BR_DE_17,
                       quoting("type_code", invoice.type_code));
    // Every rule above still applies to a credit note; only the account rule is skipped.
    if (is_credit_note(invoice)) return;
    for (const PaymentMeans& means : invoice.payment_means) {
        if (!is_credit_transfer(means)) continue;
        // Each means with type code 30 or 58 and no IBAN is reported on its own; other codes are
        // not checked.
        context.check(has_non_empty(means.iban), BR_DE_23_A);
    }
}

}  // namespace brenmoorwick::rules
