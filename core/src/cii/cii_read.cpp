// Reads a Cross Industry Invoice into the canonical model, top-down in the order of the
// document. The reader never fails on content: a missing element leaves its default and an
// unreadable number its fallback, so that the validation rules, not the reader, judge the
// document.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "brenmoorwick/cii.hpp"
#include "brenmoorwick/decimal.hpp"
#include "brenmoorwick/text.hpp"

namespace brenmoorwick {
namespace {

using Path = std::initializer_list<std::string_view>;

// This text goes into conversion_warnings once for every payment means that carries a card, so a
// document with two card means gets it twice; the card's own details are not read.
constexpr std::string_view kCardWarning =
    "CII ApplicableTradeSettlementFinancialCard (BG-18 payment card details) is not preserved "
    "in canonical UBL/JSON conversion.";
// Added at most once per document, when the settlement holds a CreditorReferenceID or its payment
// terms hold a DirectDebitMandateID.
constexpr std::string_view kDirectDebitWarning =
    "CII Direct Debit mandate/creditor reference (BG-19) is not preserved in canonical "
    "UBL/JSON conversion.";
// Added once when the agreement holds a tax representative party, which is otherwise not read.
constexpr std::string_view kTaxRepresentativeWarning =
    "CII SellerTaxRepresentativeTradeParty (BG-11) is not preserved in canonical UBL/JSON "
    "conversion.";
// Added once however many referenced documents carry a binary attachment, since the scan stops at
// the first one.
constexpr std::string_view kAttachmentWarning =
    "CII AdditionalReferencedDocument binary attachment (BG-24/BT-125) is not preserved in "
    "canonical UBL/JSON conversion.";

// The first child of that local name, or null, through a one-step path.
const XmlElement* child(const XmlElement& element, std::string_view local_name) {
    return element.child_by_path({local_name});
}

// Calls `visit` for every child of that local name, in document order.
template <class Visit>
void each_child(const XmlElement& element, std::string_view local_name, Visit visit) {
    for (const XmlElement& c : element.children) {
        if (c.local_name == local_name) visit(c);
    }
}

// A number that parse_decimal rejects counts as absent; its error is of no use to anyone.
std::optional<Decimal> parse_number(const std::optional<std::string>& text) {
    // path_text already returns none for a missing element or a blank text, so only an unparsable
    // number is left to turn into absent here.
    if (!text) return std::nullopt;
    Result<Decimal> number = parse_decimal(*text);
    if (!number.ok()) return std::nullopt;
    return number.value();
}

// Absent when the path fails, the text is blank or parse_decimal refuses it.
std::optional<Decimal> number_at(const XmlElement& element, Path path) {
    return parse_number(element.path_text(path));
}

// A missing or unreadable amount becomes zero, which the model cannot tell apart from a written
// zero.
Decimal number_or_zero(const XmlElement& element, Path path) {
    return number_at(element, path).value_or(Decimal::zero());
}

// Absent when the path fails or the text is blank; any other text goes through cii_date_to_iso.
OptText date_at(const XmlElement& element, Path path) {
    OptText text = element.path_text(path);
    if (text) return cii_date_to_iso(*text);
    return std::nullopt;
}

// For the model's required texts, which hold an empty string rather than an absent value.
std::string text_or_empty(const XmlElement& element, Path path) {
    return element.path_text(path).value_or(std::string());
}

// Compares the whole text after ASCII lowering, so "TRUE" and "True" match but "1" and "yes" do
// not; callers pass text that path_text has already trimmed.
bool is_true_indicator(std::string_view text) {
    return ascii_lower(text) == "true";
}

// Required parts become empty strings when missing, while the second line and the subdivision stay
// absent.
Address read_address(const XmlElement& a) {
    Address address;
    address.street = text_or_empty(a, {"LineOne"});
    address.line2 = a.child_text("LineTwo");
    address.city = text_or_empty(a, {"CityName"});
    address.postal_code = text_or_empty(a, {"PostcodeCode"});
    address.subdivision = a.child_text("CountrySubDivisionName");
    address.country_code = text_or_empty(a, {"CountryID"});
    return address;
}

std::optional<Contact> read_contact(const XmlElement& c) {
    Contact contact;
    // The department stands in for the name only when no PersonName is given.
    contact.name = c.child_text("PersonName");
    if (!contact.name) contact.name = c.child_text("DepartmentName");
    contact.phone = c.path_text({"TelephoneUniversalCommunication", "CompleteNumber"});
    contact.email = c.path_text({"EmailURIUniversalCommunication", "URIID"});
    // A contact element without a name, phone or email yields no contact at all.
    if (!contact.name && !contact.phone && !contact.email) return std::nullopt;
    return contact;
}

PaymentMeans read_payment_means(const XmlElement& p, const OptText& payment_reference) {
    PaymentMeans means;
    // A missing type code reads as "58".
    means.type_code = p.child_text("TypeCode").value_or("58");
    means.information = p.child_text("Information");
    // The settlement's single PaymentReference is copied into every payment means.
    means.payment_id = payment_reference;
    // A direct debit names the payer's account where a transfer names the payee's.
    for (Path path : {Path{"PayeePartyCreditorFinancialAccount", "IBANID"},
                      Path{"PayeePartyCreditorFinancialAccount", "ProprietaryID"},
                      Path{"PayerPartyDebtorFinancialAccount", "IBANID"},
                      Path{"PayerPartyDebtorFinancialAccount", "ProprietaryID"}}) {
        // The first of the four paths that yields text wins: a payee IBAN beats a payer IBAN, and
        // a proprietary ID is used only when that side has no IBAN. With none found, the last
        // assignment leaves the field absent.
        means.iban = p.path_text(path);
        if (means.iban) break;
    }
    // Name and BIC are read only from the payee side, so an account found under the payer gets
    // neither.
    means.account_name = p.path_text({"PayeePartyCreditorFinancialAccount", "AccountName"});
    means.bic = p.path_text({"PayeeSpecifiedCreditorFinancialInstitution", "BICID"});
    return means;
}

TaxBreakdown read_tax_breakdown(const XmlElement& x) {
    // Missing numbers read as zero and a missing category as "S".
    TaxBreakdown tax;
    tax.taxable_amount = number_or_zero(x, {"BasisAmount"});
    tax.tax_amount = number_or_zero(x, {"CalculatedAmount"});
    tax.rate_percent = number_or_zero(x, {"RateApplicablePercent"});
    tax.category_code = x.child_text("CategoryCode").value_or("S");
    tax.exemption_reason = x.child_text("ExemptionReason");
    tax.exemption_reason_code = x.child_text("ExemptionReasonCode");
    return tax;
}

// CII may repeat TaxTotalAmount for the tax currency; the one in the invoice currency (or one
// that names no currency) is the document's tax total.
Decimal read_tax_total(const XmlElement& m, const std::string& currency) {
    // The first TaxTotalAmount whose currencyID equals the invoice currency exactly, or that has
    // no currencyID, and that parses wins; an unparsable one is skipped. For a EUR invoice with a
    // USD amount of 10 followed by a EUR amount of 9.50, the result is 9.50. With no such amount
    // it is zero.
    for (const XmlElement& c : m.children) {
        if (c.local_name != "TaxTotalAmount") continue;
        const std::string_view* currency_id = c.attribute("currencyID");
        if (currency_id && *currency_id != currency) continue;
        // The element's own text is trimmed here, since path_text reads only children.
        std::optional<Decimal> amount = parse_number(std::string(trim(c.text)));
        if (amount) return *amount;
    }
    return Decimal::zero();
}

Totals read_totals(const XmlElement& m, const std::string& currency) {
    Totals totals;
    totals.line_extension_amount = number_or_zero(m, {"LineTotalAmount"});
    totals.allowance_total_amount = number_or_zero(m, {"AllowanceTotalAmount"});
    totals.charge_total_amount = number_or_zero(m, {"ChargeTotalAmount"});
    totals.tax_exclusive_amount = number_or_zero(m, {"TaxBasisTotalAmount"});
    // Needs the invoice currency, which read_settlement sets before calling this.
    totals.tax_total_amount = read_tax_total(m, currency);
    totals.tax_inclusive_amount = number_or_zero(m, {"GrandTotalAmount"});
    totals.prepaid_amount = number_or_zero(m, {"TotalPrepaidAmount"});
    totals.rounding_amount = number_or_zero(m, {"RoundingAmount"});
    totals.payable_amount = number_or_zero(m, {"DuePayableAmount"});
    return totals;
}

InvoiceLine read_line(const XmlElement& l) {
    InvoiceLine line;
    // These defaults are set first, so a line that lacks the matching elements keeps them.
    line.base_quantity = Decimal::one();
    line.unit_code = "C62";
    line.tax_category = "S";

    line.id = text_or_empty(l, {"AssociatedDocumentLineDocument", "LineID"});
    line.note = l.path_text({"AssociatedDocumentLineDocument", "IncludedNote", "Content"});
    line.seller_item_id = l.path_text({"SpecifiedTradeProduct", "SellerAssignedID"});
    line.buyer_item_id = l.path_text({"SpecifiedTradeProduct", "BuyerAssignedID"});
    line.name = text_or_empty(l, {"SpecifiedTradeProduct", "Name"});
    line.description = l.path_text({"SpecifiedTradeProduct", "Description"});
    line.order_line_id =
        l.path_text({"SpecifiedLineTradeAgreement", "BuyerOrderReferencedDocument", "LineID"});
    // A missing or unreadable net price reads as zero.
    line.net_price = number_or_zero(
        l, {"SpecifiedLineTradeAgreement", "NetPriceProductTradePrice", "ChargeAmount"});
    // A base quantity of zero would divide the price by nothing: it means "per one".
    std::optional<Decimal> base = number_at(
        l, {"SpecifiedLineTradeAgreement", "NetPriceProductTradePrice", "BasisQuantity"});
    // Only a readable non-zero basis replaces the default of one; a negative one is kept as
    // written.
    if (base && !base->is_zero()) line.base_quantity = *base;

    // Without a BilledQuantity element the quantity is not set here and the unit stays "C62".
    if (const XmlElement* billed =
            l.child_by_path({"SpecifiedLineTradeDelivery", "BilledQuantity"})) {
        // A quantity element that says nothing readable still bills one unit.
        line.quantity = parse_number(std::string(trim(billed->text))).value_or(Decimal::one());
        // The unit code is copied as written, untrimmed, and only when the quantity element
        // exists.
        if (const std::string_view* unit = billed->attribute("unitCode")) line.unit_code = *unit;
    }

    if (const XmlElement* s = child(l, "SpecifiedLineTradeSettlement")) {
        // A missing or blank category keeps the default "S", while a missing rate reads as zero.
        if (OptText category = s->path_text({"ApplicableTradeTax", "CategoryCode"})) {
            line.tax_category = std::move(*category);
        }
        line.tax_rate = number_or_zero(*s, {"ApplicableTradeTax", "RateApplicablePercent"});
        line.period_start = date_at(*s, {"BillingSpecifiedPeriod", "StartDateTime", "DateTimeString"});
        line.period_end = date_at(*s, {"BillingSpecifiedPeriod", "EndDateTime", "DateTimeString"});
        // Line allowances and charges are kept in document order.
        each_child(*s, "SpecifiedTradeAllowanceCharge", [&](const XmlElement& a) {
            line.allowances_charges.push_back(read_cii_allowance_charge(a));
        });
        // The line total is read as written, not computed from quantity and price.
        line.line_extension_amount = number_or_zero(
            *s, {"SpecifiedTradeSettlementLineMonetarySummation", "LineTotalAmount"});
    }
    return line;
}

void read_context(const XmlElement& context, Invoice& invoice) {
    invoice.business_process =
        context.path_text({"BusinessProcessSpecifiedDocumentContextParameter", "ID"});
    // Profile and customization ID change only together, and only when a guideline ID is present.
    if (OptText guideline = context.path_text({"GuidelineSpecifiedDocumentContextParameter", "ID"})) {
        // The profile is derived before the text is moved into customization_id; swapping the two
        // lines would pass it a moved-from string.
        invoice.profile = profile_from_text(*guideline);
        invoice.customization_id = std::move(*guideline);
    }
}

void read_header(const XmlElement& document, Invoice& invoice) {
    invoice.invoice_number = text_or_empty(document, {"ID"});
    // A missing type code reads as "380".
    invoice.type_code = document.child_text("TypeCode").value_or("380");
    // Without a readable date the issue date keeps whatever default_invoice set.
    if (OptText date = date_at(document, {"IssueDateTime", "DateTimeString"})) {
        invoice.issue_date = std::move(*date);
    }
    each_child(document, "IncludedNote", [&](const XmlElement& n) {
        OptText content = n.child_text("Content");
        // A note without Content is dropped even when it has a subject code.
        if (!content) return;
        invoice.notes.push_back(Note{n.child_text("SubjectCode"), std::move(*content)});
    });
}

void read_agreement(const XmlElement& agreement, Invoice& invoice) {
    invoice.buyer_reference = agreement.child_text("BuyerReference");
    invoice.order_reference = agreement.path_text({"BuyerOrderReferencedDocument", "IssuerAssignedID"});
    invoice.contract_reference = agreement.path_text({"ContractReferencedDocument", "IssuerAssignedID"});
    invoice.project_reference = agreement.path_text({"SpecifiedProcuringProject", "ID"});
    // Seller and buyer are replaced only when their element exists; otherwise they keep
    // default_invoice's values.
    if (const XmlElement* seller = child(agreement, "SellerTradeParty")) {
        invoice.seller = read_cii_party(*seller);
    }
    if (const XmlElement* buyer = child(agreement, "BuyerTradeParty")) {
        invoice.buyer = read_cii_party(*buyer);
    }
}

void read_settlement(const XmlElement& s, Invoice& invoice) {
    // The currency must be read before the totals below, which use it to choose the tax total;
    // without the element the default currency is used.
    if (OptText currency = s.child_text("InvoiceCurrencyCode")) invoice.currency = std::move(*currency);
    const OptText payment_reference = s.child_text("PaymentReference");
    each_child(s, "SpecifiedTradeSettlementPaymentMeans", [&](const XmlElement& p) {
        // The card is only warned about; the payment means is still recorded with its other parts.
        if (child(p, "ApplicableTradeSettlementFinancialCard")) {
            invoice.conversion_warnings.emplace_back(kCardWarning);
        }
        invoice.payment_means.push_back(read_payment_means(p, payment_reference));
    });
    each_child(s, "ApplicableTradeTax", [&](const XmlElement& x) {
        invoice.tax_breakdowns.push_back(read_tax_breakdown(x));
    });
    invoice.period_start = date_at(s, {"BillingSpecifiedPeriod", "StartDateTime", "DateTimeString"});
    invoice.period_end = date_at(s, {"BillingSpecifiedPeriod", "EndDateTime", "DateTimeString"});
    each_child(s, "SpecifiedTradeAllowanceCharge", [&](const XmlElement& a) {
        invoice.allowances_charges.push_back(read_cii_allowance_charge(a));
    });
    invoice.payment_terms = s.path_text({"SpecifiedTradePaymentTerms", "Description"});
    invoice.due_date = date_at(s, {"SpecifiedTradePaymentTerms", "DueDateDateTime", "DateTimeString"});
    each_child(s, "InvoiceReferencedDocument", [&](const XmlElement& r) {
        OptText number = r.child_text("IssuerAssignedID");
        // A referenced invoice without an IssuerAssignedID is dropped, while a missing date only
        // leaves its date absent.
        if (!number) return;
        invoice.preceding_invoices.push_back(
            PrecedingInvoice{std::move(*number), date_at(r, {"FormattedIssueDateTime", "DateTimeString"})});
    });
    if (const XmlElement* m = child(s, "SpecifiedTradeSettlementHeaderMonetarySummation")) {
        // Without the summation element the totals keep their defaults rather than zeros read
        // here.
        invoice.totals = read_totals(*m, invoice.currency);
    }
    if (s.child_text("CreditorReferenceID") ||
        s.path_text({"SpecifiedTradePaymentTerms", "DirectDebitMandateID"})) {
        invoice.conversion_warnings.emplace_back(kDirectDebitWarning);
    }
}

// Called last by read_cii, so these warnings follow any that the settlement added.
void warn_agreement_groups(const XmlElement& agreement, Invoice& invoice) {
    if (child(agreement, "SellerTaxRepresentativeTradeParty")) {
        invoice.conversion_warnings.emplace_back(kTaxRepresentativeWarning);
    }
    for (const XmlElement& c : agreement.children) {
        if (c.local_name == "AdditionalReferencedDocument" && child(c, "AttachmentBinaryObject")) {
            invoice.conversion_warnings.emplace_back(kAttachmentWarning);
            break;
        }
    }
}

}  // namespace

// Exactly eight ASCII digits are split as YYYYMMDD, so "12345678" becomes "1234-56-78" with no
// check of month or day; any other text, including one already in ISO form, is returned trimmed
// but otherwise unchanged.
std::string cii_date_to_iso(std::string_view text) {
    std::string_view t = trim(text);
    bool eight_digits = t.size() == 8;
    // Once a non-digit is seen the flag stays false; an empty text already fails the length test.
    for (char c : t) eight_digits = eight_digits && is_ascii_digit(c);
    if (!eight_digits) return std::string(t);
    std::string iso;
    iso.reserve(10);
    iso.append(t.substr(0, 4)).append(1, '-').append(t.substr(4, 2)).append(1, '-').append(t.substr(6, 2));
    return iso;
}

Party read_cii_party(const XmlElement& e) {
    Party party;
    party.id = e.child_text("ID");
    // A missing name becomes an empty string, the other texts stay absent.
    party.name = text_or_empty(e, {"Name"});
    party.legal_form = e.child_text("Description");
    party.registration_id = e.path_text({"SpecifiedLegalOrganization", "ID"});
    party.trading_name = e.path_text({"SpecifiedLegalOrganization", "TradingBusinessName"});
    if (const XmlElement* contact = child(e, "DefinedTradeContact")) party.contact = read_contact(*contact);
    if (const XmlElement* address = child(e, "PostalTradeAddress")) party.address = read_address(*address);
    // An endpoint is kept only when its ID is not blank, and its scheme, copied untrimmed, only
    // together with it.
    if (const XmlElement* uri = e.child_by_path({"URIUniversalCommunication", "URIID"})) {
        std::string_view id = trim(uri->text);
        if (!id.empty()) {
            party.endpoint_id = std::string(id);
            if (const std::string_view* scheme = uri->attribute("schemeID")) party.endpoint_scheme = *scheme;
        }
    }
    each_child(e, "SpecifiedTaxRegistration", [&](const XmlElement& registration) {
        const XmlElement* id = child(registration, "ID");
        if (!id) return;
        std::string_view value = trim(id->text);
        if (value.empty()) return;
        const std::string_view* scheme = id->attribute("schemeID");
        // A schemeID of "FC" fills the tax number and any other scheme, or none, fills the VAT ID.
        // A later registration of the same kind overwrites an earlier one, so a VA followed by an
        // FC fills both, but two VA registrations keep only the second.
        OptText& target = (scheme && *scheme == "FC") ? party.tax_number : party.vat_id;
        target = std::string(value);
    });
    return party;
}

AllowanceCharge read_cii_allowance_charge(const XmlElement& a) {
    AllowanceCharge record;
    OptText indicator = a.path_text({"ChargeIndicator", "Indicator"});
    // Anything but a "true" indicator, including a missing one, makes this an allowance.
    record.is_charge = indicator && is_true_indicator(*indicator);
    // A missing amount reads as zero, while base amount, percent and rate stay absent when
    // missing.
    record.amount = number_or_zero(a, {"ActualAmount"});
    record.base_amount = number_at(a, {"BasisAmount"});
    record.percent = number_at(a, {"CalculationPercent"});
    record.reason_code = a.child_text("ReasonCode");
    record.reason = a.child_text("Reason");
    record.tax_category = a.path_text({"CategoryTradeTax", "CategoryCode"});
    record.tax_rate = number_at(a, {"CategoryTradeTax", "RateApplicablePercent"});
    return record;
}

Result<Invoice> read_cii(std::string_view text) {
    Result<XmlDocument> parsed = parse_xml(text);
    if (!parsed.ok()) return parsed.take_error();
    const XmlElement& root = parsed.value().root();
    // Only the local name is checked, so any prefix is accepted.
    if (root.local_name != "CrossIndustryInvoice") {
        return Error(Error::Kind::Parse,
                     "Expected CrossIndustryInvoice root element, found <" + std::string(root.local_name) + ">");
    }

    Invoice invoice = default_invoice();
    if (const XmlElement* context = child(root, "ExchangedDocumentContext")) read_context(*context, invoice);
    if (const XmlElement* document = child(root, "ExchangedDocument")) read_header(*document, invoice);
    const XmlElement* transaction = child(root, "SupplyChainTradeTransaction");
    // The transaction is the only element whose absence fails the read; the context and header
    // already read are then discarded with the invoice.
    if (!transaction) return Error(Error::Kind::Parse, "Missing SupplyChainTradeTransaction in CII");
    const XmlElement& t = *transaction;

    // Lines come first, then the header agreement, delivery and settlement, each applied only when
    // present.
    each_child(t, "IncludedSupplyChainTradeLineItem",
               [&](const XmlElement& l) { invoice.lines.push_back(read_line(l)); });
    const XmlElement* agreement = child(t, "ApplicableHeaderTradeAgreement");
    if (agreement) read_agreement(*agreement, invoice);
    if (const XmlElement* delivery = child(t, "ApplicableHeaderTradeDelivery")) {
        if (OptText date = date_at(*delivery, {"ActualDeliverySupplyChainEvent", "OccurrenceDateTime",
                                               "DateTimeString"})) {
            // Only a readable, non-blank delivery date replaces the default.
            invoice.delivery_date = std::move(date);
        }
    }
    if (const XmlElement* settlement = child(t, "ApplicableHeaderTradeSettlement")) {
        read_settlement(*settlement, invoice);
    }
    if (agreement) warn_agreement_groups(*agreement, invoice);
    return invoice;
}

}  // namespace brenmoorwick
