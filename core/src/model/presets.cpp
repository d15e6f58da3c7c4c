/*
 * Builds the sample invoices. A base business invoice is assembled field by field and completed by
 * recalculate. Every other preset copies that finished invoice, changes a few fields, and
 * recalculates again, so its tax breakdown and totals follow from its own lines. The variants read
 * payment_means.front(), which depends on the base invoice always carrying one payment entry.
 */
#include "brenmoorwick/model.hpp"

// The built-in example invoices. Names, addresses and account data are fictitious (no German
// bank code starts with 0); the IBAN, BIC and Leitweg-ID still carry correct check digits.
namespace brenmoorwick {

namespace {

constexpr const char* SELLER_NAME = "Alpenglühen Software GmbH";
constexpr const char* SELLER_MAIL = "rechnung@alpengluehen-software.example";
constexpr const char* LEITWEG_ID = "09261999-00088-32";

// Quantity, price and rate are whole numbers, and the base quantity is one, so the line net is
// just price times quantity; for example 2 × 45 gives 90.
InvoiceLine make_line(std::string id, std::string name, std::int64_t quantity,
                      std::string unit_code, std::int64_t net_price, std::string category,
                      std::int64_t rate) {
    InvoiceLine line;
    line.id = std::move(id);
    line.name = std::move(name);
    line.quantity = Decimal::from_int(quantity);
    line.unit_code = std::move(unit_code);
    line.net_price = Decimal::from_int(net_price);
    line.base_quantity = Decimal::one();
    line.tax_category = std::move(category);
    line.tax_rate = Decimal::from_int(rate);
    return line;
}

Party seller() {
    Party party;
    party.name = SELLER_NAME;
    party.trading_name = "Alpenglühen Software";
    party.registration_id = "HRB 204711, Amtsgericht Traunstein";
    party.vat_id = "DE298765432";
    party.tax_number = "257/123/45678";
    party.legal_form = "Geschäftsführer: Maria Huber · Sitz: Rosenheim";
    party.endpoint_id = SELLER_MAIL;
    party.endpoint_scheme = "EM";
    party.address.street = "Industriestraße 42";
    party.address.city = "Rosenheim";
    party.address.postal_code = "83022";
    party.address.subdivision = "BY";
    party.address.country_code = "DE";
    party.contact = Contact{"Buchhaltung Alpenglühen Software", "+49 8031 4471230", SELLER_MAIL};
    return party;
}

Party buyer() {
    Party party;
    party.id = "K-10482";
    party.name = "Isartal Maschinenbau AG";
    party.vat_id = "DE123456789";
    party.endpoint_id = "einkauf@isartal-maschinenbau.example";
    party.endpoint_scheme = "EM";
    party.address.street = "Logistikring 8";
    party.address.city = "München";
    party.address.postal_code = "80939";
    party.address.subdivision = "BY";
    party.address.country_code = "DE";
    return party;
}

// The base invoice before its amounts are derived.
Invoice b2b_de_unrecalculated() {
    // Starting from default_invoice keeps every field not set below at its default.
    Invoice invoice = default_invoice();
    invoice.profile = Profile::En16931;
    invoice.customization_id = "urn:cen.eu:en16931:2017";
    invoice.business_process = "urn:fdc:peppol.eu:2017:poacc:billing:01:1.0";
    invoice.invoice_number = "RE-2026-1042";
    invoice.issue_date = "2026-12-09";
    invoice.due_date = "2026-12-23";
    invoice.type_code = "380";
    invoice.currency = "EUR";
    invoice.buyer_reference = "PO-2026-8841";
    invoice.order_reference = "PO-2026-8841";
    invoice.delivery_date = "2026-12-09";
    invoice.payment_terms = "Zahlbar innerhalb von 14 Tagen netto ohne Abzug.";
    invoice.seller = seller();
    invoice.buyer = buyer();

    PaymentMeans means;
    means.type_code = "58";
    means.information = "SEPA-Überweisung";
    means.payment_id = "RE-2026-1042";
    means.iban = "DE21012345670001042026";
    means.account_name = SELLER_NAME;
    means.bic = "ALPGDEM1XXX";
    invoice.payment_means.push_back(std::move(means));

    // The two lines give nets of 3490 at rate 19 and 90 at rate 7, both in category S, so
    // recalculate builds two breakdown groups, (S, 19) and (S, 7).
    InvoiceLine software =
        make_line("1", "Rechnungsmanager Pro (Jahreslizenz)", 1, "C62", 3490, "S", 19);
    software.description =
        "Jahreslizenz der Software zum Erstellen und Prüfen elektronischer Rechnungen.";
    software.seller_item_id = "SW-RMP-2026";
    InvoiceLine handbook =
        make_line("2", "Technisches Fachhandbuch EN 16931 (Druckausgabe)", 2, "C62", 45, "S", 7);
    handbook.seller_item_id = "DOC-EN16931";
    invoice.lines = {std::move(software), std::move(handbook)};
    return invoice;
}

// Taking the invoice by value lets each preset hand in its edited copy. Recalculating here keeps
// its breakdown and totals in step with any lines that were replaced.
Invoice finished(Invoice invoice) {
    recalculate(invoice);
    return invoice;
}

}  // namespace

Invoice preset_b2b_de() {
    return finished(b2b_de_unrecalculated());
}

// recalculate only fills customization_id when it is blank. The profile change alone would
// therefore keep the base id, so the id is set explicitly here.
Invoice preset_b2g_xrechnung() {
    Invoice invoice = preset_b2b_de();
    invoice.profile = Profile::XRechnung;
    invoice.customization_id =
        "urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0";
    invoice.invoice_number = "XR-2026-0088";
    invoice.buyer_reference = LEITWEG_ID;
    // The buyer reference and the buyer's endpoint both carry the same routing id, so they cannot
    // diverge.
    Party& authority = invoice.buyer;
    authority.name = "Zentrale Beschaffungsstelle der Stadt Landshut";
    authority.address.street = "Altstadt 315";
    authority.address.city = "Landshut";
    authority.address.postal_code = "84028";
    authority.endpoint_id = LEITWEG_ID;
    authority.endpoint_scheme = "0204";
    // front() relies on the base invoice having pushed exactly one payment entry; without it this
    // call would be undefined.
    invoice.payment_means.front().payment_id = "XR-2026-0088";
    return finished(std::move(invoice));
}

// The single AE line at rate 0 yields one group, (AE, 0), with zero tax. recalculate fills in the
// AE default exemption reason unless the old breakdown remembered one for AE.
Invoice preset_reverse_charge() {
    Invoice invoice = preset_b2b_de();
    invoice.invoice_number = "EU-RC-2026-301";
    Party& buyer = invoice.buyer;
    buyer.name = "Donautal Handels GmbH";
    buyer.vat_id = "ATU12345678";
    buyer.address = Address{"Hauptstraße 15", std::nullopt, "Linz", "4020", std::nullopt, "AT"};
    invoice.lines = {
        make_line("1", "Rechnungsmanager Pro Abonnement (12 Monate)", 1, "C62", 1190, "AE", 0)};
    invoice.payment_means.front().payment_id = "EU-RC-2026-301";
    return finished(std::move(invoice));
}

// Removing the VAT id and using category E at rate 0 turns the invoice into a tax-exempt one. Its
// 4 × 120 = 480 net carries no tax and gets the E default exemption reason.
Invoice preset_kleinunternehmer() {
    Invoice invoice = preset_b2b_de();
    invoice.invoice_number = "KU-2026-019";
    invoice.seller.vat_id.reset();
    invoice.seller.tax_number = "257/215/09123";
    invoice.lines = {
        make_line("1", "E-Rechnung Integrationsberatung (4 Stunden)", 4, "HUR", 120, "E", 0)};
    invoice.payment_means.front().payment_id = "KU-2026-019";
    return finished(std::move(invoice));
}

// The credit note drops the due date and references the base invoice number as its preceding
// invoice. Its one line of 1 × 250 at rate 19 gives 47.50 tax.
Invoice preset_credit_note() {
    Invoice invoice = preset_b2b_de();
    invoice.invoice_number = "RK-2026-1042";
    invoice.type_code = "381";
    invoice.due_date.reset();
    invoice.payment_terms =
        "Der Erstattungsbetrag wird innerhalb von 14 Tagen auf Ihr Konto erstattet bzw. mit "
        "offenen Forderungen verrechnet.";
    invoice.preceding_invoices.push_back({"RE-2026-1042", "2026-12-09"});
    invoice.lines = {make_line("1", "Rechnungskorrektur / Kulanzrabatt zu RE-2026-1042", 1, "C62",
                               250, "S", 19)};
    PaymentMeans refund;
    refund.type_code = "97";
    refund.information = "Erstattung / Verrechnung mit Kundenkonto";
    refund.payment_id = "RK-2026-1042";
    // Assigning the vector replaces the base bank-transfer entry, so only the refund entry
    // remains.
    invoice.payment_means = {std::move(refund)};
    return finished(std::move(invoice));
}

}  // namespace brenmoorwick
