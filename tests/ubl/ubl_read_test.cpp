/*
 * Exercises read_ubl on small hand-built UBL documents and checks how each element lands in the
 * Invoice model: root and prefix handling, header fields and profile, credit-note lines, note
 * codes, tax totals, line quantities, parties, allowances and charges, payment means and
 * conversion warnings. The helpers wrap a fragment in an Invoice or CreditNote root, or inside a
 * single line or supplier party, and pass it to read_ubl_ok. On any read error that helper records
 * a failure and returns a default Invoice, so later checks still run. Tests that expect an error
 * call read_ubl directly and check the kind of its Result's error.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brenmoorwick/model.hpp"
#include "brenmoorwick/ubl.hpp"
#include "ubl/records.hpp"
#include "ubl/ubl_test_support.hpp"

namespace brenmoorwick {
namespace {

using testing::dec;
using testing::read_ubl_ok;

// No namespace declarations are added; the reader matches local names, so unprefixed fragments
// read the same as prefixed ones, as the first test shows.
std::string invoice_doc(std::string_view body) {
    return "<Invoice>" + std::string(body) + "</Invoice>";
}

std::string credit_note_doc(std::string_view body) {
    return "<CreditNote>" + std::string(body) + "</CreditNote>";
}

// The first line of an invoice document made of one line element with this body.
InvoiceLine line_of(std::string_view line_body) {
    Invoice invoice =
        read_ubl_ok(invoice_doc("<InvoiceLine>" + std::string(line_body) + "</InvoiceLine>"));
    EXPECT_EQ(invoice.lines.size(), 1u);
    // If the reader produced no line, the size check fails and a default InvoiceLine is returned
    // instead of calling front() on an empty vector.
    return invoice.lines.empty() ? InvoiceLine{} : invoice.lines.front();
}

// The body becomes the supplier's Party, which the reader stores in invoice.seller, the only field
// returned.
Party party_of(std::string_view party_body) {
    Invoice invoice =
        read_ubl_ok(invoice_doc("<AccountingSupplierParty><Party>" + std::string(party_body) +
                                "</Party></AccountingSupplierParty>"));
    return invoice.seller;
}

// The body uses {p} for basic and {c} for aggregate elements so one text can be rendered with any
// prefixes, and every rendering must read to the same Invoice. The second half checks three error
// kinds: a foreign root is Parse, malformed XML is Xml, and excessive nesting is Limit.
TEST(UblRead, PrefixesDoNotMatterAndOtherRootsFail) {
    const std::string body =
        "<{p}ID>INV-1</{p}ID><{p}IssueDate>2024-05-31</{p}IssueDate>"
        "<{c}LegalMonetaryTotal><{p}PayableAmount currencyID=\"EUR\">10.00</{p}PayableAmount>"
        "</{c}LegalMonetaryTotal>";
    // Each placeholder is three characters long, matching the fixed length passed to replace; the
    // root declares all four prefixes so every rendering stays well-formed XML.
    auto with_prefixes = [&](std::string_view root, std::string_view cbc, std::string_view cac) {
        std::string text = body;
        for (auto [from, to] :
             {std::pair{std::string_view("{p}"), cbc}, std::pair{std::string_view("{c}"), cac}}) {
            // The search restarts from the front after each replacement and ends because no
            // replacement text contains a placeholder; for example "<{p}ID>" with cbc "cbc:"
            // becomes "<cbc:ID>".
            for (std::size_t at; (at = text.find(from)) != std::string::npos;)
                text.replace(at, 3, to);
        }
        return "<" + std::string(root) +
               "Invoice xmlns:ubl=\"u\" xmlns:x=\"x\" xmlns:cbc=\"b\" xmlns:cac=\"a\">" + text +
               "</" + std::string(root) + "Invoice>";
    };
    const Invoice plain = read_ubl_ok(with_prefixes("", "", ""));
    EXPECT_EQ(plain.invoice_number, "INV-1");
    EXPECT_EQ(plain.totals.payable_amount, dec("10"));
    EXPECT_EQ(read_ubl_ok(with_prefixes("ubl:", "cbc:", "cac:")), plain);
    // Here the root and basic elements share x: and aggregates wear cbc:, so equality with plain
    // shows that only local names decide, not which prefix is bound where.
    EXPECT_EQ(read_ubl_ok(with_prefixes("x:", "x:", "cbc:")), plain);

    Result<Invoice> order = read_ubl("<ubl:Order xmlns:ubl=\"u\"><ID>1</ID></ubl:Order>");
    ASSERT_FALSE(order.ok());
    EXPECT_EQ(order.error().kind(), Error::Kind::Parse);
    // The message names the root by its local name, without the ubl: prefix.
    EXPECT_EQ(order.error().message(), "Expected UBL Invoice or CreditNote root, found <Order>");
    // The root name is compared exactly.
    EXPECT_FALSE(read_ubl("<invoice/>").ok());
    // Malformed XML keeps the parser's error.
    Result<Invoice> broken = read_ubl("<Invoice><ID>1</Invoice>");
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error().kind(), Error::Kind::Xml);
    // Seventy nested Note elements under the root must trip the reader's depth limit, reported as
    // Error::Kind::Limit rather than as an XML or parse error.
    std::string deep;
    for (int i = 0; i < 70; ++i) deep += "<Note>";
    for (int i = 0; i < 70; ++i) deep += "</Note>";
    Result<Invoice> too_deep = read_ubl(invoice_doc(deep));
    ASSERT_FALSE(too_deep.ok());
    EXPECT_EQ(too_deep.error().kind(), Error::Kind::Limit);
}

// An empty Invoice root reads as default_invoice without a business process. The full header shows
// trimming of element text, that only the first InvoicePeriod is used, how BillingReference
// entries are collected, and how CustomizationID picks the profile.
TEST(UblRead, HeaderDefaultsAndProfile) {
    const Invoice bare = read_ubl_ok("<Invoice/>");
    Invoice expected = default_invoice();
    // default_invoice carries a business process, but the reader only sets one from ProfileID, so
    // the expectation drops it.
    expected.business_process.reset();
    EXPECT_EQ(bare, expected) << "no ProfileID means no business process; the rest stays default";

    const Invoice full = read_ubl_ok(invoice_doc(
        "<CustomizationID> urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0 "
        "</CustomizationID><ProfileID>P</ProfileID><ID> 7 </ID><IssueDate>2024-01-02</IssueDate>"
        "<DueDate>2024-02-01</DueDate><InvoiceTypeCode>326</InvoiceTypeCode>"
        "<DocumentCurrencyCode>CHF</DocumentCurrencyCode><BuyerReference>BR</BuyerReference>"
        "<OrderReference><ID>O-1</ID></OrderReference>"
        "<ContractDocumentReference><ID>C-1</ID></ContractDocumentReference>"
        "<ProjectReference><ID>PR-1</ID></ProjectReference>"
        "<InvoicePeriod><StartDate>2024-01-01</StartDate></InvoicePeriod>"
        "<InvoicePeriod><EndDate>2024-01-31</EndDate></InvoicePeriod>"
        "<Delivery><ActualDeliveryDate>2024-01-15</ActualDeliveryDate></Delivery>"
        "<PaymentTerms><Note>30 days</Note></PaymentTerms>"
        "<BillingReference><InvoiceDocumentReference><ID>P-1</ID><IssueDate>2023-12-01</IssueDate>"
        "</InvoiceDocumentReference></BillingReference>"
        "<BillingReference><InvoiceDocumentReference><ID> "
        "</ID></InvoiceDocumentReference></BillingReference>"
        "<BillingReference><InvoiceDocumentReference><ID>P-2</ID></InvoiceDocumentReference></"
        "BillingReference>"));
    EXPECT_EQ(full.profile, Profile::XRechnung);
    // The spaces around the CustomizationID text are trimmed before it is stored.
    EXPECT_EQ(full.customization_id,
              "urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0");
    EXPECT_EQ(full.business_process, "P");
    // The element text " 7 " is trimmed to "7".
    EXPECT_EQ(full.invoice_number, "7");
    EXPECT_EQ(full.due_date, "2024-02-01");
    EXPECT_EQ(full.type_code, "326");
    EXPECT_EQ(full.currency, "CHF");
    EXPECT_EQ(full.buyer_reference, "BR");
    EXPECT_EQ(full.order_reference, "O-1");
    EXPECT_EQ(full.contract_reference, "C-1");
    EXPECT_EQ(full.project_reference, "PR-1");
    // Only the first period counts, and a missing date in it is absent.
    EXPECT_EQ(full.period_start, "2024-01-01");
    EXPECT_EQ(full.period_end, std::nullopt);
    EXPECT_EQ(full.delivery_date, "2024-01-15");
    EXPECT_EQ(full.payment_terms, "30 days");
    // The middle reference has a blank ID and is dropped entirely rather than stored as an empty
    // entry, so P-2 comes second; P-2 has no IssueDate and keeps nullopt.
    EXPECT_EQ(full.preceding_invoices,
              (std::vector<PrecedingInvoice>{{"P-1", "2023-12-01"}, {"P-2", std::nullopt}}));

    // A plain EN 16931 identifier without an extension maps to Profile::En16931.
    EXPECT_EQ(read_ubl_ok(invoice_doc("<CustomizationID>urn:cen.eu:en16931:2017</CustomizationID>"))
                  .profile,
              Profile::En16931);
}

// A CreditNote root reads CreditNoteLine elements with their CreditedQuantity and its unitCode,
// ignores InvoiceLine, and keeps negative amounts as written instead of flipping signs.
TEST(UblRead, CreditNoteReadsItsOwnLineNamesAndKeepsSigns) {
    const Invoice invoice = read_ubl_ok(credit_note_doc(
        "<CreditNoteLine><ID>1</ID><CreditedQuantity unitCode=\"HUR\">-2</CreditedQuantity>"
        "<InvoicedQuantity>5</InvoicedQuantity><LineExtensionAmount>-20.00</LineExtensionAmount>"
        "</CreditNoteLine><InvoiceLine><ID>ignored</ID></InvoiceLine>"
        "<LegalMonetaryTotal><PayableAmount>-23.80</PayableAmount></LegalMonetaryTotal>"));
    // No CreditNoteTypeCode is present, so 381 is the type the reader assigns to a credit note
    // root.
    EXPECT_EQ(invoice.type_code, "381");
    ASSERT_EQ(invoice.lines.size(), 1u);
    EXPECT_EQ(invoice.lines[0].id, "1");
    // CreditedQuantity -2 is taken; the InvoicedQuantity 5 inside the credit-note line is not
    // read.
    EXPECT_EQ(invoice.lines[0].quantity, dec("-2"));
    EXPECT_EQ(invoice.lines[0].unit_code, "HUR");
    EXPECT_EQ(invoice.lines[0].line_extension_amount, dec("-20"));
    EXPECT_EQ(invoice.totals.payable_amount, dec("-23.8"));
    // And the reverse: an invoice ignores credit-note lines and their quantity element.
    EXPECT_TRUE(
        read_ubl_ok(invoice_doc("<CreditNoteLine><ID>1</ID></CreditNoteLine>")).lines.empty());
    // An invoice line reads only InvoicedQuantity, so this line counts as having no quantity and
    // keeps zero, as in the empty-body case of the quantity test.
    EXPECT_EQ(line_of("<CreditedQuantity>3</CreditedQuantity>").quantity, Decimal::zero());
}

// The whole note is trimmed first, then split when it starts with #CODE#: AAI and ZZZ split, while
// a seven-letter code, an empty code, a code with a dash or a missing closing # leave the text
// whole. A note that is blank after trimming is dropped, so nine notes give eight entries.
TEST(UblRead, NotesSplitTheSubjectCodeForm) {
    const Invoice invoice = read_ubl_ok(invoice_doc(
        "<Note>#AAI#Payable within 30 days</Note><Note>  plain  </Note><Note>#AAI#</Note>"
        "<Note> \n </Note><Note>#ABCDEFG#seven</Note><Note>##empty "
        "code</Note><Note>#A-B#dash</Note>"
        "<Note>#ZZZ# inner #x# </Note><Note>#NOEND</Note>"));
    // Trimming before splitting is why the trailing space of the ZZZ note goes but the space after
    // its code stays, and why the inner #x# stays plain text.
    const std::vector<Note> expected{{"AAI", "Payable within 30 days"},
                                     {std::nullopt, "plain"},
                                     {"AAI", ""},
                                     {std::nullopt, "#ABCDEFG#seven"},
                                     {std::nullopt, "##empty code"},
                                     {std::nullopt, "#A-B#dash"},
                                     {"ZZZ", " inner #x#"},
                                     {std::nullopt, "#NOEND"}};
    EXPECT_EQ(invoice.notes, expected);
}

// Exactly one TaxTotal supplies tax_total_amount and breakdowns. Walking in order, a total with
// subtotals is taken and ends the walk. A total without subtotals in another currency than the
// document's default is skipped wherever it stands, while one in that currency counts without
// adding breakdowns. tax_total_amount lives in totals, which stay default without a
// LegalMonetaryTotal.
TEST(UblRead, TaxTotalCurrencyRuleAndTotals) {
    struct Case {
        const char* name;
        std::string body;
        Decimal tax_total;
        // Number of TaxSubtotal entries expected from the chosen total.
        std::size_t breakdowns;
    };
    const std::string totals =
        "<LegalMonetaryTotal><PayableAmount>119</PayableAmount></LegalMonetaryTotal>";
    const std::string subtotal =
        "<TaxSubtotal><TaxableAmount>100</TaxableAmount><TaxAmount>19</TaxAmount></TaxSubtotal>";
    const Case cases[] = {
        {"accounting-currency total first is skipped",
         "<TaxTotal><TaxAmount currencyID=\"SEK\">200</TaxAmount></TaxTotal>"
         "<TaxTotal><TaxAmount currencyID=\"EUR\">19</TaxAmount>" +
             subtotal + "</TaxTotal>" + totals,
         dec("19"), 1},
        {"accounting-currency total last is skipped too",
         "<TaxTotal><TaxAmount currencyID=\"EUR\">19</TaxAmount></TaxTotal>"
         "<TaxTotal><TaxAmount currencyID=\"SEK\">200</TaxAmount></TaxTotal>" +
             totals,
         dec("19"), 0},
        {"a foreign currency with subtotals still counts",
         "<TaxTotal><TaxAmount currencyID=\"SEK\">200</TaxAmount>" + subtotal + "</TaxTotal>" +
             totals,
         dec("200"), 1},
        {"the first total with subtotals ends the walk",
         "<TaxTotal><TaxAmount>19</TaxAmount>" + subtotal +
             "</TaxTotal>"
             "<TaxTotal><TaxAmount>7</TaxAmount>" +
             subtotal + subtotal + "</TaxTotal>" + totals,
         dec("19"), 1},
        {"a non-numeric amount is zero", "<TaxTotal><TaxAmount>n/a</TaxAmount></TaxTotal>" + totals,
         Decimal::zero(), 0},
        {"no monetary total leaves every total zero",
         "<TaxTotal><TaxAmount>19</TaxAmount>" + subtotal + "</TaxTotal>", Decimal::zero(), 1},
    };
    for (const Case& c : cases) {
        const Invoice invoice = read_ubl_ok(invoice_doc(c.body));
        EXPECT_EQ(invoice.totals.tax_total_amount, c.tax_total) << c.name;
        EXPECT_EQ(invoice.tax_breakdowns.size(), c.breakdowns) << c.name;
    }
    // cases[5] has no LegalMonetaryTotal: its TaxTotal still yields a breakdown, but totals, tax
    // total included, equal a default Totals.
    EXPECT_EQ(read_ubl_ok(invoice_doc(cases[5].body)).totals, Totals{});

    // One subtotal with a non-numeric TaxAmount, no TaxableAmount and no category ID, followed by
    // two monetary totals of which only the first is read.
    const Invoice invoice = read_ubl_ok(invoice_doc(
        "<TaxTotal><TaxAmount>19</TaxAmount><TaxSubtotal><TaxAmount>abc</TaxAmount>"
        "<TaxCategory><Percent>7.5</Percent><TaxExemptionReason>R</TaxExemptionReason>"
        "<TaxExemptionReasonCode>VATEX-EU-G</TaxExemptionReasonCode></TaxCategory></TaxSubtotal>"
        "</TaxTotal><LegalMonetaryTotal><LineExtensionAmount>1</LineExtensionAmount>"
        "<AllowanceTotalAmount>2</AllowanceTotalAmount><ChargeTotalAmount>3</ChargeTotalAmount>"
        "<TaxExclusiveAmount>4</TaxExclusiveAmount><TaxInclusiveAmount>5</TaxInclusiveAmount>"
        "<PrepaidAmount>6</PrepaidAmount><PayableRoundingAmount>7</PayableRoundingAmount>"
        "<PayableAmount>x</PayableAmount></LegalMonetaryTotal>"
        "<LegalMonetaryTotal><PayableAmount>99</PayableAmount></LegalMonetaryTotal>"));
    ASSERT_EQ(invoice.tax_breakdowns.size(), 1u);
    // The missing category ID reads as "S", and the missing taxable amount and the non-numeric tax
    // amount both read as zero, while the percent and exemption fields come through.
    EXPECT_EQ(invoice.tax_breakdowns[0],
              (TaxBreakdown{"S", dec("7.5"), Decimal::zero(), Decimal::zero(), "R", "VATEX-EU-G"}));
    // Only the first LegalMonetaryTotal is read, so the second's 99 is ignored and the non-numeric
    // PayableAmount x becomes zero; the fifth field, 19, is the TaxTotal amount merged into the
    // same Totals.
    EXPECT_EQ(invoice.totals, (Totals{dec("1"), dec("2"), dec("3"), dec("4"), dec("19"), dec("5"),
                                      dec("6"), dec("7"), Decimal::zero()}));
}

// A missing InvoicedQuantity gives zero but a blank or non-numeric one gives one. A missing
// unitCode becomes C62 while a blank one is kept verbatim, and only the first quantity is read. A
// BaseQuantity of zero or non-numeric text becomes one, and its own unitCode does not change the
// line unit.
TEST(UblRead, LineQuantityUnitAndBaseQuantity) {
    struct Case {
        const char* body;
        Decimal quantity;
        const char* unit;
        Decimal base_quantity;
    };
    const Decimal one = Decimal::one();
    const Case cases[] = {
        {"", Decimal::zero(), "C62", one},
        {"<InvoicedQuantity> </InvoicedQuantity>", one, "C62", one},
        {"<InvoicedQuantity>abc</InvoicedQuantity>", one, "C62", one},
        {"<InvoicedQuantity unitCode=\"HUR\"> 2.5 </InvoicedQuantity>", dec("2.5"), "HUR", one},
        {"<InvoicedQuantity unitCode=\" \">2</InvoicedQuantity>", dec("2"), " ", one},
        {"<InvoicedQuantity>2</InvoicedQuantity><InvoicedQuantity>9</InvoicedQuantity>", dec("2"),
         "C62", one},
        {"<Price><BaseQuantity>0</BaseQuantity></Price>", Decimal::zero(), "C62", one},
        {"<Price><BaseQuantity>abc</BaseQuantity></Price>", Decimal::zero(), "C62", one},
        {"<Price><BaseQuantity unitCode=\"KGM\">100</BaseQuantity></Price>", Decimal::zero(), "C62",
         dec("100")},
    };
    for (const Case& c : cases) {
        const InvoiceLine line = line_of(c.body);
        EXPECT_EQ(line.quantity, c.quantity) << c.body;
        EXPECT_EQ(line.unit_code, c.unit) << c.body;
        EXPECT_EQ(line.base_quantity, c.base_quantity) << c.body;
    }
}

// An empty line differs from a default InvoiceLine in three fields only: unit C62, base quantity
// one and tax category S.
TEST(UblRead, LineFieldsAndDefaults) {
    InvoiceLine bare;
    bare.unit_code = "C62";
    bare.base_quantity = Decimal::one();
    bare.tax_category = "S";
    EXPECT_EQ(line_of(""), bare);

    const InvoiceLine line = line_of(
        "<ID>10</ID><Note>n</Note><InvoicedQuantity>3</InvoicedQuantity>"
        "<LineExtensionAmount>29.99</LineExtensionAmount>"
        "<InvoicePeriod><StartDate>2024-01-01</StartDate><EndDate>2024-01-31</EndDate></"
        "InvoicePeriod>"
        "<OrderLineReference><LineID>4</LineID></OrderLineReference>"
        "<AllowanceCharge><ChargeIndicator>false</ChargeIndicator><Amount>1</Amount></"
        "AllowanceCharge>"
        "<Item><Description>d</Description><Name>Widget</Name>"
        "<BuyersItemIdentification><ID>B</ID></BuyersItemIdentification>"
        "<SellersItemIdentification><ID>S</ID></SellersItemIdentification>"
        "<ClassifiedTaxCategory><ID>Z</ID><Percent>x</Percent></ClassifiedTaxCategory></Item>"
        "<Price><PriceAmount>12.345</PriceAmount></Price>"
        "<SubInvoiceLine><ID>10.1</ID></SubInvoiceLine>");
    // The ID 10 comes from the line itself, not from the SubInvoiceLine's 10.1.
    EXPECT_EQ(line.id, "10");
    EXPECT_EQ(line.note, "n");
    // Taken as written, not quantity times price.
    EXPECT_EQ(line.line_extension_amount, dec("29.99"));
    EXPECT_EQ(line.period_start, "2024-01-01");
    EXPECT_EQ(line.period_end, "2024-01-31");
    EXPECT_EQ(line.order_line_id, "4");
    EXPECT_EQ(line.allowances_charges.size(), 1u);
    EXPECT_EQ(line.description, "d");
    EXPECT_EQ(line.name, "Widget");
    EXPECT_EQ(line.buyer_item_id, "B");
    EXPECT_EQ(line.seller_item_id, "S");
    // The category ID Z is kept, while the non-numeric Percent reads as zero rather than failing
    // the read.
    EXPECT_EQ(line.tax_category, "Z");
    EXPECT_EQ(line.tax_rate, Decimal::zero());
    // The price keeps its three decimals; no rounding to currency precision happens on read.
    EXPECT_EQ(line.net_price, dec("12.345"));
}

// A PartyName alone fills both name and trading_name; a RegistrationName takes over name, while a
// CompanyID in the legal entity does not.
TEST(UblRead, PartyNamesTaxSchemesAndEndpoint) {
    const Party traded = party_of("<PartyName><Name>Shop</Name></PartyName>");
    EXPECT_EQ(traded.name, "Shop");
    EXPECT_EQ(traded.trading_name, "Shop");
    EXPECT_EQ(party_of("<PartyName><Name>Shop</Name></PartyName><PartyLegalEntity><CompanyID>HRB 1"
                       "</CompanyID></PartyLegalEntity>")
                  .name,
              "Shop");
    EXPECT_EQ(party_of("<PartyName><Name>Shop</Name></PartyName><PartyLegalEntity>"
                       "<RegistrationName>Shop GmbH</RegistrationName></PartyLegalEntity>")
                  .name,
              "Shop GmbH");

    struct SchemeCase {
        const char* scheme;
        bool vat;
    };
    // The TaxScheme ID is trimmed and compared without case against VAT: a match stores CompanyID
    // as vat_id, and anything else, including no scheme or VATX, stores it as tax_number.
    for (const SchemeCase c :
         {SchemeCase{"<TaxScheme><ID>vat</ID></TaxScheme>", true},
          SchemeCase{"<TaxScheme><ID> VAT </ID></TaxScheme>", true},
          SchemeCase{"<TaxScheme><ID>FC</ID></TaxScheme>", false},
          SchemeCase{"<TaxScheme><ID>VATX</ID></TaxScheme>", false}, SchemeCase{"", false}}) {
        const Party party = party_of(std::string("<PartyTaxScheme><CompanyID>X1</CompanyID>") +
                                     c.scheme + "</PartyTaxScheme>");
        EXPECT_EQ(party.vat_id, c.vat ? std::optional<std::string>("X1") : std::nullopt)
            << c.scheme;
        EXPECT_EQ(party.tax_number, c.vat ? std::nullopt : std::optional<std::string>("X1"))
            << c.scheme;
    }
    // With several VAT schemes the last non-blank CompanyID wins: DE2 replaces DE1, and the blank
    // one between them is skipped instead of clearing it.
    const Party later = party_of(
        "<PartyTaxScheme><CompanyID>DE1</CompanyID><TaxScheme><ID>VAT</ID></TaxScheme></"
        "PartyTaxScheme>"
        "<PartyTaxScheme><CompanyID> "
        "</CompanyID><TaxScheme><ID>VAT</ID></TaxScheme></PartyTaxScheme>"
        "<PartyTaxScheme><CompanyID>DE2</CompanyID><TaxScheme><ID>VAT</ID></TaxScheme></"
        "PartyTaxScheme>");
    EXPECT_EQ(later.vat_id, "DE2");

    // A blank EndpointID drops both the id and its scheme.
    const Party blank_endpoint = party_of("<EndpointID schemeID=\"0088\">  </EndpointID>");
    EXPECT_EQ(blank_endpoint.endpoint_id, std::nullopt);
    EXPECT_EQ(blank_endpoint.endpoint_scheme, std::nullopt);
    // The element text is trimmed, but the schemeID attribute keeps its leading space.
    const Party endpoint = party_of("<EndpointID schemeID=\" 0088\"> 4000001 </EndpointID>");
    EXPECT_EQ(endpoint.endpoint_id, "4000001");
    EXPECT_EQ(endpoint.endpoint_scheme, " 0088");

    const Party full = party_of(
        "<PartyIdentification><ID>P1</ID></PartyIdentification>"
        "<PostalAddress><StreetName>Main 1</StreetName><CityName>Berlin</CityName>"
        "<Country><IdentificationCode>DE</IdentificationCode></Country></PostalAddress>"
        "<PartyLegalEntity><RegistrationName>ACME</RegistrationName><CompanyLegalForm>GmbH"
        "</CompanyLegalForm></PartyLegalEntity><Contact><Telephone>123</Telephone></Contact>");
    EXPECT_EQ(full.id, "P1");
    // Address fields absent from the input are nullopt except the fourth, a plain string that
    // reads as empty.
    EXPECT_EQ(full.address, (Address{"Main 1", std::nullopt, "Berlin", "", std::nullopt, "DE"}));
    EXPECT_EQ(full.legal_form, "GmbH");
    EXPECT_EQ(full.contact, (Contact{std::nullopt, "123", std::nullopt}));
    // A contact whose only field is blank reads as no contact at all.
    EXPECT_EQ(party_of("<Contact><Name> </Name></Contact>").contact, std::nullopt);
}

// The indicator is trimmed and compared without case to true, so "1" and an empty text both mean
// an allowance.
TEST(UblRead, AllowanceChargeAndPaymentMeans) {
    struct Case {
        const char* indicator;
        bool is_charge;
    };
    for (const Case c : {Case{"TRUE", true}, Case{" true ", true}, Case{"True", true},
                         Case{"false", false}, Case{"1", false}, Case{"", false}}) {
        // The element is built by hand and passed straight to read_ubl_allowance_charge, so the
        // indicator text reaches the record reader without going through the XML parser.
        const XmlElement indicator[] = {
            {"ChargeIndicator", std::nullopt, "ChargeIndicator", {}, c.indicator, {}}};
        const XmlElement element{"AllowanceCharge", std::nullopt, "AllowanceCharge", {}, "",
                                 indicator};
        EXPECT_EQ(read_ubl_allowance_charge(element).is_charge, c.is_charge) << c.indicator;
    }

    const Invoice invoice = read_ubl_ok(invoice_doc(
        "<PaymentMeans><PaymentMeansCode name=\" SEPA "
        "\">58</PaymentMeansCode><PaymentID>R1</PaymentID>"
        "<PayeeFinancialAccount><ID>DE02</ID><Name>ACME</Name><FinancialInstitutionBranch><ID>BIC1"
        "</ID></FinancialInstitutionBranch></PayeeFinancialAccount></PaymentMeans><PaymentMeans/>"
        "<AllowanceCharge><ChargeIndicator>true</ChargeIndicator><AllowanceChargeReasonCode>FC"
        "</AllowanceChargeReasonCode><AllowanceChargeReason>Freight</AllowanceChargeReason>"
        "<MultiplierFactorNumeric>10</MultiplierFactorNumeric><Amount>5</Amount><BaseAmount>50"
        "</BaseAmount><TaxCategory><ID>S</ID><Percent>19</Percent></TaxCategory></AllowanceCharge>"
        "<AllowanceCharge><Amount>x</Amount><BaseAmount>y</BaseAmount><TaxCategory><Percent>z"
        "</Percent></TaxCategory></AllowanceCharge>"));
    // The name attribute keeps its spaces; the empty PaymentMeans still gives an entry, with code
    // 58 and every other field absent.
    EXPECT_EQ(invoice.payment_means,
              (std::vector<PaymentMeans>{
                  {"58", " SEPA ", "R1", "DE02", "ACME", "BIC1"},
                  {"58", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}));
    ASSERT_EQ(invoice.allowances_charges.size(), 2u);
    EXPECT_EQ(invoice.allowances_charges[0], (AllowanceCharge{true, dec("5"), dec("50"), dec("10"),
                                                              "FC", "Freight", "S", dec("19")}));
    // Non-numeric Amount, BaseAmount and Percent read as defaults, and with no indicator and no
    // category ID the record equals a default AllowanceCharge, unlike a tax subtotal, which gets
    // "S".
    EXPECT_EQ(invoice.allowances_charges[1], AllowanceCharge{});
}

// Warnings come in a fixed order: one per line holding any SubInvoiceLine, one for
// TaxRepresentativeParty however many appear, one for embedded binary attachments however many,
// then for each PaymentMeans the mandate warning before the card warning, whatever the element
// order.
TEST(UblRead, ConversionWarningsInTheirOrder) {
    const std::string mandate =
        "UBL PaymentMandate (BG-19 Direct Debit) is not preserved in canonical CII/JSON "
        "conversion.";
    const std::string card =
        "UBL CardAccount (BG-18 Payment Card) is not preserved in canonical CII/JSON conversion.";
    const std::string sub_line =
        "UBL SubInvoiceLine (XRechnung Extension) is not preserved in canonical CII/JSON "
        "conversion.";
    const Invoice invoice = read_ubl_ok(
        invoice_doc("<AdditionalDocumentReference><ID>a</ID></AdditionalDocumentReference>"
                    "<AdditionalDocumentReference><Attachment><EmbeddedDocumentBinaryObject>QQ=="
                    "</EmbeddedDocumentBinaryObject></Attachment></AdditionalDocumentReference>"
                    "<AdditionalDocumentReference><Attachment><EmbeddedDocumentBinaryObject>QQ=="
                    "</EmbeddedDocumentBinaryObject></Attachment></AdditionalDocumentReference>"
                    "<TaxRepresentativeParty/><TaxRepresentativeParty/>"
                    "<PaymentMeans><CardAccount/><PaymentMandate/></PaymentMeans><PaymentMeans/>"
                    "<PaymentMeans><PaymentMandate/></PaymentMeans>"
                    "<InvoiceLine><SubInvoiceLine/><SubInvoiceLine/></InvoiceLine><InvoiceLine/>"
                    "<InvoiceLine><SubInvoiceLine/></InvoiceLine>"));
    // Three SubInvoiceLine elements in two lines give two warnings; the middle PaymentMeans has
    // neither child and adds nothing.
    EXPECT_EQ(
        invoice.conversion_warnings,
        (std::vector<std::string>{
            sub_line, sub_line,
            "UBL TaxRepresentativeParty (BG-11) is not preserved in canonical CII/JSON conversion.",
            "UBL AdditionalDocumentReference binary attachment (BG-24/BT-125) is not preserved in "
            "canonical CII/JSON conversion.",
            mandate, card, mandate}));
    // An attachment given only as an ExternalReference carries no binary data and raises no
    // warning.
    EXPECT_TRUE(
        read_ubl_ok(invoice_doc("<AdditionalDocumentReference><Attachment><ExternalReference/>"
                                "</Attachment></AdditionalDocumentReference>"))
            .conversion_warnings.empty());
}

}  // namespace
}  // namespace brenmoorwick
