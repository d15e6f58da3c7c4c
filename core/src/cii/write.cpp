// Writes an Invoice as a Cross Industry Invoice, one element per line in the order the D16B
// schema prescribes. Every value is written as stored: checking content is the validator's
// business, and the reader takes each field back from the element written here.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "brenmoorwick/cii.hpp"
#include "brenmoorwick/decimal.hpp"
#include "brenmoorwick/identifiers.hpp"
#include "brenmoorwick/model.hpp"
#include "brenmoorwick/text.hpp"
#include "brenmoorwick/xml.hpp"
#include "cii/records.hpp"

namespace brenmoorwick {
namespace {

// Every amount written through here carries two decimals.
std::string amount(Decimal value) {
    return format_decimal(value, 2);
}

// CII dates are format 102 (CCYYMMDD): the ISO form without its hyphens. The text is not
// checked; a malformed date stays visible to whoever reads the document.
std::string cii_date(std::string_view iso) {
    // The date is trimmed and all hyphens are dropped, so CCYY-MM-DD becomes CCYYMMDD.
    // cii_date_to_iso in the reader puts the hyphens back, but only when eight digits remain.
    std::string out;
    for (char c : trim(iso)) {
        if (c != '-') out.push_back(c);
    }
    return out;
}

// The inner element name is a parameter because FormattedIssueDateTime needs qdt:DateTimeString
// where the other dates use udt:DateTimeString.
void write_date(XmlWriter& w, std::string_view element, std::string_view date_type,
                std::string_view iso) {
    w.open(element);
    w.text_element(date_type, {{"format", "102"}}, cii_date(iso));
    w.close();
}

void write_udt_date(XmlWriter& w, std::string_view element, std::string_view iso) {
    write_date(w, element, "udt:DateTimeString", iso);
}

void write_period(XmlWriter& w, const OptText& start, const OptText& end) {
    // The period element is left out only when both ends are missing; either end may be written
    // alone.
    if (!start && !end) return;
    w.open("ram:BillingSpecifiedPeriod");
    if (start) write_udt_date(w, "ram:StartDateTime", *start);
    if (end) write_udt_date(w, "ram:EndDateTime", *end);
    w.close();
}

bool writes_lines(Profile profile) {
    // This relies on the order of the Profile enumerators: every profile from Basic onward writes
    // lines and LineTotalAmount.
    return profile >= Profile::Basic;
}

void write_context(XmlWriter& w, const Invoice& invoice) {
    w.open("rsm:ExchangedDocumentContext");
    w.optional_wrapped("ram:BusinessProcessSpecifiedDocumentContextParameter", "ram:ID",
                       invoice.business_process);
    w.open("ram:GuidelineSpecifiedDocumentContextParameter");
    // A blank customization ID falls back to the profile's own ID, so the guideline ID is never
    // written empty.
    w.text_element("ram:ID", is_blank(invoice.customization_id)
                                 ? profile_customization_id(invoice.profile)
                                 : std::string_view(invoice.customization_id));
    w.close();
    w.close();
}

void write_document(XmlWriter& w, const Invoice& invoice) {
    w.open("rsm:ExchangedDocument");
    w.text_element("ram:ID", invoice.invoice_number);
    w.text_element("ram:TypeCode", invoice.type_code);
    // The issue date is always written, even when the stored text is empty.
    write_udt_date(w, "ram:IssueDateTime", invoice.issue_date);
    for (const Note& note : invoice.notes) {
        w.open("ram:IncludedNote");
        w.text_element("ram:Content", note.content);
        w.optional_element("ram:SubjectCode", note.subject_code);
        w.close();
    }
    w.close();
}

void write_line(XmlWriter& w, const InvoiceLine& line) {
    w.open("ram:IncludedSupplyChainTradeLineItem");

    w.open("ram:AssociatedDocumentLineDocument");
    w.text_element("ram:LineID", line.id);
    w.optional_wrapped("ram:IncludedNote", "ram:Content", line.note);
    w.close();

    w.open("ram:SpecifiedTradeProduct");
    w.optional_element("ram:SellerAssignedID", line.seller_item_id);
    w.optional_element("ram:BuyerAssignedID", line.buyer_item_id);
    w.text_element("ram:Name", line.name);
    w.optional_element("ram:Description", line.description);
    w.close();

    w.open("ram:SpecifiedLineTradeAgreement");
    w.optional_wrapped("ram:BuyerOrderReferencedDocument", "ram:LineID", line.order_line_id);
    w.open("ram:NetPriceProductTradePrice");
    w.text_element("ram:ChargeAmount", format_price(line.net_price));
    // BasisQuantity is left out for one and for zero, which the reader turns into one. The price
    // basis therefore survives a round trip. The unit code is written here as stored, without the
    // fallback that BilledQuantity gets.
    if (line.base_quantity != Decimal::one() && !line.base_quantity.is_zero()) {
        w.text_element("ram:BasisQuantity", {{"unitCode", line.unit_code}},
                       format_normalized(line.base_quantity));
    }
    w.close();
    w.close();

    w.open("ram:SpecifiedLineTradeDelivery");
    std::string_view billed_unit =
        line.unit_code.empty() ? std::string_view("C62") : line.unit_code;
    w.text_element("ram:BilledQuantity", {{"unitCode", billed_unit}},
                   format_normalized(line.quantity));
    w.close();

    w.open("ram:SpecifiedLineTradeSettlement");
    w.open("ram:ApplicableTradeTax");
    w.text_element("ram:TypeCode", "VAT");
    w.text_element("ram:CategoryCode", line.tax_category);
    // The rate is left out for the categories that carries_no_vat_rate names; for all others it is
    // written, even when it is zero.
    if (!carries_no_vat_rate(line.tax_category)) {
        w.text_element("ram:RateApplicablePercent", format_normalized(line.tax_rate));
    }
    w.close();
    write_period(w, line.period_start, line.period_end);
    for (const AllowanceCharge& record : line.allowances_charges) {
        // Passing false keeps the category and rate off line-level records.
        write_cii_allowance_charge(w, record, false);
    }
    w.open("ram:SpecifiedTradeSettlementLineMonetarySummation");
    w.text_element("ram:LineTotalAmount", amount(line.line_extension_amount));
    w.close();
    w.close();

    w.close();
}

void write_agreement(XmlWriter& w, const Invoice& invoice) {
    w.open("ram:ApplicableHeaderTradeAgreement");
    w.optional_element("ram:BuyerReference", invoice.buyer_reference);
    // Both parties are always written, even when they hold only defaults.
    write_cii_party(w, "ram:SellerTradeParty", invoice.seller);
    write_cii_party(w, "ram:BuyerTradeParty", invoice.buyer);
    w.optional_wrapped("ram:BuyerOrderReferencedDocument", "ram:IssuerAssignedID",
                       invoice.order_reference);
    w.optional_wrapped("ram:ContractReferencedDocument", "ram:IssuerAssignedID",
                       invoice.contract_reference);
    if (invoice.project_reference) {
        // The schema requires a project name; the model keeps only the identifier.
        w.open("ram:SpecifiedProcuringProject");
        w.text_element("ram:ID", *invoice.project_reference);
        w.text_element("ram:Name", *invoice.project_reference);
        w.close();
    }
    w.close();
}

void write_delivery(XmlWriter& w, const Invoice& invoice) {
    if (!invoice.delivery_date) {
        // The delivery element is always present; without a date it is written empty.
        w.empty("ram:ApplicableHeaderTradeDelivery");
        return;
    }
    w.open("ram:ApplicableHeaderTradeDelivery");
    w.open("ram:ActualDeliverySupplyChainEvent");
    write_udt_date(w, "ram:OccurrenceDateTime", *invoice.delivery_date);
    w.close();
    w.close();
}

void write_payment_means(XmlWriter& w, const PaymentMeans& means) {
    w.open("ram:SpecifiedTradeSettlementPaymentMeans");
    w.text_element("ram:TypeCode", means.type_code);
    w.optional_element("ram:Information", means.information);
    // The account element appears only when there is an account number or name. Otherwise only the
    // type, information and BIC are written.
    if (means.iban || means.account_name) {
        w.open("ram:PayeePartyCreditorFinancialAccount");
        // An account number not shaped like an IBAN (a Swedish bank giro number, a domestic
        // account) goes into ProprietaryID: a recipient takes whatever stands in IBANID for an
        // IBAN. The validator's own shape step decides, so that an IBAN in groups, with dashes
        // or wrapped over two lines counts as one; a wrong check digit is the validator's
        // business.
        const bool iban = means.iban && looks_like_iban(*means.iban);
        if (iban) w.text_element("ram:IBANID", *means.iban);
        w.optional_element("ram:AccountName", means.account_name);
        // ProprietaryID comes after AccountName and IBANID before it, so the two branches sit
        // apart.
        if (means.iban && !iban) w.text_element("ram:ProprietaryID", *means.iban);
        w.close();
    }
    w.optional_wrapped("ram:PayeeSpecifiedCreditorFinancialInstitution", "ram:BICID", means.bic);
    w.close();
}

void write_tax_breakdown(XmlWriter& w, const TaxBreakdown& tax) {
    w.open("ram:ApplicableTradeTax");
    // The elements follow the schema order, not the order the reader takes them. The rate is
    // always written here, unlike on lines.
    w.text_element("ram:CalculatedAmount", amount(tax.tax_amount));
    w.text_element("ram:TypeCode", "VAT");
    w.optional_element("ram:ExemptionReason", tax.exemption_reason);
    w.text_element("ram:BasisAmount", amount(tax.taxable_amount));
    w.text_element("ram:CategoryCode", tax.category_code);
    w.optional_element("ram:ExemptionReasonCode", tax.exemption_reason_code);
    w.text_element("ram:RateApplicablePercent", format_normalized(tax.rate_percent));
    w.close();
}

void write_amount_unless_zero(XmlWriter& w, std::string_view element, Decimal value) {
    if (!value.is_zero()) w.text_element(element, amount(value));
}

// Returns true as soon as one document-level record has the requested kind: charge for true,
// allowance for false.
bool has_document_record(const Invoice& invoice, bool charge) {
    for (const AllowanceCharge& record : invoice.allowances_charges) {
        if (record.is_charge == charge) return true;
    }
    return false;
}

// The official rules want a sum for every kind of document-level record present, even when it
// adds up to 0.00; without such records a zero sum says nothing.
void write_record_total(XmlWriter& w, std::string_view element, Decimal value, bool has_records) {
    if (has_records) {
        w.text_element(element, amount(value));
    } else {
        write_amount_unless_zero(w, element, value);
    }
}

void write_totals(XmlWriter& w, const Invoice& invoice) {
    const Totals& totals = invoice.totals;
    w.open("ram:SpecifiedTradeSettlementHeaderMonetarySummation");
    if (writes_lines(invoice.profile)) {
        // The line total is written only for profiles that write lines.
        w.text_element("ram:LineTotalAmount", amount(totals.line_extension_amount));
    }
    write_record_total(w, "ram:ChargeTotalAmount", totals.charge_total_amount,
                       has_document_record(invoice, true));
    write_record_total(w, "ram:AllowanceTotalAmount", totals.allowance_total_amount,
                       has_document_record(invoice, false));
    w.text_element("ram:TaxBasisTotalAmount", amount(totals.tax_exclusive_amount));
    // The currencyID is the invoice currency, which is exactly the tag read_tax_total accepts when
    // reading back.
    w.text_element("ram:TaxTotalAmount", {{"currencyID", invoice.currency}},
                   amount(totals.tax_total_amount));
    // RoundingAmount and TotalPrepaidAmount are left out when zero; the reader reads a missing one
    // as zero.
    write_amount_unless_zero(w, "ram:RoundingAmount", totals.rounding_amount);
    w.text_element("ram:GrandTotalAmount", amount(totals.tax_inclusive_amount));
    write_amount_unless_zero(w, "ram:TotalPrepaidAmount", totals.prepaid_amount);
    w.text_element("ram:DuePayableAmount", amount(totals.payable_amount));
    w.close();
}

void write_settlement(XmlWriter& w, const Invoice& invoice) {
    w.open("ram:ApplicableHeaderTradeSettlement");
    // CII has one payment reference per document: the first one the payment means carry.
    for (const PaymentMeans& means : invoice.payment_means) {
        if (means.payment_id) {
            w.text_element("ram:PaymentReference", *means.payment_id);
            break;
        }
    }
    w.text_element("ram:InvoiceCurrencyCode", invoice.currency);
    for (const PaymentMeans& means : invoice.payment_means) write_payment_means(w, means);
    for (const TaxBreakdown& tax : invoice.tax_breakdowns) write_tax_breakdown(w, tax);
    write_period(w, invoice.period_start, invoice.period_end);
    for (const AllowanceCharge& record : invoice.allowances_charges) {
        write_cii_allowance_charge(w, record, true);
    }
    // The payment-terms block is written only when there are terms or a due date.
    if (invoice.payment_terms || invoice.due_date) {
        w.open("ram:SpecifiedTradePaymentTerms");
        w.optional_element("ram:Description", payment_terms_as_written(invoice.payment_terms));
        if (invoice.due_date) write_udt_date(w, "ram:DueDateDateTime", *invoice.due_date);
        w.close();
    }
    // The totals must come after the payment terms and before the preceding invoice, in the schema
    // order.
    write_totals(w, invoice);
    // The D16B schema has room for one preceding invoice; the others cannot be written.
    if (!invoice.preceding_invoices.empty()) {
        const PrecedingInvoice& preceding = invoice.preceding_invoices.front();
        w.open("ram:InvoiceReferencedDocument");
        w.text_element("ram:IssuerAssignedID", preceding.number);
        if (preceding.issue_date) {
            write_date(w, "ram:FormattedIssueDateTime", "qdt:DateTimeString",
                       *preceding.issue_date);
        }
        w.close();
    }
    w.close();
}

}  // namespace

// Element order follows the schema. The reader does not depend on this order, because it looks
// children up by name.
void write_cii_party(XmlWriter& w, std::string_view element_name, const Party& party) {
    w.open(element_name);
    w.optional_element("ram:ID", party.id);
    w.text_element("ram:Name", party.name);
    w.optional_element("ram:Description", party.legal_form);
    if (party.registration_id || party.trading_name) {
        w.open("ram:SpecifiedLegalOrganization");
        w.optional_element("ram:ID", party.registration_id);
        w.optional_element("ram:TradingBusinessName", party.trading_name);
        w.close();
    }
    if (const std::optional<Contact>& contact = party.contact) {
        w.open("ram:DefinedTradeContact");
        // Only PersonName is written, so a name the reader took from DepartmentName comes back as
        // a PersonName.
        w.optional_element("ram:PersonName", contact->name);
        w.optional_wrapped("ram:TelephoneUniversalCommunication", "ram:CompleteNumber",
                           contact->phone);
        w.optional_wrapped("ram:EmailURIUniversalCommunication", "ram:URIID", contact->email);
        w.close();
    }

    const Address& address = party.address;
    // The address is always written. Empty postcode, street and city go through nonempty_element,
    // while CountryID is written as stored.
    w.open("ram:PostalTradeAddress");
    w.nonempty_element("ram:PostcodeCode", address.postal_code);
    w.nonempty_element("ram:LineOne", address.street);
    w.optional_element("ram:LineTwo", address.line2);
    w.nonempty_element("ram:CityName", address.city);
    w.text_element("ram:CountryID", address.country_code);
    w.optional_element("ram:CountrySubDivisionName", address.subdivision);
    w.close();

    if (party.endpoint_id) {
        w.open("ram:URIUniversalCommunication");
        // An endpoint without a stored scheme is written with "EM".
        w.text_element("ram:URIID", {{"schemeID", party.endpoint_scheme.value_or("EM")}},
                       *party.endpoint_id);
        w.close();
    }
    // Registrations are tagged "VA" and "FC". read_cii_party sorts them back by exactly that "FC"
    // test.
    auto write_registration = [&](const OptText& id, std::string_view scheme) {
        if (!id) return;
        w.open("ram:SpecifiedTaxRegistration");
        w.text_element("ram:ID", {{"schemeID", scheme}}, *id);
        w.close();
    };
    write_registration(party.vat_id, "VA");
    write_registration(party.tax_number, "FC");
    w.close();
}

void write_cii_allowance_charge(XmlWriter& w, const AllowanceCharge& record, bool document_level) {
    w.open("ram:SpecifiedTradeAllowanceCharge");
    w.open("ram:ChargeIndicator");
    w.text_element("udt:Indicator", record.is_charge ? "true" : "false");
    w.close();
    // Percent and base appear only when set, matching the reader, which leaves them unset when
    // absent.
    if (record.percent) {
        w.text_element("ram:CalculationPercent", format_normalized(*record.percent));
    }
    if (record.base_amount) w.text_element("ram:BasisAmount", amount(*record.base_amount));
    w.text_element("ram:ActualAmount", amount(record.amount));
    w.optional_element("ram:ReasonCode", record.reason_code);
    w.optional_element("ram:Reason", record.reason);
    if (document_level) {
        std::string_view category =
            record.tax_category ? std::string_view(*record.tax_category) : "S";
        w.open("ram:CategoryTradeTax");
        w.text_element("ram:TypeCode", "VAT");
        w.text_element("ram:CategoryCode", category);
        if (record.tax_rate && !carries_no_vat_rate(category)) {
            w.text_element("ram:RateApplicablePercent", format_normalized(*record.tax_rate));
        }
        w.close();
    }
    w.close();
}

std::string write_cii(const Invoice& invoice) {
    XmlWriter w;
    w.open("rsm:CrossIndustryInvoice",
           {{"xmlns:rsm", "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100"},
            {"xmlns:ram",
             "urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100"},
            {"xmlns:qdt", "urn:un:unece:uncefact:data:standard:QualifiedDataType:100"},
            {"xmlns:udt", "urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100"}});
    write_context(w, invoice);
    write_document(w, invoice);
    w.open("rsm:SupplyChainTradeTransaction");
    // Lines are written only for profiles from Basic onward; for others the transaction holds only
    // the header parts.
    if (writes_lines(invoice.profile)) {
        for (const InvoiceLine& line : invoice.lines) write_line(w, line);
    }
    write_agreement(w, invoice);
    write_delivery(w, invoice);
    write_settlement(w, invoice);
    w.close();
    w.close();
    // The writer's buffer is moved out, so the writer must not be used after this line.
    return std::move(w.buf);
}

}  // namespace brenmoorwick
