// The German XRechnung rules, run only in XRechnung mode.

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "brenmoorwick/text.hpp"
#include "validation/messages.hpp"
#include "validation/rules.hpp"

namespace brenmoorwick::rules {

namespace {

namespace m = messages;

constexpr std::array<std::string_view, 8> kXRechnungTypeCodes{"326", "380", "381", "384",
                                                              "389", "875", "876", "877"};

bool is_xrechnung_type_code(std::string_view text) {
    std::string_view code = trim(text);
    for (std::string_view allowed : kXRechnungTypeCodes) {
        if (code == allowed) return true;
    }
    return false;
}

// SEPA credit transfer (58) and plain credit transfer (30) need the payee's account.
bool is_credit_transfer(const PaymentMeans& means) {
    std::string_view code = trim(means.type_code);
    return code == "30" || code == "58";
}

bool is_category_o(std::string_view code) {
    return ascii_upper(trim(code)) == "O";
}

// An invoice whose breakdowns and lines are all outside the scope of VAT (category "O") has no
// VAT identifier to name.
bool uses_vat_category(const Invoice& invoice) {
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
    if (!context.xrechnung) return;
    const Invoice& invoice = context.invoice;
    const Party& seller = invoice.seller;
    const Address& buyer_address = invoice.buyer.address;

    context.check(!invoice.payment_means.empty(), "BR-DE-1", Severity::Error, "BG-16", m::kBrDe1);
    context.check(seller.contact.has_value(), "BR-DE-2", Severity::Error, "BG-6", m::kBrDe2);
    context.check(is_non_empty(seller.address.city), "BR-DE-3", Severity::Error, "BT-37",
                  m::kBrDe3);
    context.check(is_non_empty(seller.address.postal_code), "BR-DE-4", Severity::Error, "BT-38",
                  m::kBrDe4);
    if (const std::optional<Contact>& contact = seller.contact) {
        context.check(has_non_empty(contact->name), "BR-DE-5", Severity::Error, "BT-41", m::kBrDe5);
        context.check(has_non_empty(contact->phone), "BR-DE-6", Severity::Error, "BT-42",
                      m::kBrDe6);
        context.check(contact->email && contact->email->find('@') != std::string::npos, "BR-DE-7",
                      Severity::Error, "BT-43", m::kBrDe7);
    }
    context.check(is_non_empty(buyer_address.city), "BR-DE-8", Severity::Error, "BT-52", m::kBrDe8);
    context.check(is_non_empty(buyer_address.postal_code), "BR-DE-9", Severity::Error, "BT-53",
                  m::kBrDe9);
    context.check(has_non_empty(invoice.buyer_reference), "BR-DE-15", Severity::Error, "BT-10",
                  m::kBrDe15);
    context.check(!uses_vat_category(invoice) || seller.vat_id || seller.tax_number, "BR-DE-16",
                  Severity::Error, "BT-31/BT-32", m::kBrDe16);
    context.check_with(
        is_xrechnung_type_code(invoice.type_code), "BR-DE-17", Severity::Error, "BT-3", [&] {
            return std::pair{fill(m::kBrDe17.en, {{"type_code", invoice.type_code}}),
                             fill(m::kBrDe17.de, {{"type_code", invoice.type_code}})};
        });
    if (is_credit_note(invoice)) return;
    for (const PaymentMeans& means : invoice.payment_means) {
        if (!is_credit_transfer(means)) continue;
        context.check(has_non_empty(means.iban), "BR-DE-23-a", Severity::Error, "BT-84",
                      m::kBrDe23a);
    }
}

}  // namespace brenmoorwick::rules
