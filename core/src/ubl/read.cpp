// UBL 2.1 reader: one walk over the parsed tree, by local names only, starting from the default
// invoice. Nothing is recomputed and no content fails the read; unreadable numbers take the
// fallback of their field.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "brenmoorwick/decimal.hpp"
#include "brenmoorwick/model.hpp"
#include "brenmoorwick/text.hpp"
#include "brenmoorwick/ubl.hpp"
#include "brenmoorwick/xml.hpp"
#include "ubl/records.hpp"

namespace brenmoorwick {
namespace {

// The names that differ between the two document kinds.
struct DocumentKind {
    // Each field names the element the reader looks for in that document kind; the default type
    // code is used when the type code element is absent.
    std::string_view type_code_element;
    std::string_view default_type_code;
    std::string_view line_element;
    std::string_view quantity_element;
};

constexpr DocumentKind INVOICE_KIND{"InvoiceTypeCode", "380", "InvoiceLine", "InvoicedQuantity"};
constexpr DocumentKind CREDIT_NOTE_KIND{"CreditNoteTypeCode", "381", "CreditNoteLine",
                                        "CreditedQuantity"};

// '#', a code of 1 to 6 ASCII letters or digits, '#', content: the form in which UBL carries
// the subject code of a note inside its one text.
Note read_note(std::string_view trimmed) {
    // Splits a leading #code# off a trimmed note: "#AAI#Paid" gives code AAI and content Paid. The
    // second '#' must sit at index 2 to 7, so the code has 1 to 6 characters; "##x", "#AB" with no
    // closing '#', or a code with punctuation leave the whole text as content.
    if (trimmed.size() >= 2 && trimmed.front() == '#') {
        std::size_t end = trimmed.find('#', 1);
        if (end != std::string_view::npos && end >= 2 && end <= 7) {
            std::string_view code = trimmed.substr(1, end - 1);
            bool alnum = true;
            for (char c : code) alnum = alnum && is_ascii_alnum(c);
            // The content after the second '#' is kept as written, leading spaces included, and
            // may be empty.
            if (alnum) return Note{std::string(code), std::string(trimmed.substr(end + 1))};
        }
    }
    return Note{std::nullopt, std::string(trimmed)};
}

// Profile, customization and currency are assigned only when their element exists, so a missing
// one keeps the default invoice's value; the other fields are assigned every time.
void read_header(const XmlElement& root, const DocumentKind& kind, Invoice& invoice) {
    if (std::optional<std::string> customization = root.child_text("CustomizationID")) {
        // The profile is derived before the text is moved into customization_id.
        invoice.profile = profile_from_text(*customization);
        invoice.customization_id = std::move(*customization);
    }
    invoice.business_process = root.child_text("ProfileID");
    invoice.invoice_number = text_or_empty(root, {"ID"});
    invoice.issue_date = text_or_empty(root, {"IssueDate"});
    invoice.due_date = root.child_text("DueDate");
    invoice.type_code =
        root.child_text(kind.type_code_element).value_or(std::string(kind.default_type_code));
    if (std::optional<std::string> currency = root.child_text("DocumentCurrencyCode")) {
        invoice.currency = std::move(*currency);
    }
    invoice.buyer_reference = root.child_text("BuyerReference");
    invoice.order_reference = root.path_text({"OrderReference", "ID"});
    invoice.contract_reference = root.path_text({"ContractDocumentReference", "ID"});
    invoice.project_reference = root.path_text({"ProjectReference", "ID"});
}

void read_notes(const XmlElement& root, Invoice& invoice) {
    for_each_child(root, "Note", [&](const XmlElement& note) {
        // Notes are stored trimmed, and a blank note is dropped rather than stored empty.
        std::string_view trimmed = trim(note.text);
        if (!trimmed.empty()) invoice.notes.push_back(read_note(trimmed));
    });
}

// Shared by the document and by each line. Without an InvoicePeriod both outputs stay untouched;
// with one, both are assigned even if a date is missing.
void read_period(const XmlElement& parent, OptText& start, OptText& end) {
    if (const XmlElement* period = first_child(parent, "InvoicePeriod")) {
        start = period->child_text("StartDate");
        end = period->child_text("EndDate");
    }
}

void read_preceding_invoices(const XmlElement& root, Invoice& invoice) {
    for_each_child(root, "BillingReference", [&](const XmlElement& reference) {
        std::optional<std::string> number = reference.path_text({"InvoiceDocumentReference", "ID"});
        // A reference without an invoice number is skipped; its issue date is optional.
        if (!number) return;
        invoice.preceding_invoices.push_back(PrecedingInvoice{
            std::move(*number), reference.path_text({"InvoiceDocumentReference", "IssueDate"})});
    });
}

void read_parties(const XmlElement& root, Invoice& invoice) {
    // A missing party leaves the default invoice's party in place.
    if (const XmlElement* seller = root.child_by_path({"AccountingSupplierParty", "Party"})) {
        invoice.seller = read_ubl_party(*seller);
    }
    if (const XmlElement* buyer = root.child_by_path({"AccountingCustomerParty", "Party"})) {
        invoice.buyer = read_ubl_party(*buyer);
    }
}

PaymentMeans read_payment_means(const XmlElement& element) {
    PaymentMeans means;
    // The code defaults to 58 when absent, and the code element's name attribute, when present,
    // becomes the information text.
    means.type_code = element.child_text("PaymentMeansCode").value_or("58");
    if (const XmlElement* code = first_child(element, "PaymentMeansCode")) {
        if (const std::string_view* name = code->attribute("name")) means.information = *name;
    }
    means.payment_id = element.child_text("PaymentID");
    means.iban = element.path_text({"PayeeFinancialAccount", "ID"});
    means.account_name = element.path_text({"PayeeFinancialAccount", "Name"});
    // These account fields feed the EPC payload, which takes the first means that is not a direct
    // debit and has a non-blank IBAN.
    means.bic = element.path_text({"PayeeFinancialAccount", "FinancialInstitutionBranch", "ID"});
    return means;
}

TaxBreakdown read_tax_subtotal(const XmlElement& subtotal) {
    // Missing or unreadable amounts and percent become zero, and a missing category becomes S.
    TaxBreakdown breakdown;
    breakdown.taxable_amount = number_or(subtotal, {"TaxableAmount"}, Decimal::zero());
    breakdown.tax_amount = number_or(subtotal, {"TaxAmount"}, Decimal::zero());
    breakdown.category_code = subtotal.path_text({"TaxCategory", "ID"}).value_or("S");
    breakdown.rate_percent = number_or(subtotal, {"TaxCategory", "Percent"}, Decimal::zero());
    breakdown.exemption_reason = subtotal.path_text({"TaxCategory", "TaxExemptionReason"});
    breakdown.exemption_reason_code = subtotal.path_text({"TaxCategory", "TaxExemptionReasonCode"});
    return breakdown;
}

// The breakdown comes from the first TaxTotal with subtotals. A TaxTotal without subtotals whose
// amount is in another currency is the tax in accounting currency (BT-111) and is passed over,
// so it cannot stand in for the document's own tax total.
Decimal read_tax_totals(const XmlElement& root, Invoice& invoice) {
    // Trace: a USD TaxAmount with no subtotals in an EUR invoice is passed over; a following EUR
    // TaxTotal with subtotals sets the total, adds its breakdowns and ends the loop. A matching
    // TaxTotal without subtotals sets the total but the loop goes on, so a later one with
    // subtotals replaces it. A TaxTotal without TaxAmount adds its breakdowns but keeps the
    // earlier total.
    Decimal tax_total = Decimal::zero();
    for (const XmlElement& total : root.children) {
        if (total.local_name != "TaxTotal") continue;
        const bool has_subtotals = first_child(total, "TaxSubtotal") != nullptr;
        if (const XmlElement* amount = first_child(total, "TaxAmount")) {
            const std::string_view* currency = amount->attribute("currencyID");
            // The check relies on read_header having set invoice.currency first and compares
            // exactly, so eur and EUR differ; a TaxAmount without currencyID is always taken.
            if (currency && *currency != invoice.currency && !has_subtotals) continue;
            tax_total = number_or(*amount, {}, Decimal::zero());
        }
        for_each_child(total, "TaxSubtotal", [&](const XmlElement& subtotal) {
            invoice.tax_breakdowns.push_back(read_tax_subtotal(subtotal));
        });
        if (has_subtotals) break;
    }
    return tax_total;
}

void read_totals(const XmlElement& root, Decimal tax_total, Invoice& invoice) {
    // Without LegalMonetaryTotal every total keeps its default, the tax total read from TaxTotal
    // included.
    const XmlElement* monetary = first_child(root, "LegalMonetaryTotal");
    if (!monetary) return;
    const Decimal zero = Decimal::zero();
    Totals& totals = invoice.totals;
    totals.line_extension_amount = number_or(*monetary, {"LineExtensionAmount"}, zero);
    totals.allowance_total_amount = number_or(*monetary, {"AllowanceTotalAmount"}, zero);
    totals.charge_total_amount = number_or(*monetary, {"ChargeTotalAmount"}, zero);
    totals.tax_exclusive_amount = number_or(*monetary, {"TaxExclusiveAmount"}, zero);
    totals.tax_total_amount = tax_total;
    totals.tax_inclusive_amount = number_or(*monetary, {"TaxInclusiveAmount"}, zero);
    totals.prepaid_amount = number_or(*monetary, {"PrepaidAmount"}, zero);
    totals.rounding_amount = number_or(*monetary, {"PayableRoundingAmount"}, zero);
    totals.payable_amount = number_or(*monetary, {"PayableAmount"}, zero);
}

// The tax category changes only when ClassifiedTaxCategory has an ID, and the rate only when a
// Percent element exists, an unreadable one giving zero.
void read_line_item(const XmlElement& item, InvoiceLine& line) {
    line.description = item.child_text("Description");
    line.name = text_or_empty(item, {"Name"});
    line.seller_item_id = item.path_text({"SellersItemIdentification", "ID"});
    line.buyer_item_id = item.path_text({"BuyersItemIdentification", "ID"});
    if (const XmlElement* category = first_child(item, "ClassifiedTaxCategory")) {
        if (std::optional<std::string> id = category->child_text("ID")) line.tax_category = *id;
        if (first_child(*category, "Percent")) {
            line.tax_rate = number_or(*category, {"Percent"}, Decimal::zero());
        }
    }
}

InvoiceLine read_line(const XmlElement& element, const DocumentKind& kind) {
    // Defaults for what the line may omit: unit C62, a base quantity of one and category S.
    InvoiceLine line;
    line.unit_code = "C62";
    line.base_quantity = Decimal::one();
    line.tax_category = "S";
    line.id = text_or_empty(element, {"ID"});
    line.note = element.child_text("Note");
    // Without a quantity element the line keeps the quantity InvoiceLine starts with; an
    // unreadable one becomes one.
    if (const XmlElement* quantity = first_child(element, kind.quantity_element)) {
        line.quantity = number_or(*quantity, {}, Decimal::one());
        if (const std::string_view* unit = quantity->attribute("unitCode")) line.unit_code = *unit;
    }
    line.line_extension_amount = number_or(element, {"LineExtensionAmount"}, Decimal::zero());
    read_period(element, line.period_start, line.period_end);
    line.order_line_id = element.path_text({"OrderLineReference", "LineID"});
    // Line-level allowances and charges use the same reader as the document-level ones.
    for_each_child(element, "AllowanceCharge", [&](const XmlElement& charge) {
        line.allowances_charges.push_back(read_ubl_allowance_charge(charge));
    });
    if (const XmlElement* item = first_child(element, "Item")) read_line_item(*item, line);
    if (const XmlElement* price = first_child(element, "Price")) {
        line.net_price = number_or(*price, {"PriceAmount"}, Decimal::zero());
        if (first_child(*price, "BaseQuantity")) {
            // A base quantity of zero would divide the price by nothing: keep the unit base.
            Decimal base = number_or(*price, {"BaseQuantity"}, Decimal::one());
            // An unreadable BaseQuantity falls back to one as well, which leaves the same base.
            if (!base.is_zero()) line.base_quantity = base;
        }
    }
    return line;
}

// These texts are appended verbatim to conversion_warnings by read_lines and
// add_document_warnings.
constexpr std::string_view SUB_LINE_WARNING =
    "UBL SubInvoiceLine (XRechnung Extension) is not preserved in canonical CII/JSON conversion.";
constexpr std::string_view TAX_REPRESENTATIVE_WARNING =
    "UBL TaxRepresentativeParty (BG-11) is not preserved in canonical CII/JSON conversion.";
constexpr std::string_view ATTACHMENT_WARNING =
    "UBL AdditionalDocumentReference binary attachment (BG-24/BT-125) is not preserved in "
    "canonical CII/JSON conversion.";
constexpr std::string_view MANDATE_WARNING =
    "UBL PaymentMandate (BG-19 Direct Debit) is not preserved in canonical CII/JSON conversion.";
constexpr std::string_view CARD_WARNING =
    "UBL CardAccount (BG-18 Payment Card) is not preserved in canonical CII/JSON conversion.";

void read_lines(const XmlElement& root, const DocumentKind& kind, Invoice& invoice) {
    // Lines are kept in document order, and each line that has a SubInvoiceLine adds one more copy
    // of the warning; the sub lines themselves are not read.
    for_each_child(root, kind.line_element, [&](const XmlElement& element) {
        invoice.lines.push_back(read_line(element, kind));
        if (first_child(element, "SubInvoiceLine")) {
            invoice.conversion_warnings.emplace_back(SUB_LINE_WARNING);
        }
    });
}

void add_document_warnings(const XmlElement& root, Invoice& invoice) {
    std::vector<std::string>& warnings = invoice.conversion_warnings;
    // The tax representative and attachment warnings appear at most once; the mandate and card
    // warnings once per PaymentMeans element that carries them.
    if (first_child(root, "TaxRepresentativeParty"))
        warnings.emplace_back(TAX_REPRESENTATIVE_WARNING);
    bool attachment = false;
    for_each_child(root, "AdditionalDocumentReference", [&](const XmlElement& reference) {
        // The || stops looking inside later references once an embedded binary object has been
        // found.
        attachment =
            attachment || reference.child_by_path({"Attachment", "EmbeddedDocumentBinaryObject"});
    });
    if (attachment) warnings.emplace_back(ATTACHMENT_WARNING);
    for_each_child(root, "PaymentMeans", [&](const XmlElement& means) {
        if (first_child(means, "PaymentMandate")) warnings.emplace_back(MANDATE_WARNING);
        if (first_child(means, "CardAccount")) warnings.emplace_back(CARD_WARNING);
    });
}

}  // namespace

Result<Invoice> read_ubl(std::string_view text) {
    // The tree lives only for this call, so it may point into the input.
    Result<XmlDocument> parsed = parse_xml_borrowing(text);
    // A parse failure is passed on with its own error.
    if (!parsed.ok()) return parsed.take_error();
    const XmlElement& root = parsed.value().root();

    const DocumentKind* kind = nullptr;
    // Only the local name is compared, so any namespace prefix is accepted.
    if (root.local_name == "Invoice") {
        kind = &INVOICE_KIND;
    } else if (root.local_name == "CreditNote") {
        kind = &CREDIT_NOTE_KIND;
    } else {
        return Error(Error::Kind::Parse, "Expected UBL Invoice or CreditNote root, found <" +
                                             std::string(root.local_name) + ">");
    }

    // The readers run in a fixed order: read_header sets the currency that read_tax_totals
    // compares against, and read_tax_totals must run before read_totals, which stores the tax
    // total it returns.
    Invoice invoice = default_invoice();
    read_header(root, *kind, invoice);
    read_notes(root, invoice);
    read_period(root, invoice.period_start, invoice.period_end);
    read_preceding_invoices(root, invoice);
    read_parties(root, invoice);
    if (const XmlElement* delivery = first_child(root, "Delivery")) {
        invoice.delivery_date = delivery->child_text("ActualDeliveryDate");
    }
    // Payment means are kept in document order, which decides the IBAN the EPC payload uses.
    for_each_child(root, "PaymentMeans", [&](const XmlElement& means) {
        invoice.payment_means.push_back(read_payment_means(means));
    });
    if (const XmlElement* terms = first_child(root, "PaymentTerms")) {
        // Only the first PaymentTerms element is read, and only its Note.
        invoice.payment_terms = terms->child_text("Note");
    }
    for_each_child(root, "AllowanceCharge", [&](const XmlElement& charge) {
        invoice.allowances_charges.push_back(read_ubl_allowance_charge(charge));
    });
    const Decimal tax_total = read_tax_totals(root, invoice);
    read_totals(root, tax_total, invoice);
    read_lines(root, *kind, invoice);
    add_document_warnings(root, invoice);
    return invoice;
}

Party read_ubl_party(const XmlElement& element) {
    Party party;
    // A blank EndpointID is ignored together with its schemeID; a non-blank one is stored trimmed.
    if (const XmlElement* endpoint = first_child(element, "EndpointID")) {
        std::string_view id = trim(endpoint->text);
        if (!id.empty()) {
            party.endpoint_id = std::string(id);
            if (const std::string_view* scheme = endpoint->attribute("schemeID")) {
                party.endpoint_scheme = *scheme;
            }
        }
    }
    party.id = element.path_text({"PartyIdentification", "ID"});
    party.trading_name = element.path_text({"PartyName", "Name"});
    if (const XmlElement* address = first_child(element, "PostalAddress")) {
        party.address.street = text_or_empty(*address, {"StreetName"});
        party.address.line2 = address->child_text("AdditionalStreetName");
        party.address.city = text_or_empty(*address, {"CityName"});
        party.address.postal_code = text_or_empty(*address, {"PostalZone"});
        party.address.subdivision = address->child_text("CountrySubentity");
        party.address.country_code = text_or_empty(*address, {"Country", "IdentificationCode"});
    }
    for_each_child(element, "PartyTaxScheme", [&](const XmlElement& scheme) {
        std::optional<std::string> company_id = scheme.child_text("CompanyID");
        if (!company_id) return;
        std::optional<std::string> scheme_id = scheme.path_text({"TaxScheme", "ID"});
        // A scheme ID of VAT in any case files the company ID as VAT ID, anything else or none as
        // tax number; a later scheme of the same kind overwrites an earlier one.
        bool vat = scheme_id && ascii_equal_ignoring_case(*scheme_id, "vat");
        (vat ? party.vat_id : party.tax_number) = std::move(*company_id);
    });
    if (const XmlElement* legal = first_child(element, "PartyLegalEntity")) {
        party.name = text_or_empty(*legal, {"RegistrationName"});
        party.registration_id = legal->child_text("CompanyID");
        party.legal_form = legal->child_text("CompanyLegalForm");
    }
    if (const XmlElement* contact = first_child(element, "Contact")) {
        Contact read{contact->child_text("Name"), contact->child_text("Telephone"),
                     contact->child_text("ElectronicMail")};
        // The contact is stored only when at least one of its three fields was found.
        if (read.name || read.phone || read.email) party.contact = std::move(read);
    }
    // A missing or empty registration name falls back to the trading name.
    if (party.name.empty() && party.trading_name) party.name = *party.trading_name;
    return party;
}

AllowanceCharge read_ubl_allowance_charge(const XmlElement& element) {
    // The amount falls back to zero; the other numbers are read with number_at, without a
    // fallback.
    AllowanceCharge record;
    record.is_charge = indicator_at(element, {"ChargeIndicator"});
    record.amount = number_or(element, {"Amount"}, Decimal::zero());
    record.base_amount = number_at(element, {"BaseAmount"});
    record.percent = number_at(element, {"MultiplierFactorNumeric"});
    record.reason_code = element.child_text("AllowanceChargeReasonCode");
    record.reason = element.child_text("AllowanceChargeReason");
    record.tax_category = element.path_text({"TaxCategory", "ID"});
    record.tax_rate = number_at(element, {"TaxCategory", "Percent"});
    return record;
}

}  // namespace brenmoorwick
