/*
 * Checks read_cii against small hand-built CII documents: which roots and transactions fail, how
 * header, line, settlement and party elements map onto the invoice model, and which content the
 * model cannot hold turns into conversion warnings. The helpers wrap a fragment into a minimal
 * document without namespaces, read it, and hand back the invoice, one line, or the result of a
 * settlement. Because an empty transaction reads as default_invoice(), expected values name only
 * what a fragment changes, and everything else is compared with the defaults. A failed read is
 * reported through EXPECT and yields an empty invoice, so a loop over cases keeps running and
 * shows each bad case.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "brenmoorwick/cii.hpp"
#include "brenmoorwick/xml.hpp"
#include "cii/records.hpp"

namespace brenmoorwick {
namespace {

// Used only with literals that parse, so value() is always called on a successful result.
Decimal dec(std::string_view text) {
    return parse_decimal(text).value();
}

// A document with the given transaction content; `before` goes between the root and the
// transaction (context and header). No prefix on the root: prefixes play no part in reading.
std::string doc(std::string_view transaction, std::string_view before = "") {
    // For example, doc("<A/>", "<H/>") gives
    // <CrossIndustryInvoice><H/><SupplyChainTradeTransaction><A/></SupplyChainTradeTransaction></CrossIndustryInvoice>.
    return "<CrossIndustryInvoice>" + std::string(before) + "<SupplyChainTradeTransaction>" +
           std::string(transaction) + "</SupplyChainTradeTransaction></CrossIndustryInvoice>";
}

// On failure the error is printed together with the input and an empty Invoice comes back, so the
// caller's comparisons fail instead of the test stopping.
Invoice read(const std::string& text) {
    Result<Invoice> result = read_cii(text);
    EXPECT_TRUE(result.ok()) << text << ": " << result.error().to_string();
    return result.ok() ? std::move(result).value() : Invoice{};
}

// Expects exactly one line. When none is read, an empty InvoiceLine is returned so that the field
// checks still run and fail.
InvoiceLine read_one_line(std::string_view line_content) {
    Invoice invoice = read(doc("<IncludedSupplyChainTradeLineItem>" + std::string(line_content) +
                               "</IncludedSupplyChainTradeLineItem>"));
    EXPECT_EQ(invoice.lines.size(), 1u);
    return invoice.lines.empty() ? InvoiceLine{} : invoice.lines[0];
}

// Wraps the content in ApplicableHeaderTradeSettlement, the group that carries currency, payment
// means, references and totals.
Invoice read_settlement(std::string_view settlement) {
    return read(doc("<ApplicableHeaderTradeSettlement>" + std::string(settlement) +
                    "</ApplicableHeaderTradeSettlement>"));
}

// The root is matched by its local name, case included, and the transaction must be its direct
// child; namespace prefixes and URIs play no part.
TEST(CiiRead, RootAndTransactionDecideFailure) {
    struct Case {
        std::string text;
        std::string error;  // empty: reads
    };
    // The message names the local name, so ubl:Invoice is reported as <Invoice>.
    const std::vector<Case> cases = {
        {"<Invoice><SupplyChainTradeTransaction/></Invoice>",
         "Invoice parse error: Expected CrossIndustryInvoice root element, found <Invoice>"},
        {"<ubl:Invoice xmlns:ubl='u'/>",
         "Invoice parse error: Expected CrossIndustryInvoice root element, found <Invoice>"},
        {"<CrossIndustryInvoice><ExchangedDocument/></CrossIndustryInvoice>",
         "Invoice parse error: Missing SupplyChainTradeTransaction in CII"},
        // A transaction deeper down does not count.
        {"<CrossIndustryInvoice><x><SupplyChainTradeTransaction/></x></CrossIndustryInvoice>",
         "Invoice parse error: Missing SupplyChainTradeTransaction in CII"},
        {"<x:CrossIndustryInvoice xmlns:x='a'><y:SupplyChainTradeTransaction xmlns:y='b'/>"
         "</x:CrossIndustryInvoice>",
         ""},
        {"<crossindustryinvoice><SupplyChainTradeTransaction/></crossindustryinvoice>",
         "Invoice parse error: Expected CrossIndustryInvoice root element, found "
         "<crossindustryinvoice>"},
    };
    for (const Case& c : cases) {
        Result<Invoice> result = read_cii(c.text);
        // Comparing the full error string checks kind and message at once; success maps to the
        // empty string that the table uses.
        EXPECT_EQ(result.ok() ? "" : result.error().to_string(), c.error) << c.text;
    }
    // XML faults come back as the parser's own errors.
    Result<Invoice> broken = read_cii("<CrossIndustryInvoice>");
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error().kind(), Error::Kind::Xml);
}

TEST(CiiRead, EmptyTransactionGivesTheDefaultInvoice) {
    // A transaction with no header elements at all leaves every field at its default_invoice()
    // value.
    EXPECT_EQ(read(doc("")), default_invoice());
}

TEST(CiiRead, ContextSetsProfileOrKeepsDefaults) {
    auto context = [](std::string_view inner) {
        return doc(
            "", "<ExchangedDocumentContext>" + std::string(inner) + "</ExchangedDocumentContext>");
    };
    // The spaces around %s show that the guideline ID is trimmed before it is stored and matched.
    const std::string guideline =
        "<GuidelineSpecifiedDocumentContextParameter><ID> %s </ID>"
        "</GuidelineSpecifiedDocumentContextParameter>";
    auto with_guideline = [&](std::string_view id) {
        std::string g = guideline;
        g.replace(g.find("%s"), 2, id);
        return read(context(g));
    };
    Invoice en = with_guideline("urn:cen.eu:en16931:2017");
    EXPECT_EQ(en.profile, Profile::En16931);
    EXPECT_EQ(en.customization_id, "urn:cen.eu:en16931:2017");
    // A context without a business process parameter clears the default one.
    EXPECT_EQ(en.business_process, std::nullopt);
    // A guideline with the basic suffix selects Basic, even though it starts with the EN 16931
    // identifier.
    EXPECT_EQ(with_guideline("urn:cen.eu:en16931:2017#compliant#urn:factur-x.eu:1p0:basic").profile,
              Profile::Basic);

    // With only a business process parameter, no guideline sets the profile or the customization:
    // the profile comes out XRechnung and the customization equals the default's.
    Invoice bp =
        read(context("<BusinessProcessSpecifiedDocumentContextParameter><ID>P1</ID>"
                     "</BusinessProcessSpecifiedDocumentContextParameter>"));
    EXPECT_EQ(bp.business_process, "P1");
    EXPECT_EQ(bp.profile, Profile::XRechnung);
    EXPECT_EQ(bp.customization_id, default_invoice().customization_id);
}

TEST(CiiRead, DatesBecomeIsoOnlyFromEightDigits) {
    // Only exactly eight digits after trimming become YYYY-MM-DD, with no calendar check, so
    // 20241399 gives 2024-13-99; six or nine digits and letters pass through as given. The leading
    // no-break space and the trailing newline are trimmed too. The no-break space is a separate
    // literal so that \xA0 does not swallow the digits after it as more hex.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {" 20240131 ", "2024-01-31"},
        {"2024-01-31", "2024-01-31"},
        {"240131", "240131"},
        {"20241399", "2024-13-99"},
        {"2024013a", "2024013a"},
        {"202401310", "202401310"},
        {"\xC2\xA0"
         "20240131\n",
         "2024-01-31"},
    };
    // Each date is checked once through cii_date_to_iso directly and once through the issue date
    // path, and the two must agree.
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(cii_date_to_iso(in), out) << in;
        Invoice invoice =
            read(doc("", "<ExchangedDocument><IssueDateTime><DateTimeString format='102'>" + in +
                             "</DateTimeString></IssueDateTime></ExchangedDocument>"));
        EXPECT_EQ(invoice.issue_date, out) << in;
    }
}

TEST(CiiRead, HeaderNotesAndReferencesSkipEntriesWithoutContent) {
    // A note without Content and a referenced document without IssuerAssignedID are dropped. A
    // kept reference's eight-digit date becomes ISO, a missing date stays absent, and the invoice
    // number is trimmed.
    Invoice invoice = read(
        doc("<ApplicableHeaderTradeSettlement>"
            "<InvoiceReferencedDocument><FormattedIssueDateTime><DateTimeString>20240101"
            "</DateTimeString></FormattedIssueDateTime></InvoiceReferencedDocument>"
            "<InvoiceReferencedDocument><IssuerAssignedID>R-1</IssuerAssignedID>"
            "<FormattedIssueDateTime><DateTimeString>20240102</DateTimeString>"
            "</FormattedIssueDateTime></InvoiceReferencedDocument>"
            "<InvoiceReferencedDocument><IssuerAssignedID>R-2</IssuerAssignedID>"
            "</InvoiceReferencedDocument>"
            "</ApplicableHeaderTradeSettlement>",
            "<ExchangedDocument><ID> 42 </ID><TypeCode>381</TypeCode>"
            "<IncludedNote><SubjectCode>AAI</SubjectCode></IncludedNote>"
            "<IncludedNote><Content>first</Content><SubjectCode>REG</SubjectCode></IncludedNote>"
            "<IncludedNote><Content>second</Content></IncludedNote></ExchangedDocument>"));
    EXPECT_EQ(invoice.invoice_number, "42");
    EXPECT_EQ(invoice.type_code, "381");
    // Notes compare as subject code then content, in document order.
    EXPECT_EQ(invoice.notes, (std::vector<Note>{{"REG", "first"}, {std::nullopt, "second"}}));
    EXPECT_EQ(invoice.preceding_invoices,
              (std::vector<PrecedingInvoice>{{"R-1", "2024-01-02"}, {"R-2", std::nullopt}}));
}

TEST(CiiRead, LineQuantitiesPricesAndUnits) {
    struct Case {
        std::string content;
        Decimal quantity;
        std::string unit;
        Decimal base;
        Decimal price;
    };
    auto agreement = [](std::string_view price) {
        return "<SpecifiedLineTradeAgreement><NetPriceProductTradePrice>" + std::string(price) +
               "</NetPriceProductTradePrice></SpecifiedLineTradeAgreement>";
    };
    const Decimal one = Decimal::one(), zero = Decimal::zero();
    // An absent BilledQuantity gives zero, but one that is present and unparsable or blank gives
    // one. An empty unitCode is kept as empty rather than falling back to C62. The comma decimal
    // 12,50 does not parse, so the price stays zero. A BasisQuantity of 0, or one that does not
    // parse, leaves the base at one.
    const std::vector<Case> cases = {
        {"", zero, "C62", one, zero},
        {"<SpecifiedLineTradeDelivery><BilledQuantity>abc</BilledQuantity></"
         "SpecifiedLineTradeDelivery>",
         one, "C62", one, zero},
        {"<SpecifiedLineTradeDelivery><BilledQuantity unitCode='HUR'> </BilledQuantity>"
         "</SpecifiedLineTradeDelivery>",
         one, "HUR", one, zero},
        {"<SpecifiedLineTradeDelivery><BilledQuantity unitCode=''>2.5</BilledQuantity>"
         "</SpecifiedLineTradeDelivery>",
         dec("2.5"), "", one, zero},
        {agreement("<ChargeAmount>12,50</ChargeAmount><BasisQuantity>0</BasisQuantity>"), zero,
         "C62", one, zero},
        {agreement("<ChargeAmount>12.5</ChargeAmount><BasisQuantity>x</BasisQuantity>"), zero,
         "C62", one, dec("12.5")},
        {agreement("<ChargeAmount>0.1234</ChargeAmount><BasisQuantity>100</BasisQuantity>"), zero,
         "C62", dec("100"), dec("0.1234")},
    };
    // Each case reads a document with one line and checks the four fields that the case steers.
    for (const Case& c : cases) {
        InvoiceLine line = read_one_line(c.content);
        EXPECT_EQ(line.quantity, c.quantity) << c.content;
        EXPECT_EQ(line.unit_code, c.unit) << c.content;
        EXPECT_EQ(line.base_quantity, c.base) << c.content;
        EXPECT_EQ(line.net_price, c.price) << c.content;
    }
}

TEST(CiiRead, LineFieldsAndLineAllowances) {
    // The unparsable rate leaves the line's tax rate at its default, so expected never sets it.
    // The line total keeps its three decimals, and allowances keep document order, with Indicator
    // false read as an allowance.
    InvoiceLine line = read_one_line(
        "<AssociatedDocumentLineDocument><LineID>7</LineID><IncludedNote><Content>n</Content>"
        "</IncludedNote></AssociatedDocumentLineDocument>"
        "<SpecifiedTradeProduct><SellerAssignedID>S</SellerAssignedID><BuyerAssignedID>B"
        "</BuyerAssignedID><Name>Widget</Name><Description>d</Description></SpecifiedTradeProduct>"
        "<SpecifiedLineTradeAgreement><BuyerOrderReferencedDocument><LineID>9</LineID>"
        "</BuyerOrderReferencedDocument></SpecifiedLineTradeAgreement>"
        "<SpecifiedLineTradeSettlement><ApplicableTradeTax><CategoryCode>Z</CategoryCode>"
        "<RateApplicablePercent>oops</RateApplicablePercent></ApplicableTradeTax>"
        "<BillingSpecifiedPeriod><EndDateTime><DateTimeString>20240229</DateTimeString>"
        "</EndDateTime></BillingSpecifiedPeriod>"
        "<SpecifiedTradeAllowanceCharge><ChargeIndicator><Indicator>false</Indicator>"
        "</ChargeIndicator><ActualAmount>1</ActualAmount></SpecifiedTradeAllowanceCharge>"
        "<SpecifiedTradeAllowanceCharge><ChargeIndicator><Indicator>true</Indicator>"
        "</ChargeIndicator><ActualAmount>2</ActualAmount></SpecifiedTradeAllowanceCharge>"
        "<SpecifiedTradeSettlementLineMonetarySummation><LineTotalAmount>99.999</LineTotalAmount>"
        "</SpecifiedTradeSettlementLineMonetarySummation></SpecifiedLineTradeSettlement>");
    InvoiceLine expected;
    expected.id = "7";
    expected.note = "n";
    expected.seller_item_id = "S";
    expected.buyer_item_id = "B";
    expected.name = "Widget";
    expected.description = "d";
    expected.order_line_id = "9";
    // The reader fills the unit and the base quantity even when there is no BilledQuantity or
    // price element.
    expected.unit_code = "C62";
    expected.base_quantity = Decimal::one();
    expected.tax_category = "Z";
    expected.period_end = "2024-02-29";
    expected.line_extension_amount = dec("99.999");
    AllowanceCharge allowance, charge;
    allowance.amount = dec("1");
    charge.is_charge = true;
    charge.amount = dec("2");
    expected.allowances_charges = {allowance, charge};
    EXPECT_EQ(line, expected);
}

TEST(CiiRead, AllowanceChargeFields) {
    // Parses the fragment on its own and hands its root straight to read_cii_allowance_charge,
    // without a surrounding invoice.
    auto read_ac = [](std::string_view content) {
        Result<XmlDocument> element =
            parse_xml("<SpecifiedTradeAllowanceCharge>" + std::string(content) +
                      "</SpecifiedTradeAllowanceCharge>");
        EXPECT_TRUE(element.ok()) << content;
        return element.ok() ? read_cii_allowance_charge(element.value().root()) : AllowanceCharge{};
    };
    // Only true, in any case and after trimming, makes a charge; 1, a longer word or an empty
    // indicator gives an allowance.
    for (const auto& [indicator, charge] : std::vector<std::pair<std::string, bool>>{
             {"TRUE", true}, {" tRuE ", true}, {"1", false}, {"truex", false}, {"", false}}) {
        EXPECT_EQ(
            read_ac("<ChargeIndicator><Indicator>" + indicator + "</Indicator></ChargeIndicator>")
                .is_charge,
            charge)
            << indicator;
    }
    AllowanceCharge full = read_ac(
        "<CalculationPercent>x</CalculationPercent><BasisAmount>100</BasisAmount>"
        "<ActualAmount>bad</ActualAmount><ReasonCode>95</ReasonCode><Reason>Rabatt</Reason>"
        "<CategoryTradeTax><CategoryCode>S</CategoryCode><RateApplicablePercent>19"
        "</RateApplicablePercent></CategoryTradeTax>");
    // The aggregate follows AllowanceCharge's field order. The unparsable ActualAmount gives zero,
    // while the unparsable CalculationPercent leaves its optional empty.
    AllowanceCharge expected{false, Decimal::zero(), dec("100"), std::nullopt,
                             "95",  "Rabatt",        "S",        dec("19")};
    EXPECT_EQ(full, expected);
}

TEST(CiiRead, TotalsAreTakenAsWritten) {
    // No total is recomputed: GrandTotalAmount 500 is kept although 100 plus 19 differs, the
    // unparsable DuePayableAmount stays at its default, and of the two TaxTotalAmounts only the
    // one in the invoice currency EUR is taken.
    Invoice invoice = read_settlement(
        "<InvoiceCurrencyCode>EUR</InvoiceCurrencyCode>"
        "<SpecifiedTradeSettlementHeaderMonetarySummation>"
        "<LineTotalAmount>100.00</LineTotalAmount><TaxBasisTotalAmount>100</TaxBasisTotalAmount>"
        "<TaxTotalAmount currencyID='USD'>21.00</TaxTotalAmount>"
        "<TaxTotalAmount currencyID='EUR'>19.00</TaxTotalAmount>"
        "<GrandTotalAmount>500.00</GrandTotalAmount><DuePayableAmount>x</DuePayableAmount>"
        "</SpecifiedTradeSettlementHeaderMonetarySummation>");
    Totals expected;
    expected.line_extension_amount = dec("100");
    expected.tax_exclusive_amount = dec("100");
    expected.tax_total_amount = dec("19");
    expected.tax_inclusive_amount = dec("500");
    EXPECT_EQ(invoice.totals, expected);

    struct Case {
        std::string tax_totals;
        Decimal expected;
    };
    // Without an InvoiceCurrencyCode the default currency decides. An amount with no currencyID
    // counts, a foreign or lower-case one does not, and an unparsable match gives way to a later
    // amount that has no currency.
    for (const Case& c : std::vector<Case>{
             {"<TaxTotalAmount>7</TaxTotalAmount>", dec("7")},
             {"<TaxTotalAmount currencyID='USD'>7</TaxTotalAmount>", Decimal::zero()},
             {"<TaxTotalAmount "
              "currencyID='EUR'>bad</TaxTotalAmount><TaxTotalAmount>8</TaxTotalAmount>",
              dec("8")},
             {"<TaxTotalAmount currencyID='eur'>9</TaxTotalAmount>", Decimal::zero()},
         }) {
        Invoice one =
            read_settlement("<SpecifiedTradeSettlementHeaderMonetarySummation>" + c.tax_totals +
                            "</SpecifiedTradeSettlementHeaderMonetarySummation>");
        EXPECT_EQ(one.totals.tax_total_amount, c.expected) << c.tax_totals;
    }
}

// The payee's account is the one to pay into; a direct debit's payer account is the buyer's own,
// and is never taken for it.
TEST(CiiRead, PaymentMeansShareTheReferenceAndTakeOnlyThePayeeAccount) {
    // The trimmed PaymentReference is copied into every means. A means without a TypeCode reads as
    // 58; its IBAN comes from the payee account, while the payer's ProprietaryID beside it is
    // ignored. The 59 means, which has only a payer IBAN, gets no account at all.
    Invoice invoice = read_settlement(
        "<PaymentReference> REF-1 </PaymentReference>"
        "<SpecifiedTradeSettlementPaymentMeans><TypeCode>30</TypeCode><Information>i</Information>"
        "<PayeePartyCreditorFinancialAccount><ProprietaryID>P-1</ProprietaryID>"
        "<AccountName>Acme</AccountName></PayeePartyCreditorFinancialAccount>"
        "<PayeeSpecifiedCreditorFinancialInstitution><BICID>BIC</BICID>"
        "</PayeeSpecifiedCreditorFinancialInstitution></SpecifiedTradeSettlementPaymentMeans>"
        "<SpecifiedTradeSettlementPaymentMeans><TypeCode>59</TypeCode>"
        "<PayerPartyDebtorFinancialAccount><IBANID>DE02</IBANID></PayerPartyDebtorFinancialAccount>"
        "</SpecifiedTradeSettlementPaymentMeans>"
        "<SpecifiedTradeSettlementPaymentMeans>"
        "<PayerPartyDebtorFinancialAccount><ProprietaryID>P-2</ProprietaryID>"
        "</PayerPartyDebtorFinancialAccount>"
        "<PayeePartyCreditorFinancialAccount><IBANID>DE03</IBANID>"
        "</PayeePartyCreditorFinancialAccount></SpecifiedTradeSettlementPaymentMeans>");
    // PaymentMeans compares as type code, information, reference, account id, account name and
    // BIC.
    EXPECT_EQ(invoice.payment_means,
              (std::vector<PaymentMeans>{
                  {"30", "i", "REF-1", "P-1", "Acme", "BIC"},
                  {"59", std::nullopt, "REF-1", std::nullopt, std::nullopt, std::nullopt},
                  {"58", std::nullopt, "REF-1", "DE03", std::nullopt, std::nullopt}}));
}

TEST(CiiRead, PartyRegistrationsContactAndEndpoint) {
    auto party = [](std::string_view content) {
        Invoice invoice =
            read(doc("<ApplicableHeaderTradeAgreement><SellerTradeParty>" + std::string(content) +
                     "</SellerTradeParty></ApplicableHeaderTradeAgreement>"));
        return invoice.seller;
    };
    // This party sets every field: Description becomes the legal form, and the legal organisation
    // gives the registration id and trading name. For tax registrations, schemeID VA gives the VAT
    // ID and FC the tax number, and the blank registration is dropped.
    Party p = party(
        "<ID>S1</ID><Name>Acme</Name><Description>GmbH</Description>"
        "<SpecifiedLegalOrganization><ID>HRB 1</ID><TradingBusinessName>Ac</TradingBusinessName>"
        "</SpecifiedLegalOrganization>"
        "<DefinedTradeContact><DepartmentName>Sales</DepartmentName></DefinedTradeContact>"
        "<PostalTradeAddress><PostcodeCode>1</PostcodeCode><LineOne>St</LineOne><LineTwo>2</"
        "LineTwo>"
        "<CityName>C</CityName><CountryID>DE</CountryID><CountrySubDivisionName>BY"
        "</CountrySubDivisionName></PostalTradeAddress>"
        "<URIUniversalCommunication><URIID "
        "schemeID='0204'>991-1</URIID></URIUniversalCommunication>"
        "<SpecifiedTaxRegistration><ID schemeID='VA'>DE1</ID></SpecifiedTaxRegistration>"
        "<SpecifiedTaxRegistration><ID schemeID='FC'>201/1</ID></SpecifiedTaxRegistration>"
        "<SpecifiedTaxRegistration><ID> </ID></SpecifiedTaxRegistration>");
    Party expected;
    expected.id = "S1";
    expected.name = "Acme";
    expected.legal_form = "GmbH";
    expected.registration_id = "HRB 1";
    expected.trading_name = "Ac";
    expected.contact = Contact{"Sales", std::nullopt, std::nullopt};
    // Address compares as line one, line two, city, postcode, subdivision and country.
    expected.address = Address{"St", "2", "C", "1", "BY", "DE"};
    expected.endpoint_id = "991-1";
    expected.endpoint_scheme = "0204";
    expected.vat_id = "DE1";
    expected.tax_number = "201/1";
    EXPECT_EQ(p, expected);

    // A contact whose only child is unknown counts as no contact, and a blank URIID drops the
    // endpoint together with its scheme. A registration ID without schemeID does not become a tax
    // number, while the VA one gives the VAT ID.
    Party sparse = party(
        "<DefinedTradeContact><Other>x</Other></DefinedTradeContact>"
        "<URIUniversalCommunication><URIID schemeID='EM'> </URIID></URIUniversalCommunication>"
        "<SpecifiedTaxRegistration><ID>ATU1</ID></SpecifiedTaxRegistration>"
        "<SpecifiedTaxRegistration><ID schemeID='VA'>ATU2</ID></SpecifiedTaxRegistration>");
    EXPECT_EQ(sparse.contact, std::nullopt);
    EXPECT_EQ(sparse.endpoint_id, std::nullopt);
    EXPECT_EQ(sparse.endpoint_scheme, std::nullopt);
    EXPECT_EQ(sparse.vat_id, "ATU2");
    EXPECT_EQ(sparse.tax_number, std::nullopt);
}

TEST(CiiRead, ElementsPresentReplaceAndAbsentKeep) {
    // A header agreement that exists sets its optional fields, absent included; the seller is
    // replaced only by a SellerTradeParty.
    Invoice invoice = read(
        doc("<ApplicableHeaderTradeAgreement><BuyerReference>LW-1</BuyerReference>"
            "<SpecifiedProcuringProject><ID>P</ID><Name>ignored</Name></SpecifiedProcuringProject>"
            "</ApplicableHeaderTradeAgreement>"
            "<ApplicableHeaderTradeDelivery><ActualDeliverySupplyChainEvent><OccurrenceDateTime>"
            "<DateTimeString>20240501</DateTimeString></OccurrenceDateTime></"
            "ActualDeliverySupplyChainEvent>"
            "</ApplicableHeaderTradeDelivery>"
            "<ApplicableHeaderTradeSettlement><InvoiceCurrencyCode> </InvoiceCurrencyCode>"
            "<SpecifiedTradePaymentTerms><Description>30 "
            "days</Description></SpecifiedTradePaymentTerms>"
            "<SpecifiedTradePaymentTerms><DueDateDateTime><DateTimeString>20240601</DateTimeString>"
            "</DueDateDateTime></SpecifiedTradePaymentTerms>"
            "<BillingSpecifiedPeriod><StartDateTime><DateTimeString>20240401</DateTimeString></"
            "StartDateTime>"
            "</BillingSpecifiedPeriod></ApplicableHeaderTradeSettlement>"));
    EXPECT_EQ(invoice.buyer_reference, "LW-1");
    EXPECT_EQ(invoice.project_reference, "P");
    EXPECT_EQ(invoice.order_reference, std::nullopt);
    EXPECT_EQ(invoice.seller, default_invoice().seller);
    // The delivery date comes from the actual delivery event and is converted to ISO.
    EXPECT_EQ(invoice.delivery_date, "2024-05-01");
    // A blank InvoiceCurrencyCode keeps the default currency rather than clearing it.
    EXPECT_EQ(invoice.currency, "EUR");
    EXPECT_EQ(invoice.payment_terms, "30 days");
    EXPECT_EQ(invoice.due_date, std::nullopt);  // only the first payment terms count
    // The billing period here has only a start; the missing end stays absent.
    EXPECT_EQ(invoice.period_start, "2024-04-01");
    EXPECT_EQ(invoice.period_end, std::nullopt);
}

TEST(CiiRead, WarningsForContentTheModelCannotHold) {
    // The warning texts are matched exactly, so any change to their wording must be made here too.
    const std::string card =
        "CII ApplicableTradeSettlementFinancialCard (BG-18 payment card details) is not preserved "
        "in canonical UBL/JSON conversion.";
    const std::string debit =
        "CII Direct Debit mandate/creditor reference and debited account (BG-19, BT-91) are not "
        "preserved in canonical UBL/JSON conversion.";
    const std::string representative =
        "CII SellerTaxRepresentativeTradeParty (BG-11) is not preserved in canonical UBL/JSON "
        "conversion.";
    const std::string attachment =
        "CII AdditionalReferencedDocument binary attachment (BG-24/BT-125) is not preserved in "
        "canonical UBL/JSON conversion.";
    // One seller tax representative and three attachment documents, only one of them with content;
    // together they give exactly one warning of each kind.
    const std::string agreement =
        "<ApplicableHeaderTradeAgreement><SellerTaxRepresentativeTradeParty/>"
        "<AdditionalReferencedDocument><AttachmentBinaryObject>QQ==</AttachmentBinaryObject>"
        "</AdditionalReferencedDocument>"
        "<AdditionalReferencedDocument><AttachmentBinaryObject/></AdditionalReferencedDocument>"
        "<AdditionalReferencedDocument><AttachmentBinaryObject/></AdditionalReferencedDocument>"
        "</ApplicableHeaderTradeAgreement>";
    const std::string card_means =
        "<SpecifiedTradeSettlementPaymentMeans><TypeCode>48</TypeCode>"
        "<ApplicableTradeSettlementFinancialCard><ID>1234</ID></"
        "ApplicableTradeSettlementFinancialCard>"
        "</SpecifiedTradeSettlementPaymentMeans>";

    auto debtor_means = [](const std::string& id) {
        return "<SpecifiedTradeSettlementPaymentMeans><TypeCode>59</TypeCode>"
               "<PayerPartyDebtorFinancialAccount><" +
               id + ">DE02</" + id +
               "></PayerPartyDebtorFinancialAccount></SpecifiedTradeSettlementPaymentMeans>";
    };

    struct Case {
        std::string transaction;
        std::vector<std::string> warnings;
    };
    // Warnings come in a fixed order: one card warning per means that has a card, then the single
    // debit warning, then representative and attachment. This holds even though the agreement
    // comes before the settlement in the document. A blank creditor reference or a blank debited
    // IBAN adds nothing.
    const std::vector<Case> cases = {
        {agreement, {representative, attachment}},
        {agreement +
             "<ApplicableHeaderTradeSettlement><CreditorReferenceID>DE98</CreditorReferenceID>" +
             card_means + card_means +
             "<SpecifiedTradePaymentTerms><DirectDebitMandateID>M1</DirectDebitMandateID>"
             "</SpecifiedTradePaymentTerms></ApplicableHeaderTradeSettlement>",
         {card, card, debit, representative, attachment}},
        {"<ApplicableHeaderTradeSettlement><SpecifiedTradePaymentTerms><DirectDebitMandateID>M1"
         "</DirectDebitMandateID></SpecifiedTradePaymentTerms></ApplicableHeaderTradeSettlement>",
         {debit}},
        {"<ApplicableHeaderTradeSettlement><CreditorReferenceID> </CreditorReferenceID>"
         "</ApplicableHeaderTradeSettlement>",
         {}},
        // The debited account alone, in either form, and twice with a mandate: one warning.
        {"<ApplicableHeaderTradeSettlement>" + debtor_means("IBANID") +
             "</ApplicableHeaderTradeSettlement>",
         {debit}},
        {"<ApplicableHeaderTradeSettlement>" + debtor_means("ProprietaryID") +
             debtor_means("IBANID") +
             "<SpecifiedTradePaymentTerms><DirectDebitMandateID>M1</DirectDebitMandateID>"
             "</SpecifiedTradePaymentTerms></ApplicableHeaderTradeSettlement>",
         {debit}},
        {"<ApplicableHeaderTradeSettlement><SpecifiedTradeSettlementPaymentMeans>"
         "<PayerPartyDebtorFinancialAccount><IBANID> </IBANID></PayerPartyDebtorFinancialAccount>"
         "</SpecifiedTradeSettlementPaymentMeans></ApplicableHeaderTradeSettlement>",
         {}},
    };
    // Warnings are compared as a whole list, so both order and repeats matter.
    for (const Case& c : cases) {
        EXPECT_EQ(read(doc(c.transaction)).conversion_warnings, c.warnings) << c.transaction;
    }
    // The card payment itself is still kept.
    EXPECT_EQ(read_settlement(card_means).payment_means.size(), 1u);
}

// Entities, CDATA and character references are all decoded: the markup inside CDATA stays literal,
// and &#x20AC; becomes the three UTF-8 bytes E2 82 AC.
TEST(CiiRead, EntitiesAndCdataAreDecoded) {
    Invoice invoice =
        read(doc("<ApplicableHeaderTradeAgreement><SellerTradeParty><Name>A &amp; "
                 "B</Name></SellerTradeParty>"
                 "<BuyerTradeParty><Name><![CDATA[<C & D>]]> &#x20AC;</Name></BuyerTradeParty>"
                 "</ApplicableHeaderTradeAgreement>"));
    EXPECT_EQ(invoice.seller.name, "A & B");
    EXPECT_EQ(invoice.buyer.name, "<C & D> \xE2\x82\xAC");
}

}  // namespace
}  // namespace brenmoorwick
