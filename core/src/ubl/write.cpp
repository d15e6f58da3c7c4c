// UBL 2.1 writer: a straight walk over the model in the element order of the UBL schemas. Every
// value is written as stored (dates unconverted, amounts unrecomputed), so the reader gets back
// what the model held.

#include <optional>
#include <string>
#include <string_view>

#include "brenmoorwick/decimal.hpp"
#include "brenmoorwick/model.hpp"
#include "brenmoorwick/text.hpp"
#include "brenmoorwick/ubl.hpp"
#include "brenmoorwick/xml.hpp"
#include "ubl/records.hpp"

namespace brenmoorwick {
namespace {

// Turns an Invoice model into UBL 2.1 XML text in one pass through an XmlWriter. write_ubl picks a
// DocumentKind (invoice or credit note), which supplies the element names that differ between the
// two roots. It then writes the header, both parties, delivery, payment, document-level allowances
// and charges, the tax total, the monetary total and the lines, in that order. Each open is
// matched by a close, so nesting follows call order. Money goes through amount with the document
// currency; quantities and rates go through format_normalized. The party and allowance/charge
// writers live outside the anonymous namespace and are declared in ubl/records.hpp.
struct DocumentKind {
    // Qualified name of the root element; write_ubl binds its ubl prefix to namespace_name on that
    // same element.
    std::string_view root;
    // Document namespace URI, written as the xmlns:ubl attribute of the root.
    std::string_view namespace_name;
    // Header element that carries invoice.type_code; its name depends on the document kind.
    std::string_view type_code_element;
    // Element that write_line opens once per InvoiceLine.
    std::string_view line_element;
    // Element that holds each line's quantity, with a unitCode attribute.
    std::string_view quantity_element;
    // UBL 2.1 has no DueDate or ProjectReference at the head of a credit note.
    bool has_due_date_and_project;
};

// Used by write_ubl whenever is_credit_note(invoice) is false; its true flag keeps DueDate and
// ProjectReference in the header.
constexpr DocumentKind INVOICE_KIND{
    "ubl:Invoice",          "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2",
    "cbc:InvoiceTypeCode",  "cac:InvoiceLine",
    "cbc:InvoicedQuantity", true};
// Used for credit notes; its false flag makes write_header skip DueDate and ProjectReference.
constexpr DocumentKind CREDIT_NOTE_KIND{
    "ubl:CreditNote",         "urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2",
    "cbc:CreditNoteTypeCode", "cac:CreditNoteLine",
    "cbc:CreditedQuantity",   false};

// Bound to the cac prefix on the root, so every cac: element below resolves to it.
constexpr std::string_view AGGREGATE_NAMESPACE =
    "urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2";
// Bound to the cbc prefix on the root, for every cbc: element below.
constexpr std::string_view BASIC_NAMESPACE =
    "urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2";

// Every money value in the document passes through here, so each amount carries a currencyID
// attribute and is formatted by format_decimal with 2 places.
void amount(XmlWriter& writer, std::string_view name, Decimal value, std::string_view currency) {
    writer.text_element(name, {{"currencyID", currency}}, format_decimal(value, 2));
}

void amount_unless_zero(XmlWriter& writer, std::string_view name, Decimal value,
                        std::string_view currency) {
    // A zero value produces no element at all rather than 0.00; used for optional sums such as
    // PrepaidAmount and PayableRoundingAmount.
    if (!value.is_zero()) amount(writer, name, value, currency);
}

// Linear scan of the document-level records: charge=false looks for allowances and true looks for
// charges. An empty list gives false.
bool has_document_record(const Invoice& invoice, bool charge) {
    for (const AllowanceCharge& record : invoice.allowances_charges) {
        if (record.is_charge == charge) return true;
    }
    return false;
}

// The official rules want a sum for every kind of document-level record present, even when it
// adds up to 0.00; without such records a zero sum says nothing.
void record_total(XmlWriter& writer, std::string_view name, Decimal value, bool has_records,
                  std::string_view currency) {
    // Example: one allowance of 0.00 writes AllowanceTotalAmount 0.00. No allowances and a zero
    // total write nothing. No allowances with a nonzero stored total still writes the total.
    if (has_records) {
        amount(writer, name, value, currency);
    } else {
        amount_unless_zero(writer, name, value, currency);
    }
}

// Shared by breakdown categories, line item categories and document-level allowance categories;
// the scheme ID written here is always VAT.
void tax_scheme_vat(XmlWriter& writer) {
    writer.open("cac:TaxScheme");
    writer.text_element("cbc:ID", "VAT");
    writer.close();
}

// Opens the period only when at least one date is set; with a start alone, the absent end is still
// handed to optional_element. Serves both the document period and each line period.
void period(XmlWriter& writer, const OptText& start, const OptText& end) {
    if (!start && !end) return;
    writer.open("cac:InvoicePeriod");
    writer.optional_element("cbc:StartDate", start);
    writer.optional_element("cbc:EndDate", end);
    writer.close();
}

// With a subject code, the code is wrapped in hash marks before the content: code ABC and content
// Paid give #ABC#Paid. Without a code, the content is returned as is.
std::string note_text(const Note& note) {
    if (!note.subject_code) return note.content;
    return "#" + *note.subject_code + "#" + note.content;
}

// Emits the header in schema element order; moving a call reorders the output and can break schema
// validity.
void write_header(XmlWriter& writer, const Invoice& invoice, const DocumentKind& kind) {
    // A customization id that is empty or only whitespace falls back to the id derived from the
    // profile. Otherwise the stored text is written untrimmed.
    if (!trim(invoice.customization_id).empty()) {
        writer.text_element("cbc:CustomizationID", invoice.customization_id);
    } else {
        writer.text_element("cbc:CustomizationID", profile_customization_id(invoice.profile));
    }
    writer.optional_element("cbc:ProfileID", invoice.business_process);
    writer.text_element("cbc:ID", invoice.invoice_number);
    writer.text_element("cbc:IssueDate", invoice.issue_date);
    if (kind.has_due_date_and_project) writer.optional_element("cbc:DueDate", invoice.due_date);
    writer.text_element(kind.type_code_element, invoice.type_code);
    // One cbc:Note per model note, in model order.
    for (const Note& note : invoice.notes) writer.text_element("cbc:Note", note_text(note));
    writer.text_element("cbc:DocumentCurrencyCode", invoice.currency);
    writer.optional_element("cbc:BuyerReference", invoice.buyer_reference);
    period(writer, invoice.period_start, invoice.period_end);
    writer.optional_wrapped("cac:OrderReference", "cbc:ID", invoice.order_reference);
    // Each preceding invoice gets its own BillingReference wrapping an InvoiceDocumentReference;
    // the two closes end the inner element first.
    for (const PrecedingInvoice& preceding : invoice.preceding_invoices) {
        writer.open("cac:BillingReference");
        writer.open("cac:InvoiceDocumentReference");
        writer.text_element("cbc:ID", preceding.number);
        writer.optional_element("cbc:IssueDate", preceding.issue_date);
        writer.close();
        writer.close();
    }
    writer.optional_wrapped("cac:ContractDocumentReference", "cbc:ID", invoice.contract_reference);
    // Same flag as DueDate: ProjectReference is left out for credit notes.
    if (kind.has_due_date_and_project) {
        writer.optional_wrapped("cac:ProjectReference", "cbc:ID", invoice.project_reference);
    }
}

// When information text exists, it is written as the name attribute of PaymentMeansCode rather
// than as an element of its own.
void write_payment_means(XmlWriter& writer, const PaymentMeans& means) {
    writer.open("cac:PaymentMeans");
    if (means.information) {
        writer.text_element("cbc:PaymentMeansCode", {{"name", *means.information}},
                            means.type_code);
    } else {
        writer.text_element("cbc:PaymentMeansCode", means.type_code);
    }
    writer.optional_element("cbc:PaymentID", means.payment_id);
    // The account block opens only when at least one of IBAN, account name or BIC is set, so no
    // empty PayeeFinancialAccount appears. The BIC nests inside FinancialInstitutionBranch.
    if (means.iban || means.account_name || means.bic) {
        writer.open("cac:PayeeFinancialAccount");
        writer.optional_element("cbc:ID", means.iban);
        writer.optional_element("cbc:Name", means.account_name);
        writer.optional_wrapped("cac:FinancialInstitutionBranch", "cbc:ID", means.bic);
        writer.close();
    }
    writer.close();
}

// Writes a single TaxTotal: the stored total tax first, then one TaxSubtotal per breakdown in
// model order. Nothing here checks that the subtotals add up to the total.
void write_tax_total(XmlWriter& writer, const Invoice& invoice) {
    const std::string_view currency = invoice.currency;
    writer.open("cac:TaxTotal");
    amount(writer, "cbc:TaxAmount", invoice.totals.tax_total_amount, currency);
    for (const TaxBreakdown& breakdown : invoice.tax_breakdowns) {
        writer.open("cac:TaxSubtotal");
        amount(writer, "cbc:TaxableAmount", breakdown.taxable_amount, currency);
        amount(writer, "cbc:TaxAmount", breakdown.tax_amount, currency);
        writer.open("cac:TaxCategory");
        writer.text_element("cbc:ID", breakdown.category_code);
        // The rate goes through format_normalized, not through the two-place amount helper.
        writer.text_element("cbc:Percent", format_normalized(breakdown.rate_percent));
        writer.optional_element("cbc:TaxExemptionReasonCode", breakdown.exemption_reason_code);
        writer.optional_element("cbc:TaxExemptionReason", breakdown.exemption_reason);
        tax_scheme_vat(writer);
        // Closes TaxCategory, then TaxSubtotal.
        writer.close();
        writer.close();
    }
    writer.close();
}

// The three base amounts and PayableAmount are always written; the allowance and charge sums
// follow record_total's rule; prepaid and rounding appear only when nonzero.
void write_monetary_total(XmlWriter& writer, const Invoice& invoice) {
    const std::string_view currency = invoice.currency;
    const Totals& totals = invoice.totals;
    writer.open("cac:LegalMonetaryTotal");
    amount(writer, "cbc:LineExtensionAmount", totals.line_extension_amount, currency);
    amount(writer, "cbc:TaxExclusiveAmount", totals.tax_exclusive_amount, currency);
    amount(writer, "cbc:TaxInclusiveAmount", totals.tax_inclusive_amount, currency);
    record_total(writer, "cbc:AllowanceTotalAmount", totals.allowance_total_amount,
                 has_document_record(invoice, false), currency);
    record_total(writer, "cbc:ChargeTotalAmount", totals.charge_total_amount,
                 has_document_record(invoice, true), currency);
    amount_unless_zero(writer, "cbc:PrepaidAmount", totals.prepaid_amount, currency);
    amount_unless_zero(writer, "cbc:PayableRoundingAmount", totals.rounding_amount, currency);
    amount(writer, "cbc:PayableAmount", totals.payable_amount, currency);
    writer.close();
}

void write_line(XmlWriter& writer, const InvoiceLine& line, const DocumentKind& kind,
                std::string_view currency) {
    writer.open(kind.line_element);
    writer.text_element("cbc:ID", line.id);
    writer.optional_element("cbc:Note", line.note);
    // An empty unit code is replaced by C62 for the quantity's unitCode attribute.
    const std::string_view unit = line.unit_code.empty() ? std::string_view("C62") : line.unit_code;
    writer.text_element(kind.quantity_element, {{"unitCode", unit}},
                        format_normalized(line.quantity));
    amount(writer, "cbc:LineExtensionAmount", line.line_extension_amount, currency);
    period(writer, line.period_start, line.period_end);
    writer.optional_wrapped("cac:OrderLineReference", "cbc:LineID", line.order_line_id);
    // Line-level records are written with document_level false, so none of them carries a
    // TaxCategory of its own.
    for (const AllowanceCharge& record : line.allowances_charges) {
        write_ubl_allowance_charge(writer, record, currency, false);
    }

    writer.open("cac:Item");
    writer.optional_element("cbc:Description", line.description);
    writer.text_element("cbc:Name", line.name);
    writer.optional_wrapped("cac:BuyersItemIdentification", "cbc:ID", line.buyer_item_id);
    writer.optional_wrapped("cac:SellersItemIdentification", "cbc:ID", line.seller_item_id);
    writer.open("cac:ClassifiedTaxCategory");
    writer.text_element("cbc:ID", line.tax_category);
    // Categories for which carries_no_vat_rate holds get no Percent; every other category gets
    // one, even at rate 0.
    if (!carries_no_vat_rate(line.tax_category)) {
        writer.text_element("cbc:Percent", format_normalized(line.tax_rate));
    }
    tax_scheme_vat(writer);
    // Closes ClassifiedTaxCategory, then Item.
    writer.close();
    writer.close();

    writer.open("cac:Price");
    // The net price goes through format_price rather than the two-place amount helper.
    writer.text_element("cbc:PriceAmount", {{"currencyID", currency}},
                        format_price(line.net_price));
    // The reader takes a missing, zero or unit base quantity all as 1.
    if (line.base_quantity != Decimal::one() && !line.base_quantity.is_zero()) {
        // Example: a base quantity of 10 is written, while 1 or 0 is left out.
        writer.text_element("cbc:BaseQuantity", {{"unitCode", line.unit_code}},
                            format_normalized(line.base_quantity));
    }
    // Closes Price, then the line element.
    writer.close();
    writer.close();
}

}  // namespace

// Returns the whole document as a string. Credit-note status alone decides the root, its namespace
// and the names of the line, quantity and type-code elements.
std::string write_ubl(const Invoice& invoice) {
    const DocumentKind& kind = is_credit_note(invoice) ? CREDIT_NOTE_KIND : INVOICE_KIND;
    const std::string_view currency = invoice.currency;
    XmlWriter writer;
    // The three prefixes used throughout are declared once, on the root.
    writer.open(kind.root, {{"xmlns:ubl", kind.namespace_name},
                            {"xmlns:cac", AGGREGATE_NAMESPACE},
                            {"xmlns:cbc", BASIC_NAMESPACE}});
    write_header(writer, invoice, kind);

    // Seller and buyer share write_ubl_party; only the role element around it differs.
    writer.open("cac:AccountingSupplierParty");
    write_ubl_party(writer, invoice.seller);
    writer.close();
    writer.open("cac:AccountingCustomerParty");
    write_ubl_party(writer, invoice.buyer);
    writer.close();

    writer.optional_wrapped("cac:Delivery", "cbc:ActualDeliveryDate", invoice.delivery_date);
    for (const PaymentMeans& means : invoice.payment_means) write_payment_means(writer, means);
    // Payment terms pass through payment_terms_as_written before being wrapped as the Note of
    // PaymentTerms.
    writer.optional_wrapped("cac:PaymentTerms", "cbc:Note",
                            payment_terms_as_written(invoice.payment_terms));
    // Document-level records come before TaxTotal and each gets a TaxCategory, because
    // document_level is true.
    for (const AllowanceCharge& record : invoice.allowances_charges) {
        write_ubl_allowance_charge(writer, record, currency, true);
    }
    write_tax_total(writer, invoice);
    write_monetary_total(writer, invoice);
    // Lines come last, after both totals, each written with the same kind and currency.
    for (const InvoiceLine& line : invoice.lines) write_line(writer, line, kind, currency);
    writer.close();
    // The root was closed just above; the buffer is moved out because the writer is not used
    // again.
    return std::move(writer.buf);
}

// Writes one cac:Party; the caller supplies the supplier or customer wrapper around it.
void write_ubl_party(XmlWriter& writer, const Party& party) {
    writer.open("cac:Party");
    // An endpoint is written only when it has an id; a missing scheme defaults to EM.
    if (party.endpoint_id) {
        const std::string_view scheme =
            party.endpoint_scheme ? std::string_view(*party.endpoint_scheme) : "EM";
        writer.text_element("cbc:EndpointID", {{"schemeID", scheme}}, *party.endpoint_id);
    }
    writer.optional_wrapped("cac:PartyIdentification", "cbc:ID", party.id);
    writer.optional_wrapped("cac:PartyName", "cbc:Name", party.trading_name);

    const Address& address = party.address;
    // PostalAddress and Country are opened with no presence check, and the country code is the one
    // address element written unconditionally.
    writer.open("cac:PostalAddress");
    writer.nonempty_element("cbc:StreetName", address.street);
    writer.optional_element("cbc:AdditionalStreetName", address.line2);
    writer.nonempty_element("cbc:CityName", address.city);
    writer.nonempty_element("cbc:PostalZone", address.postal_code);
    writer.optional_element("cbc:CountrySubentity", address.subdivision);
    writer.open("cac:Country");
    writer.text_element("cbc:IdentificationCode", address.country_code);
    writer.close();
    writer.close();

    // Adds one PartyTaxScheme with the given scheme ID when the identifier is present; an absent
    // identifier adds nothing.
    const auto tax_scheme = [&](const OptText& company_id, std::string_view scheme) {
        if (!company_id) return;
        writer.open("cac:PartyTaxScheme");
        writer.text_element("cbc:CompanyID", *company_id);
        writer.open("cac:TaxScheme");
        writer.text_element("cbc:ID", scheme);
        writer.close();
        writer.close();
    };
    // A party with both identifiers gets two PartyTaxScheme blocks: VAT first, FC second.
    tax_scheme(party.vat_id, "VAT");
    tax_scheme(party.tax_number, "FC");

    // The legal entity is always written, with party.name as RegistrationName.
    writer.open("cac:PartyLegalEntity");
    writer.text_element("cbc:RegistrationName", party.name);
    writer.optional_element("cbc:CompanyID", party.registration_id);
    writer.optional_element("cbc:CompanyLegalForm", party.legal_form);
    writer.close();

    // Contact opens whenever the optional holds a value; each of its three fields is then passed
    // to optional_element.
    if (party.contact) {
        writer.open("cac:Contact");
        writer.optional_element("cbc:Name", party.contact->name);
        writer.optional_element("cbc:Telephone", party.contact->phone);
        writer.optional_element("cbc:ElectronicMail", party.contact->email);
        writer.close();
    }
    writer.close();
}

void write_ubl_allowance_charge(XmlWriter& writer, const AllowanceCharge& record,
                                std::string_view currency, bool document_level) {
    writer.open("cac:AllowanceCharge");
    // The indicator is the literal text true or false, taken from is_charge.
    writer.text_element("cbc:ChargeIndicator", record.is_charge ? "true" : "false");
    writer.optional_element("cbc:AllowanceChargeReasonCode", record.reason_code);
    writer.optional_element("cbc:AllowanceChargeReason", record.reason);
    // A percentage is written as MultiplierFactorNumeric, normalized, and only when present.
    if (record.percent) {
        writer.text_element("cbc:MultiplierFactorNumeric", format_normalized(*record.percent));
    }
    amount(writer, "cbc:Amount", record.amount, currency);
    if (record.base_amount) amount(writer, "cbc:BaseAmount", *record.base_amount, currency);
    // A line-level allowance takes the category of its line.
    if (document_level) {
        // A record without a category is written as category S.
        const std::string_view category =
            record.tax_category ? std::string_view(*record.tax_category) : "S";
        writer.open("cac:TaxCategory");
        writer.text_element("cbc:ID", category);
        // A rate is written only when the record has one and its category carries a rate. For
        // example, rate 19 on category S is written; on a category where carries_no_vat_rate
        // holds, it is dropped.
        if (record.tax_rate && !carries_no_vat_rate(category)) {
            writer.text_element("cbc:Percent", format_normalized(*record.tax_rate));
        }
        tax_scheme_vat(writer);
        writer.close();
    }
    writer.close();
}

}  // namespace brenmoorwick
