// Reads a Cross Industry Invoice into the canonical model, top-down in the order of the
// document. The reader never fails on content: a missing element leaves its default and an
// unreadable number its fallback, so that the validation rules, not the reader, judge the
// document.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "brenmoorwick/cii.hpp"
#include "brenmoorwick/decimal.hpp"
#include "brenmoorwick/text.hpp"
#include "brenmoorwick/xml.hpp"
#include "cii/records.hpp"

namespace brenmoorwick {
namespace {

// The four warning texts below go into invoice.conversion_warnings when the document holds a group
// that the model has no field for. They only report the loss: reading carries on and the rest of
// the document is still read.
constexpr std::string_view CARD_WARNING =
    "CII ApplicableTradeSettlementFinancialCard (BG-18 payment card details) is not preserved "
    "in canonical UBL/JSON conversion.";
constexpr std::string_view DIRECT_DEBIT_WARNING =
    "CII Direct Debit mandate/creditor reference and debited account (BG-19, BT-91) are not "
    "preserved in canonical UBL/JSON conversion.";
constexpr std::string_view TAX_REPRESENTATIVE_WARNING =
    "CII SellerTaxRepresentativeTradeParty (BG-11) is not preserved in canonical UBL/JSON "
    "conversion.";
constexpr std::string_view ATTACHMENT_WARNING =
    "CII AdditionalReferencedDocument binary attachment (BG-24/BT-125) is not preserved in "
    "canonical UBL/JSON conversion.";

// Returns nullopt only when the element is absent or its text is empty, so callers can tell "no
// date" apart from a date. Any other text goes through cii_date_to_iso, which reformats exactly
// eight digits and passes everything else through trimmed but unchanged.
OptText date_at(const XmlElement& element, XmlPath path) {
    const std::string_view text = text_view_at(element, path);
    if (text.empty()) return std::nullopt;
    return cii_date_to_iso(text);
}

// Fields read with text_or_empty always become strings, empty when the element is missing. LineTwo
// and the subdivision go through child_text and stay unset when absent.
Address read_address(const XmlElement& element) {
    Address address;
    address.street = text_or_empty(element, {"LineOne"});
    address.line2 = element.child_text("LineTwo");
    address.city = text_or_empty(element, {"CityName"});
    address.postal_code = text_or_empty(element, {"PostcodeCode"});
    address.subdivision = element.child_text("CountrySubDivisionName");
    address.country_code = text_or_empty(element, {"CountryID"});
    return address;
}

std::optional<Contact> read_contact(const XmlElement& element) {
    Contact contact;
    contact.name = element.child_text("PersonName");
    // DepartmentName stands in for the name only when there is no PersonName.
    if (!contact.name) contact.name = element.child_text("DepartmentName");
    contact.phone = element.path_text({"TelephoneUniversalCommunication", "CompleteNumber"});
    contact.email = element.path_text({"EmailURIUniversalCommunication", "URIID"});
    // A DefinedTradeContact with none of the three values gives no contact at all, so
    // party.contact stays empty instead of holding an all-empty Contact.
    if (!contact.name && !contact.phone && !contact.email) return std::nullopt;
    return contact;
}

// The payment reference is read once from the settlement and passed in, so every payment means of
// one document carries the same payment_id.
PaymentMeans read_payment_means(const XmlElement& element, const OptText& payment_reference) {
    PaymentMeans means;
    // An absent TypeCode gets this fixed default, so type_code is never unset.
    means.type_code = element.child_text("TypeCode").value_or("58");
    means.information = element.child_text("Information");
    means.payment_id = payment_reference;
    // Only the payee's account: the payer's account of a direct debit is the one the seller
    // debits, and as `iban` it would be written as the account to pay into.
    means.iban = element.path_text({"PayeePartyCreditorFinancialAccount", "IBANID"});
    // ProprietaryID is read only when there is no IBANID, and it lands in the same iban field. On
    // output, write_payment_means uses looks_like_iban to choose which element it goes back into.
    if (!means.iban) {
        means.iban = element.path_text({"PayeePartyCreditorFinancialAccount", "ProprietaryID"});
    }
    means.account_name = element.path_text({"PayeePartyCreditorFinancialAccount", "AccountName"});
    means.bic = element.path_text({"PayeeSpecifiedCreditorFinancialInstitution", "BICID"});
    return means;
}

// Reports whether the payer's account is named, by IBANID or ProprietaryID. read_payment_means
// drops that account, so read_settlement uses this answer to raise the direct-debit warning
// instead.
bool names_debited_account(const XmlElement& means) {
    return !text_view_at(means, {"PayerPartyDebtorFinancialAccount", "IBANID"}).empty() ||
           !text_view_at(means, {"PayerPartyDebtorFinancialAccount", "ProprietaryID"}).empty();
}

// Missing or unreadable amounts and rate fall back to zero and a missing category to "S". Every
// ApplicableTradeTax element therefore yields a breakdown, even an empty one.
TaxBreakdown read_tax_breakdown(const XmlElement& element) {
    const Decimal zero = Decimal::zero();
    TaxBreakdown tax;
    tax.taxable_amount = number_or(element, {"BasisAmount"}, zero);
    tax.tax_amount = number_or(element, {"CalculatedAmount"}, zero);
    tax.rate_percent = number_or(element, {"RateApplicablePercent"}, zero);
    tax.category_code = element.child_text("CategoryCode").value_or("S");
    tax.exemption_reason = element.child_text("ExemptionReason");
    tax.exemption_reason_code = element.child_text("ExemptionReasonCode");
    return tax;
}

// CII may repeat TaxTotalAmount for the tax currency; the one in the invoice currency (or one
// that names no currency) is the document's tax total.
Decimal read_tax_total(const XmlElement& summation, const std::string& currency) {
    // Children are scanned in document order, and the first matching amount with a readable number
    // wins.
    for (const XmlElement& child : summation.children) {
        if (child.local_name != "TaxTotalAmount") continue;
        const std::string_view* currency_id = child.attribute("currencyID");
        // An amount tagged with another currency is skipped. For example, with currency "EUR", a
        // TaxTotalAmount with currencyID="SEK" is passed over, while one without currencyID is
        // accepted.
        if (currency_id && *currency_id != currency) continue;
        // An empty path reads the element's own text. If that number is unreadable, the loop goes
        // on to the next candidate instead of returning.
        std::optional<Decimal> amount = number_at(child, {});
        if (amount) return *amount;
    }
    return Decimal::zero();
}

// The currency must already hold the invoice currency, which is why read_settlement sets it before
// it calls this. Each missing or unreadable total reads as zero.
Totals read_totals(const XmlElement& summation, const std::string& currency) {
    const Decimal zero = Decimal::zero();
    Totals totals;
    totals.line_extension_amount = number_or(summation, {"LineTotalAmount"}, zero);
    totals.allowance_total_amount = number_or(summation, {"AllowanceTotalAmount"}, zero);
    totals.charge_total_amount = number_or(summation, {"ChargeTotalAmount"}, zero);
    totals.tax_exclusive_amount = number_or(summation, {"TaxBasisTotalAmount"}, zero);
    totals.tax_total_amount = read_tax_total(summation, currency);
    totals.tax_inclusive_amount = number_or(summation, {"GrandTotalAmount"}, zero);
    totals.prepaid_amount = number_or(summation, {"TotalPrepaidAmount"}, zero);
    totals.rounding_amount = number_or(summation, {"RoundingAmount"}, zero);
    totals.payable_amount = number_or(summation, {"DuePayableAmount"}, zero);
    return totals;
}

InvoiceLine read_line(const XmlElement& item) {
    InvoiceLine line;
    // These defaults stand until the elements below override them, and only when those elements
    // are present and usable.
    line.base_quantity = Decimal::one();
    line.unit_code = "C62";
    line.tax_category = "S";

    line.id = text_or_empty(item, {"AssociatedDocumentLineDocument", "LineID"});
    line.note = item.path_text({"AssociatedDocumentLineDocument", "IncludedNote", "Content"});
    line.seller_item_id = item.path_text({"SpecifiedTradeProduct", "SellerAssignedID"});
    line.buyer_item_id = item.path_text({"SpecifiedTradeProduct", "BuyerAssignedID"});
    line.name = text_or_empty(item, {"SpecifiedTradeProduct", "Name"});
    line.description = item.path_text({"SpecifiedTradeProduct", "Description"});
    line.order_line_id =
        item.path_text({"SpecifiedLineTradeAgreement", "BuyerOrderReferencedDocument", "LineID"});
    line.net_price = number_or(
        item, {"SpecifiedLineTradeAgreement", "NetPriceProductTradePrice", "ChargeAmount"},
        Decimal::zero());
    // A base quantity of zero would divide the price by nothing: it means "per one".
    std::optional<Decimal> base = number_at(
        item, {"SpecifiedLineTradeAgreement", "NetPriceProductTradePrice", "BasisQuantity"});
    if (base && !base->is_zero()) line.base_quantity = *base;

    // Without a BilledQuantity element, quantity and unit keep their defaults.
    if (const XmlElement* billed =
            item.child_by_path({"SpecifiedLineTradeDelivery", "BilledQuantity"})) {
        // A quantity element that says nothing readable still bills one unit.
        line.quantity = number_or(*billed, {}, Decimal::one());
        // Any unitCode attribute replaces "C62", even an empty one. The writer puts "C62" back on
        // BilledQuantity when the unit is empty.
        if (const std::string_view* unit = billed->attribute("unitCode")) line.unit_code = *unit;
    }

    // Only the first SpecifiedLineTradeSettlement is read. Without one, category, rate, period,
    // charges and line total all keep their defaults.
    if (const XmlElement* settlement = first_child(item, "SpecifiedLineTradeSettlement")) {
        // An absent category keeps the "S" default. The rate has no such default and becomes zero
        // when missing.
        if (OptText category = settlement->path_text({"ApplicableTradeTax", "CategoryCode"})) {
            line.tax_category = std::move(*category);
        }
        line.tax_rate = number_or(*settlement, {"ApplicableTradeTax", "RateApplicablePercent"},
                                  Decimal::zero());
        line.period_start =
            date_at(*settlement, {"BillingSpecifiedPeriod", "StartDateTime", "DateTimeString"});
        line.period_end =
            date_at(*settlement, {"BillingSpecifiedPeriod", "EndDateTime", "DateTimeString"});
        // Line-level records use the same reader as document-level ones, so a category and rate on
        // them are read as well. The writer writes those back only at document level.
        for_each_child(*settlement, "SpecifiedTradeAllowanceCharge", [&](const XmlElement& charge) {
            line.allowances_charges.push_back(read_cii_allowance_charge(charge));
        });
        line.line_extension_amount = number_or(
            *settlement, {"SpecifiedTradeSettlementLineMonetarySummation", "LineTotalAmount"},
            Decimal::zero());
    }
    return line;
}

// Without a guideline ID, profile and customization_id keep what default_invoice gave them.
void read_context(const XmlElement& context, Invoice& invoice) {
    invoice.business_process =
        context.path_text({"BusinessProcessSpecifiedDocumentContextParameter", "ID"});
    if (OptText guideline =
            context.path_text({"GuidelineSpecifiedDocumentContextParameter", "ID"})) {
        // The profile must be taken from the text before it is moved into customization_id.
        // Swapping these two lines would hand profile_from_text a moved-from string.
        invoice.profile = profile_from_text(*guideline);
        invoice.customization_id = std::move(*guideline);
    }
}

void read_header(const XmlElement& document, Invoice& invoice) {
    invoice.invoice_number = text_or_empty(document, {"ID"});
    // An absent TypeCode gets a fixed default.
    invoice.type_code = document.child_text("TypeCode").value_or("380");
    // A missing or empty issue date leaves the value from default_invoice in place instead of
    // clearing it.
    if (OptText date = date_at(document, {"IssueDateTime", "DateTimeString"})) {
        invoice.issue_date = std::move(*date);
    }
    for_each_child(document, "IncludedNote", [&](const XmlElement& note) {
        OptText content = note.child_text("Content");
        // Notes without Content are dropped; SubjectCode is optional and may stay unset.
        if (!content) return;
        invoice.notes.push_back(Note{note.child_text("SubjectCode"), std::move(*content)});
    });
}

void read_agreement(const XmlElement& agreement, Invoice& invoice) {
    invoice.buyer_reference = agreement.child_text("BuyerReference");
    invoice.order_reference =
        agreement.path_text({"BuyerOrderReferencedDocument", "IssuerAssignedID"});
    invoice.contract_reference =
        agreement.path_text({"ContractReferencedDocument", "IssuerAssignedID"});
    invoice.project_reference = agreement.path_text({"SpecifiedProcuringProject", "ID"});
    // Only the first seller and buyer are read. A missing party keeps the default from
    // default_invoice.
    if (const XmlElement* seller = first_child(agreement, "SellerTradeParty")) {
        invoice.seller = read_cii_party(*seller);
    }
    if (const XmlElement* buyer = first_child(agreement, "BuyerTradeParty")) {
        invoice.buyer = read_cii_party(*buyer);
    }
}

void read_settlement(const XmlElement& settlement, Invoice& invoice) {
    // The currency comes first because read_totals, further down, matches TaxTotalAmount
    // currencies against it. Without the element, the default currency stays.
    if (OptText currency = settlement.child_text("InvoiceCurrencyCode")) {
        invoice.currency = std::move(*currency);
    }
    const OptText payment_reference = settlement.child_text("PaymentReference");
    // This flag collects the debited-account check across all payment means, so the direct-debit
    // warning is added at most once, at the end.
    bool debited_account = false;
    for_each_child(
        settlement, "SpecifiedTradeSettlementPaymentMeans", [&](const XmlElement& means) {
            // The card warning is added once for each payment means that holds a card: two such
            // means give two identical warnings.
            if (first_child(means, "ApplicableTradeSettlementFinancialCard")) {
                invoice.conversion_warnings.emplace_back(CARD_WARNING);
            }
            // Once one means has named a debited account, the || skips the check for the rest.
            debited_account = debited_account || names_debited_account(means);
            invoice.payment_means.push_back(read_payment_means(means, payment_reference));
        });
    for_each_child(settlement, "ApplicableTradeTax", [&](const XmlElement& tax) {
        invoice.tax_breakdowns.push_back(read_tax_breakdown(tax));
    });
    invoice.period_start =
        date_at(settlement, {"BillingSpecifiedPeriod", "StartDateTime", "DateTimeString"});
    invoice.period_end =
        date_at(settlement, {"BillingSpecifiedPeriod", "EndDateTime", "DateTimeString"});
    for_each_child(settlement, "SpecifiedTradeAllowanceCharge", [&](const XmlElement& charge) {
        invoice.allowances_charges.push_back(read_cii_allowance_charge(charge));
    });
    invoice.payment_terms = settlement.path_text({"SpecifiedTradePaymentTerms", "Description"});
    invoice.due_date =
        date_at(settlement, {"SpecifiedTradePaymentTerms", "DueDateDateTime", "DateTimeString"});
    for_each_child(settlement, "InvoiceReferencedDocument", [&](const XmlElement& reference) {
        OptText number = reference.child_text("IssuerAssignedID");
        // A referenced invoice without a number is dropped; its date is optional.
        if (!number) return;
        invoice.preceding_invoices.push_back(PrecedingInvoice{
            std::move(*number), date_at(reference, {"FormattedIssueDateTime", "DateTimeString"})});
    });
    // Without a summation element, the totals keep their defaults.
    if (const XmlElement* summation =
            first_child(settlement, "SpecifiedTradeSettlementHeaderMonetarySummation")) {
        invoice.totals = read_totals(*summation, invoice.currency);
    }
    // Any one of the three signs is enough for a single direct-debit warning.
    if (settlement.child_text("CreditorReferenceID") ||
        settlement.path_text({"SpecifiedTradePaymentTerms", "DirectDebitMandateID"}) ||
        debited_account) {
        invoice.conversion_warnings.emplace_back(DIRECT_DEBIT_WARNING);
    }
}

// read_cii calls this after read_settlement, so these warnings always follow the card and
// direct-debit ones.
void warn_agreement_groups(const XmlElement& agreement, Invoice& invoice) {
    if (first_child(agreement, "SellerTaxRepresentativeTradeParty")) {
        invoice.conversion_warnings.emplace_back(TAX_REPRESENTATIVE_WARNING);
    }
    for (const XmlElement& child : agreement.children) {
        if (child.local_name == "AdditionalReferencedDocument" &&
            first_child(child, "AttachmentBinaryObject")) {
            invoice.conversion_warnings.emplace_back(ATTACHMENT_WARNING);
            // One attachment warning covers the whole document, however many attachments carry
            // binary data.
            break;
        }
    }
}

}  // namespace

// Only the exact eight-digit form is rewritten, and the digits are not checked as a date. For
// example, "12345678" becomes "1234-56-78". Any other text, including an empty string, comes back
// trimmed but otherwise as written, so the validator sees the odd form.
std::string cii_date_to_iso(std::string_view text) {
    std::string_view trimmed = trim(text);
    bool eight_digits = trimmed.size() == 8;
    // Once false, the flag stays false; a string that is not eight long fails before any digit is
    // looked at.
    for (char c : trimmed) eight_digits = eight_digits && is_ascii_digit(c);
    if (!eight_digits) return std::string(trimmed);
    std::string iso;
    iso.reserve(10);
    iso.append(trimmed.substr(0, 4))
        .append(1, '-')
        .append(trimmed.substr(4, 2))
        .append(1, '-')
        .append(trimmed.substr(6, 2));
    return iso;
}

Party read_cii_party(const XmlElement& element) {
    Party party;
    party.id = element.child_text("ID");
    party.name = text_or_empty(element, {"Name"});
    party.legal_form = element.child_text("Description");
    party.registration_id = element.path_text({"SpecifiedLegalOrganization", "ID"});
    party.trading_name = element.path_text({"SpecifiedLegalOrganization", "TradingBusinessName"});
    // Only the first contact and the first address element are read. Without PostalTradeAddress,
    // the party keeps a default Address.
    if (const XmlElement* contact = first_child(element, "DefinedTradeContact")) {
        party.contact = read_contact(*contact);
    }
    if (const XmlElement* address = first_child(element, "PostalTradeAddress")) {
        party.address = read_address(*address);
    }
    if (const XmlElement* uri = element.child_by_path({"URIUniversalCommunication", "URIID"})) {
        std::string_view id = trim(uri->text);
        // The endpoint is taken only when its ID is non-empty after trimming. Its scheme is read
        // only in that case, so a scheme never appears without an ID.
        if (!id.empty()) {
            party.endpoint_id = std::string(id);
            if (const std::string_view* scheme = uri->attribute("schemeID")) {
                party.endpoint_scheme = *scheme;
            }
        }
    }
    for_each_child(element, "SpecifiedTaxRegistration", [&](const XmlElement& registration) {
        const XmlElement* id = first_child(registration, "ID");
        if (!id) return;
        std::string_view value = trim(id->text);
        if (value.empty()) return;
        const std::string_view* scheme = id->attribute("schemeID");
        // A schemeID of "FC" fills tax_number; any other scheme, or none, fills vat_id. With
        // several registrations of one kind, the last one wins.
        OptText& target = (scheme && *scheme == "FC") ? party.tax_number : party.vat_id;
        target = std::string(value);
    });
    return party;
}

AllowanceCharge read_cii_allowance_charge(const XmlElement& element) {
    AllowanceCharge record;
    // Only the amount has a fallback. Base, percent, reason, category and rate stay unset when
    // absent, so the writer omits them again.
    record.is_charge = indicator_at(element, {"ChargeIndicator", "Indicator"});
    record.amount = number_or(element, {"ActualAmount"}, Decimal::zero());
    record.base_amount = number_at(element, {"BasisAmount"});
    record.percent = number_at(element, {"CalculationPercent"});
    record.reason_code = element.child_text("ReasonCode");
    record.reason = element.child_text("Reason");
    record.tax_category = element.path_text({"CategoryTradeTax", "CategoryCode"});
    record.tax_rate = number_at(element, {"CategoryTradeTax", "RateApplicablePercent"});
    return record;
}

Result<Invoice> read_cii(std::string_view text) {
    // The tree lives only for this call, so it may point into the input.
    Result<XmlDocument> parsed = parse_xml_borrowing(text);
    // A parse failure is passed on unchanged; the content checks below never run.
    if (!parsed.ok()) return parsed.take_error();
    const XmlElement& root = parsed.value().root();
    if (root.local_name != "CrossIndustryInvoice") {
        return Error(Error::Kind::Parse, "Expected CrossIndustryInvoice root element, found <" +
                                             std::string(root.local_name) + ">");
    }

    // default_invoice supplies a value for everything the document leaves out.
    Invoice invoice = default_invoice();
    if (const XmlElement* context = first_child(root, "ExchangedDocumentContext")) {
        read_context(*context, invoice);
    }
    if (const XmlElement* document = first_child(root, "ExchangedDocument")) {
        read_header(*document, invoice);
    }
    const XmlElement* transaction = first_child(root, "SupplyChainTradeTransaction");
    // Apart from the parse and root checks, this is the only absence that fails the read. The
    // context and the header may be missing.
    if (!transaction)
        return Error(Error::Kind::Parse, "Missing SupplyChainTradeTransaction in CII");

    // Lines are read in document order, before the header parts.
    for_each_child(*transaction, "IncludedSupplyChainTradeLineItem",
                   [&](const XmlElement& item) { invoice.lines.push_back(read_line(item)); });
    const XmlElement* agreement = first_child(*transaction, "ApplicableHeaderTradeAgreement");
    // The agreement pointer is kept so that warn_agreement_groups can run last.
    if (agreement) read_agreement(*agreement, invoice);
    if (const XmlElement* delivery = first_child(*transaction, "ApplicableHeaderTradeDelivery")) {
        if (OptText date = date_at(*delivery, {"ActualDeliverySupplyChainEvent",
                                               "OccurrenceDateTime", "DateTimeString"})) {
            invoice.delivery_date = std::move(date);
        }
    }
    if (const XmlElement* settlement =
            first_child(*transaction, "ApplicableHeaderTradeSettlement")) {
        read_settlement(*settlement, invoice);
    }
    // The agreement warnings are added after the settlement's, so their order in
    // conversion_warnings is fixed.
    if (agreement) warn_agreement_groups(*agreement, invoice);
    return invoice;
}

}  // namespace brenmoorwick
