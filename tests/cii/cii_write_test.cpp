/*
 * Tests the CII writer by calling write_cii on small invoices, parsing the text back with
 * parse_xml and checking the order of child elements, their texts and their attributes. Some tests
 * also read the output back with read_cii and compare it with the original invoice. written() does
 * the parse and reports parse errors through gtest. shape() turns an element into its ordered
 * child names so a single EXPECT_EQ checks both presence and order. Each case builds a fresh
 * invoice from default_invoice, optionally with plain_line, and sets only the fields it needs.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "brenmoorwick/cii.hpp"
#include "brenmoorwick/text.hpp"
#include "brenmoorwick/xml.hpp"
#include "support/test_support.hpp"

namespace brenmoorwick {
namespace {

// Takes parse_decimal's result without checking it, so every literal passed here must be valid
// decimal text.
Decimal dec(std::string_view text) {
    return parse_decimal(text).value();
}

// Returns the parsed document by value; callers store it before calling root(), because the
// elements they navigate belong to that document.
XmlDocument written(const Invoice& invoice) {
    Result<XmlDocument> root = parse_xml(write_cii(invoice));
    // On a failed parse this records a non-fatal failure that carries the parser's message;
    // error() is only called when ok() is false.
    EXPECT_TRUE(root.ok()) << (root.ok() ? "" : root.error().to_string());
    // An empty XmlDocument after a failed parse lets the test go on to its expectations, which
    // then fail instead of crashing.
    return root.ok() ? std::move(root).value() : XmlDocument{};
}

// Looks only at direct children, keeps document order and matches local names, so namespace
// prefixes play no part. The pointers stay valid only while the document that owns the element is
// alive.
std::vector<const XmlElement*> children_named(const XmlElement& element,
                                              std::string_view local_name) {
    std::vector<const XmlElement*> found;
    for (const XmlElement& c : element.children) {
        if (c.local_name == local_name) found.push_back(&c);
    }
    return found;
}

// Child local names in order: the shape of one element.
std::vector<std::string> shape(const XmlElement* element) {
    std::vector<std::string> names;
    // A missing element becomes the single entry "<missing>", so EXPECT_EQ reports a readable
    // mismatch instead of dereferencing null.
    if (element == nullptr) return {"<missing>"};
    for (const XmlElement& c : element->children) names.emplace_back(c.local_name);
    return names;
}

// When the root has no SupplyChainTradeTransaction, this returns a function-local static empty
// element, so chained child_by_path calls return null instead of failing on a null reference.
const XmlElement& transaction(const XmlElement& root) {
    static const XmlElement none;
    const XmlElement* t = root.child_by_path({"SupplyChainTradeTransaction"});
    return t ? *t : none;
}

// Returns null if any step of the three-step path is missing.
const XmlElement* summation(const XmlElement& root) {
    return root.child_by_path({"SupplyChainTradeTransaction", "ApplicableHeaderTradeSettlement",
                               "SpecifiedTradeSettlementHeaderMonetarySummation"});
}

// Starts from default_invoice and appends the given line, so every test that uses it has exactly
// one line unless it adds more.
Invoice invoice_with_line(InvoiceLine line) {
    Invoice invoice = default_invoice();
    invoice.lines.push_back(std::move(line));
    return invoice;
}

// Only unit code, base quantity and tax category are set. A base quantity of one matters:
// LineQuantitiesAndUnits shows that it writes no BasisQuantity, so other tests see no extra price
// child.
InvoiceLine plain_line() {
    InvoiceLine line;
    line.unit_code = "C62";
    line.base_quantity = Decimal::one();
    line.tax_category = "S";
    return line;
}

// Compares the whole output byte for byte: the XML declaration, the order of the namespace
// declarations, two-space indentation and the final newline. Empty text fields still produce empty
// elements, an empty delivery is self-closing, and zero totals appear as 0.00, with currencyID
// only on TaxTotalAmount. Any change to the writer's formatting breaks this test.
TEST(CiiWrite, EmptyInvoiceLayout) {
    const std::string expected = R"(<?xml version="1.0" encoding="UTF-8"?>
<rsm:CrossIndustryInvoice xmlns:rsm="urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100" xmlns:ram="urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100" xmlns:qdt="urn:un:unece:uncefact:data:standard:QualifiedDataType:100" xmlns:udt="urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100">
  <rsm:ExchangedDocumentContext>
    <ram:BusinessProcessSpecifiedDocumentContextParameter>
      <ram:ID>urn:fdc:peppol.eu:2017:poacc:billing:01:1.0</ram:ID>
    </ram:BusinessProcessSpecifiedDocumentContextParameter>
    <ram:GuidelineSpecifiedDocumentContextParameter>
      <ram:ID>urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0</ram:ID>
    </ram:GuidelineSpecifiedDocumentContextParameter>
  </rsm:ExchangedDocumentContext>
  <rsm:ExchangedDocument>
    <ram:ID></ram:ID>
    <ram:TypeCode>380</ram:TypeCode>
    <ram:IssueDateTime>
      <udt:DateTimeString format="102"></udt:DateTimeString>
    </ram:IssueDateTime>
  </rsm:ExchangedDocument>
  <rsm:SupplyChainTradeTransaction>
    <ram:ApplicableHeaderTradeAgreement>
      <ram:SellerTradeParty>
        <ram:Name></ram:Name>
        <ram:PostalTradeAddress>
          <ram:CountryID></ram:CountryID>
        </ram:PostalTradeAddress>
      </ram:SellerTradeParty>
      <ram:BuyerTradeParty>
        <ram:Name></ram:Name>
        <ram:PostalTradeAddress>
          <ram:CountryID></ram:CountryID>
        </ram:PostalTradeAddress>
      </ram:BuyerTradeParty>
    </ram:ApplicableHeaderTradeAgreement>
    <ram:ApplicableHeaderTradeDelivery/>
    <ram:ApplicableHeaderTradeSettlement>
      <ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>
      <ram:SpecifiedTradeSettlementHeaderMonetarySummation>
        <ram:LineTotalAmount>0.00</ram:LineTotalAmount>
        <ram:TaxBasisTotalAmount>0.00</ram:TaxBasisTotalAmount>
        <ram:TaxTotalAmount currencyID="EUR">0.00</ram:TaxTotalAmount>
        <ram:GrandTotalAmount>0.00</ram:GrandTotalAmount>
        <ram:DuePayableAmount>0.00</ram:DuePayableAmount>
      </ram:SpecifiedTradeSettlementHeaderMonetarySummation>
    </ram:ApplicableHeaderTradeSettlement>
  </rsm:SupplyChainTradeTransaction>
</rsm:CrossIndustryInvoice>
)";
    EXPECT_EQ(write_cii(default_invoice()), expected);
}

// Minimum and BasicWl must drop every line item and also LineTotalAmount; every other listed
// profile keeps both.
TEST(CiiWrite, ProfilesBelowBasicCarryNoLines) {
    const std::vector<std::pair<Profile, bool>> cases = {
        {Profile::Minimum, false},  {Profile::BasicWl, false}, {Profile::Basic, true},
        {Profile::En16931, true},   {Profile::Extended, true}, {Profile::XRechnung, true},
        {Profile::PeppolBis3, true}};
    for (const auto& [profile, with_lines] : cases) {
        // A second line is added so that a count of 2 separates "all lines written" from "only the
        // first".
        Invoice invoice = invoice_with_line(plain_line());
        invoice.lines.push_back(plain_line());
        invoice.profile = profile;
        const XmlDocument root_document = written(invoice);
        const XmlElement& root = root_document.root();
        EXPECT_EQ(children_named(transaction(root), "IncludedSupplyChainTradeLineItem").size(),
                  with_lines ? 2u : 0u)
            << profile_name(profile);
        // Dereferences summation() directly, so this also expects every profile to write the
        // monetary summation.
        EXPECT_EQ(summation(root)->child_by_path({"LineTotalAmount"}) != nullptr, with_lines)
            << profile_name(profile);
    }
}

// Category "O" forbids a rate on lines, allowances and charges; a tax breakdown keeps its rate as
// stored, whatever its category.
TEST(CiiWrite, CategoryOCarriesNoRateButItsBreakdownDoes) {
    // Exact "O" and lowercase "o" drop the rate, but " O" and "O " keep it. So the rate rule
    // ignores case but does not trim, even though the written CategoryCode is trimmed (checked
    // below). Z and the empty category keep the rate.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"O", false}, {"o", false}, {"O ", true}, {" O", true}, {"Z", true}, {"", true}};
    for (const auto& [category, has_rate] : cases) {
        InvoiceLine line = plain_line();
        line.tax_category = category;
        line.tax_rate = dec("7");
        Invoice invoice = invoice_with_line(line);
        // Breakdown fields in order are category, rate 7, basis 10, tax 0.7, reason text and
        // reason code. The same category as the line is used so each case tests all three places
        // together.
        invoice.tax_breakdowns.push_back(
            TaxBreakdown{category, dec("7"), dec("10"), dec("0.7"), "why", "VATEX-EU-O"});
        // Apart from category and rate, the document-level charge stays default-constructed.
        AllowanceCharge charge;
        charge.tax_category = category;
        charge.tax_rate = dec("7");
        invoice.allowances_charges.push_back(charge);
        const XmlDocument root_document = written(invoice);
        const XmlElement& root = root_document.root();

        const XmlElement* line_tax =
            transaction(root).child_by_path({"IncludedSupplyChainTradeLineItem",
                                             "SpecifiedLineTradeSettlement", "ApplicableTradeTax"});
        // The line's tax always has TypeCode and CategoryCode; the rate is only appended for
        // categories that keep it.
        std::vector<std::string> line_shape = {"TypeCode", "CategoryCode"};
        if (has_rate) line_shape.push_back("RateApplicablePercent");
        EXPECT_EQ(shape(line_tax), line_shape) << "'" << category << "'";

        const XmlElement* settlement =
            transaction(root).child_by_path({"ApplicableHeaderTradeSettlement"});
        // The breakdown's child order is fixed and the same for every case, rate included, even
        // for "O".
        const std::vector<std::string> tax_shape = {"CalculatedAmount",     "TypeCode",
                                                    "ExemptionReason",      "BasisAmount",
                                                    "CategoryCode",         "ExemptionReasonCode",
                                                    "RateApplicablePercent"};
        EXPECT_EQ(shape(settlement->child_by_path({"ApplicableTradeTax"})), tax_shape)
            << "'" << category << "'";
        // The stored 7 comes back as "7", with no added decimals.
        EXPECT_EQ(settlement->path_text({"ApplicableTradeTax", "RateApplicablePercent"}), "7")
            << "'" << category << "'";
        // An empty category gives an empty CategoryCode, since the shape check above requires the
        // element to be present.
        EXPECT_EQ(settlement->path_text({"ApplicableTradeTax", "CategoryCode"}).value_or(""),
                  std::string(trim(category)));

        std::vector<std::string> charge_shape = {"TypeCode", "CategoryCode"};
        if (has_rate) charge_shape.push_back("RateApplicablePercent");
        EXPECT_EQ(
            shape(settlement->child_by_path({"SpecifiedTradeAllowanceCharge", "CategoryTradeTax"})),
            charge_shape)
            << "'" << category << "'";
    }
}

TEST(CiiWrite, AllowancesAndCharges) {
    // The line carries a charge whose category and rate are set, yet the expected line-level shape
    // below lists neither.
    InvoiceLine line = plain_line();
    AllowanceCharge on_line;
    on_line.is_charge = true;
    on_line.amount = dec("1.005");
    on_line.tax_category = "S";
    on_line.tax_rate = dec("19");
    line.allowances_charges.push_back(on_line);
    Invoice invoice = invoice_with_line(line);
    AllowanceCharge on_document;
    // The document-level record keeps the default is_charge, so it is an allowance, and it has no
    // tax category set.
    on_document.amount = dec("5");
    on_document.percent = dec("2.50");
    on_document.base_amount = dec("200");
    on_document.reason = "Skonto";
    invoice.allowances_charges.push_back(on_document);
    const XmlDocument root_document = written(invoice);
    const XmlElement& root = root_document.root();

    const XmlElement* document_level = transaction(root).child_by_path(
        {"ApplicableHeaderTradeSettlement", "SpecifiedTradeAllowanceCharge"});
    // Fixed child order for a document-level record: indicator, percent, basis, amount, reason,
    // then tax.
    EXPECT_EQ(shape(document_level),
              (std::vector<std::string>{"ChargeIndicator", "CalculationPercent", "BasisAmount",
                                        "ActualAmount", "Reason", "CategoryTradeTax"}));
    EXPECT_EQ(document_level->path_text({"ChargeIndicator", "Indicator"}), "false");
    // The percent is written without trailing zeros (2.50 becomes 2.5), while BasisAmount is
    // written as an amount with two decimals (200 becomes 200.00).
    EXPECT_EQ(document_level->path_text({"CalculationPercent"}), "2.5");
    EXPECT_EQ(document_level->path_text({"BasisAmount"}), "200.00");
    // With no category set, the record is still written with category S and no rate element.
    EXPECT_EQ(shape(document_level->child_by_path({"CategoryTradeTax"})),
              (std::vector<std::string>{"TypeCode", "CategoryCode"}));
    EXPECT_EQ(document_level->path_text({"CategoryTradeTax", "CategoryCode"}), "S");

    const XmlElement* line_level = transaction(root).child_by_path(
        {"IncludedSupplyChainTradeLineItem", "SpecifiedLineTradeSettlement",
         "SpecifiedTradeAllowanceCharge"});
    // A line-level record writes only the indicator and the amount, with nothing about tax.
    EXPECT_EQ(shape(line_level), (std::vector<std::string>{"ChargeIndicator", "ActualAmount"}));
    EXPECT_EQ(line_level->path_text({"ChargeIndicator", "Indicator"}), "true");
    // 1.005 becomes 1.01, so ties round upward in magnitude.
    EXPECT_EQ(line_level->path_text({"ActualAmount"}), "1.01");  // half away from zero
}

TEST(CiiWrite, GuidelineIdentifier) {
    // A blank or whitespace-only customization_id falls back to the profile's own identifier. Any
    // other value is written exactly, surrounding spaces included.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {" \t ", std::string(profile_customization_id(Profile::Basic))},
        {"", std::string(profile_customization_id(Profile::Basic))},
        {" urn:x ", " urn:x "},
    };
    for (const auto& [stored, expected] : cases) {
        Invoice invoice = default_invoice();
        invoice.profile = Profile::Basic;
        invoice.customization_id = stored;
        const XmlDocument root_document = written(invoice);
        const XmlElement& root = root_document.root();
        const XmlElement* id = root.child_by_path(
            {"ExchangedDocumentContext", "GuidelineSpecifiedDocumentContextParameter", "ID"});
        // ASSERT stops the current case before id is dereferenced on the next line.
        ASSERT_NE(id, nullptr);
        EXPECT_EQ(id->text, expected) << "'" << stored << "'";
    }
}

TEST(CiiWrite, DatesLoseTheirHyphensOnly) {
    // Outer white space is trimmed and hyphens are removed, with no padding or checking:
    // "2024-5-31" becomes "2024531" and dotted dates pass through unchanged.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {" 2024-05-31 ", "20240531"}, {"31.05.2024", "31.05.2024"}, {"2024-5-31", "2024531"}};
    for (const auto& [stored, expected] : cases) {
        Invoice invoice = default_invoice();
        invoice.issue_date = stored;
        invoice.delivery_date = stored;
        // Setting a preceding invoice and a delivery date makes the writer emit the other two date
        // elements checked below.
        invoice.preceding_invoices.push_back(PrecedingInvoice{"R-0", stored});
        const XmlDocument root_document = written(invoice);
        const XmlElement& root = root_document.root();
        for (const XmlElement* date :
             {root.child_by_path({"ExchangedDocument", "IssueDateTime", "DateTimeString"}),
              transaction(root).child_by_path({"ApplicableHeaderTradeDelivery",
                                               "ActualDeliverySupplyChainEvent",
                                               "OccurrenceDateTime", "DateTimeString"}),
              transaction(root).child_by_path({"ApplicableHeaderTradeSettlement",
                                               "InvoiceReferencedDocument",
                                               "FormattedIssueDateTime", "DateTimeString"})}) {
            ASSERT_NE(date, nullptr) << stored;
            EXPECT_EQ(date->text, expected) << stored;
            // Each of the three dates carries format 102, whatever its text.
            EXPECT_EQ(*date->attribute("format"), "102");
        }
    }
    // The preceding invoice's date is the qualified data type, every other one the unqualified.
    Invoice invoice = default_invoice();
    invoice.preceding_invoices.push_back(PrecedingInvoice{"R-0", "2024-01-01"});
    const std::string xml = write_cii(invoice);
    EXPECT_NE(xml.find("<qdt:DateTimeString format=\"102\">20240101</qdt:DateTimeString>"),
              std::string::npos);
}

TEST(CiiWrite, PaymentMeansAndTheirOneReference) {
    Invoice invoice = default_invoice();
    // Fields in order are type code, information, payment reference, account, account name and
    // financial institution, as the shapes below show.
    invoice.payment_means = {
        PaymentMeans{"58", std::nullopt, std::nullopt, "DE02", std::nullopt, std::nullopt},
        PaymentMeans{"30", "info", "REF-2", std::nullopt, "Acme", "BICX"},
        PaymentMeans{"31", std::nullopt, "REF-3", std::nullopt, std::nullopt, std::nullopt}};
    const XmlDocument root_document = written(invoice);
    const XmlElement& root = root_document.root();
    const XmlElement* settlement =
        transaction(root).child_by_path({"ApplicableHeaderTradeSettlement"});
    // Only one PaymentReference is written: the first means that has one supplies it, so REF-2 is
    // kept and REF-3 is dropped.
    EXPECT_EQ(children_named(*settlement, "PaymentReference").size(), 1u);
    EXPECT_EQ(settlement->child_text("PaymentReference"), "REF-2");
    std::vector<const XmlElement*> means =
        children_named(*settlement, "SpecifiedTradeSettlementPaymentMeans");
    ASSERT_EQ(means.size(), 3u);
    EXPECT_EQ(shape(means[0]),
              (std::vector<std::string>{"TypeCode", "PayeePartyCreditorFinancialAccount"}));
    // An account name without an account number still yields the account element, which then holds
    // only AccountName. The institution identifier adds its own element after it.
    EXPECT_EQ(shape(means[1]), (std::vector<std::string>{
                                   "TypeCode", "Information", "PayeePartyCreditorFinancialAccount",
                                   "PayeeSpecifiedCreditorFinancialInstitution"}));
    EXPECT_EQ(shape(means[1]->child_by_path({"PayeePartyCreditorFinancialAccount"})),
              (std::vector<std::string>{"AccountName"}));
    // A means whose only extra field is the reference writes just its TypeCode, because the
    // reference moved to the settlement level.
    EXPECT_EQ(shape(means[2]), (std::vector<std::string>{"TypeCode"}));
}

// IBANID holds only what is shaped like an IBAN once white space and dashes are gone, as the
// validator judges it; any other account number, such as a Swedish bank or plus giro number, is
// a ProprietaryID, placed after the account name as the schema orders it. The account is written
// as stored either way, and read back from whichever element holds it.
TEST(CiiWrite, AccountsShapedLikeAnIbanAreIbansOthersProprietary) {
    struct Case {
        const char* account;
        const char* element;
    };
    // The cases cover lengths 15 and 34 (accepted) against 14 and 35 (rejected), a letter in the
    // check-digit position, a digit among the country letters, lowercase letters, and every
    // separator kind.
    const Case cases[] = {
        {"DE02120300000000202051", "IBANID"},
        {"DE02 1203 0000 0000 2020 51", "IBANID"},
        {"DE02 1203 0000\n          0000 2020 51", "IBANID"},  // wrapped in the XML
        {"DE02\t1203\t0000\t0000\t2020\t51", "IBANID"},
        {"DE02-1203-0000-0000-2020-51", "IBANID"},
        {"de02120300000000202051", "IBANID"},
        {"DE00120300000000202051", "IBANID"},              // a wrong check digit keeps the shape
        {"NO9386011117947", "IBANID"},                     // 15 characters, the shortest
        {"DE21012345670001042026000000000000", "IBANID"},  // 34, the longest
        {"DE210123456700010420260000000000001", "ProprietaryID"},
        {"NO938601111794", "ProprietaryID"},
        {"12345678", "ProprietaryID"},
        {"D102120300000000202051", "ProprietaryID"},
        {"DE0A120300000000202051", "ProprietaryID"},
        {"5050-1055", "ProprietaryID"},  // bank giro
        {"4499 1999", "ProprietaryID"},  // plus giro
        // No-break spaces are no separators to the IBAN check either.
        {"DE02\u00A0120300000000202051", "ProprietaryID"},
        {"", "ProprietaryID"},
    };
    for (const Case& c : cases) {
        Invoice invoice = default_invoice();
        invoice.payment_means = {
            PaymentMeans{"30", std::nullopt, std::nullopt, c.account, "Konto", std::nullopt}};
        const XmlDocument document = written(invoice);
        const XmlElement* account = transaction(document.root())
                                        .child_by_path({"ApplicableHeaderTradeSettlement",
                                                        "SpecifiedTradeSettlementPaymentMeans",
                                                        "PayeePartyCreditorFinancialAccount"});
        ASSERT_NE(account, nullptr) << c.account;
        EXPECT_EQ(shape(account), std::string_view(c.element) == "IBANID"
                                      ? (std::vector<std::string>{"IBANID", "AccountName"})
                                      : (std::vector<std::string>{"AccountName", "ProprietaryID"}))
            << c.account;
        // The element that holds the account must carry the stored text unchanged, including
        // spaces, tabs, newlines and dashes.
        EXPECT_EQ(account->children[std::string_view(c.element) == "IBANID" ? 0 : 1].text,
                  c.account);
        // The round trip is checked only for non-empty accounts; for the empty one only the
        // written element is checked.
        if (*c.account != '\0') {
            EXPECT_EQ(read_cii(write_cii(invoice)).value().payment_means.at(0).iban, c.account);
        }
    }
}

TEST(CiiWrite, LineQuantitiesAndUnits) {
    struct Case {
        std::string unit;
        Decimal base;
        std::string billed_unit;
        bool has_basis;
    };
    // Base quantities of one and zero write no BasisQuantity; 100 writes one. An empty unit code
    // becomes C62 on BilledQuantity.
    for (const Case& c : std::vector<Case>{{"HUR", Decimal::one(), "HUR", false},
                                           {"HUR", Decimal::zero(), "HUR", false},
                                           {"HUR", dec("100"), "HUR", true},
                                           {"", dec("100"), "C62", true}}) {
        InvoiceLine line = plain_line();
        line.unit_code = c.unit;
        line.base_quantity = c.base;
        line.quantity = dec("2.500");
        line.net_price = dec("0.1230");
        const XmlDocument root_document = written(invoice_with_line(line));
        const XmlElement& root = root_document.root();
        const XmlElement* item =
            transaction(root).child_by_path({"IncludedSupplyChainTradeLineItem"});
        const XmlElement* billed =
            item->child_by_path({"SpecifiedLineTradeDelivery", "BilledQuantity"});
        // The quantity 2.500 is written as 2.5, with trailing zeros removed instead of being
        // padded to a fixed scale.
        EXPECT_EQ(billed->text, "2.5");
        EXPECT_EQ(*billed->attribute("unitCode"), c.billed_unit);
        const XmlElement* price =
            item->child_by_path({"SpecifiedLineTradeAgreement", "NetPriceProductTradePrice"});
        // The price 0.1230 becomes 0.123: trailing zeros are removed and the price is not rounded
        // to two places the way amounts are.
        EXPECT_EQ(price->child_text("ChargeAmount"), "0.123");
        const XmlElement* basis = price->child_by_path({"BasisQuantity"});
        ASSERT_EQ(basis != nullptr, c.has_basis) << c.unit << " " << format_normalized(c.base);
        if (basis) {
            EXPECT_EQ(basis->text, "100");
            EXPECT_EQ(*basis->attribute("unitCode"), c.unit);  // as stored, even empty
        }
    }
}

TEST(CiiWrite, ZeroTotalsLeftOutExceptTheRequiredOnes) {
    Invoice invoice = default_invoice();
    invoice.currency = "CHF";
    // Two separate write-and-parse calls. Each temporary document lives until the end of its full
    // expression, so the element pointers are only used inside it.
    EXPECT_EQ(shape(summation(written(invoice).root())),
              (std::vector<std::string>{"LineTotalAmount", "TaxBasisTotalAmount", "TaxTotalAmount",
                                        "GrandTotalAmount", "DuePayableAmount"}));
    // TaxTotalAmount takes its currencyID from the invoice currency, CHF here.
    EXPECT_EQ(*summation(written(invoice).root())
                   ->child_by_path({"TaxTotalAmount"})
                   ->attribute("currencyID"),
              "CHF");
    // Whether a sum is written depends on the stored value before rounding: 0.001 is not zero, so
    // ChargeTotalAmount appears even though its text is 0.00.
    invoice.totals.charge_total_amount = dec("0.001");  // rounds to 0.00 yet is not zero
    invoice.totals.allowance_total_amount = dec("-1");
    invoice.totals.rounding_amount = dec("0.01");
    invoice.totals.prepaid_amount = dec("3");
    // -2.345 becomes -2.35, so a negative tie also rounds upward in magnitude.
    invoice.totals.payable_amount = dec("-2.345");
    const XmlDocument root_document = written(invoice);
    const XmlElement& root = root_document.root();
    // The optional sums slot in between the required ones in this fixed order.
    EXPECT_EQ(
        shape(summation(root)),
        (std::vector<std::string>{"LineTotalAmount", "ChargeTotalAmount", "AllowanceTotalAmount",
                                  "TaxBasisTotalAmount", "TaxTotalAmount", "RoundingAmount",
                                  "GrandTotalAmount", "TotalPrepaidAmount", "DuePayableAmount"}));
    EXPECT_EQ(summation(root)->child_text("ChargeTotalAmount"), "0.00");
    EXPECT_EQ(summation(root)->child_text("DuePayableAmount"), "-2.35");
}

// A sum is written for each kind of document-level record present, even at 0.00; a line's own
// allowances do not count.
TEST(CiiWrite, RecordTotalsFollowTheDocumentRecords) {
    struct Case {
        const char* label;
        std::vector<bool> document_records;  // is_charge of each
        bool line_allowance;
        std::vector<std::string> written;
    };
    // Records mixing charges and allowances still give ChargeTotalAmount before
    // AllowanceTotalAmount, whatever the order of the records. A charge alongside a line allowance
    // writes only the charge sum.
    const Case cases[] = {
        {"none", {}, false, {}},
        {"line allowance only", {}, true, {}},
        {"one allowance", {false}, false, {"AllowanceTotalAmount"}},
        {"one charge", {true}, true, {"ChargeTotalAmount"}},
        {"both", {false, true, false}, false, {"ChargeTotalAmount", "AllowanceTotalAmount"}},
    };
    for (const Case& c : cases) {
        Invoice invoice = invoice_with_line(plain_line());
        for (bool is_charge : c.document_records) {
            AllowanceCharge record;
            record.is_charge = is_charge;
            invoice.allowances_charges.push_back(record);
        }
        // A default AllowanceCharge on the line adds a line-level record that must not cause a
        // document-level sum.
        if (c.line_allowance) invoice.lines.front().allowances_charges.push_back(AllowanceCharge{});
        std::vector<std::string> sums;
        const XmlDocument root_document = written(invoice);
        const XmlElement& root = root_document.root();
        for (const XmlElement& total : summation(root)->children) {
            if (total.local_name == "ChargeTotalAmount" ||
                total.local_name == "AllowanceTotalAmount") {
                // Default totals stay zero, so every sum written must read 0.00.
                EXPECT_EQ(total.text, "0.00") << c.label;
                sums.emplace_back(total.local_name);
            }
        }
        EXPECT_EQ(sums, c.written) << c.label;
    }
}

// The D16B schema has room for one preceding invoice: the first.
TEST(CiiWrite, OnePrecedingInvoice) {
    Invoice invoice = default_invoice();
    // The second entry has no date; it is dropped along with any later entries.
    invoice.preceding_invoices = {{"R-1", "2024-01-01"}, {"R-2", std::nullopt}};
    const XmlDocument root_document = written(invoice);
    const XmlElement& root = root_document.root();
    const XmlElement* settlement =
        transaction(root).child_by_path({"ApplicableHeaderTradeSettlement"});
    const std::vector<const XmlElement*> referenced =
        children_named(*settlement, "InvoiceReferencedDocument");
    ASSERT_EQ(referenced.size(), 1u);
    EXPECT_EQ(referenced.front()->child_text("IssuerAssignedID"), "R-1");
}

TEST(CiiWrite, PartiesAndAgreement) {
    Invoice invoice = default_invoice();
    // A contact with only a phone number gives DefinedTradeContact a single telephone child.
    invoice.seller.contact = Contact{std::nullopt, "+49 1", std::nullopt};
    invoice.seller.endpoint_id = "a@b.de";
    invoice.seller.vat_id = "DE1";
    invoice.seller.tax_number = "201/1";
    // The registration id appears as SpecifiedLegalOrganization, right after Name.
    invoice.seller.registration_id = "HRB 1";
    invoice.buyer.endpoint_id = "991-1";
    invoice.buyer.endpoint_scheme = "0204";
    invoice.buyer.address.line2 = "";
    invoice.project_reference = "P-7";
    const XmlDocument root_document = written(invoice);
    const XmlElement& root = root_document.root();
    const XmlElement* agreement =
        transaction(root).child_by_path({"ApplicableHeaderTradeAgreement"});
    const XmlElement* seller = agreement->child_by_path({"SellerTradeParty"});
    // The VAT id and the tax number each produce a SpecifiedTaxRegistration, in that order.
    EXPECT_EQ(shape(seller),
              (std::vector<std::string>{"Name", "SpecifiedLegalOrganization", "DefinedTradeContact",
                                        "PostalTradeAddress", "URIUniversalCommunication",
                                        "SpecifiedTaxRegistration", "SpecifiedTaxRegistration"}));
    EXPECT_EQ(shape(seller->child_by_path({"DefinedTradeContact"})),
              (std::vector<std::string>{"TelephoneUniversalCommunication"}));
    // The seller's endpoint has no scheme set in this test and is written with schemeID EM.
    EXPECT_EQ(*seller->child_by_path({"URIUniversalCommunication", "URIID"})->attribute("schemeID"),
              "EM");
    std::vector<const XmlElement*> registrations =
        children_named(*seller, "SpecifiedTaxRegistration");
    EXPECT_EQ(*registrations[0]->child_by_path({"ID"})->attribute("schemeID"), "VA");
    EXPECT_EQ(*registrations[1]->child_by_path({"ID"})->attribute("schemeID"), "FC");

    const XmlElement* buyer = agreement->child_by_path({"BuyerTradeParty"});
    // An explicit buyer scheme is passed through unchanged.
    EXPECT_EQ(*buyer->child_by_path({"URIUniversalCommunication", "URIID"})->attribute("schemeID"),
              "0204");
    // An empty second line is present and so written; the empty country code always is.
    EXPECT_EQ(shape(buyer->child_by_path({"PostalTradeAddress"})),
              (std::vector<std::string>{"LineTwo", "CountryID"}));

    // The project reference fills both ID and Name of the procuring project.
    EXPECT_EQ(agreement->path_text({"SpecifiedProcuringProject", "ID"}), "P-7");
    EXPECT_EQ(agreement->path_text({"SpecifiedProcuringProject", "Name"}), "P-7");
}

TEST(CiiWrite, CreditNoteKeepsItsAmountsAsStored) {
    Invoice credit = preset_credit_note();
    const XmlDocument root_document = written(credit);
    const XmlElement& root = root_document.root();
    // The TypeCode is taken from the invoice as stored.
    EXPECT_EQ(root.path_text({"ExchangedDocument", "TypeCode"}), credit.type_code);
    // DuePayableAmount must equal the stored payable amount formatted to two places, with no sign
    // change for a credit note.
    EXPECT_EQ(summation(root)->child_text("DuePayableAmount"),
              format_decimal(credit.totals.payable_amount, 2));
    Result<Invoice> back = read_cii(write_cii(credit));
    ASSERT_TRUE(back.ok());
    // The invoice read back must compare equal to the preset in every field.
    EXPECT_EQ(back.value(), credit);
}

// Text from other systems: markup characters, CDATA look-alikes, non-ASCII, and control
// characters that XML 1.0 cannot carry at all.
TEST(CiiWrite, SpecialCharactersSurviveWriteAndRead) {
    Invoice invoice = preset_b2b_de();
    // Markup characters in element text, quotes in both styles, and multi-byte UTF-8 must all come
    // back byte for byte.
    invoice.seller.name = "M\xC3\xBCller & S\xC3\xB6hne <GmbH> \"quoted\" 'single'";
    invoice.buyer.name = "<![CDATA[not a section]]> ]]> &amp; \xE2\x82\xAC \xF0\x9F\x98\x80";
    invoice.payment_terms = "line one\nline two\ttabbed";
    // The unit code and endpoint scheme end up in attributes, so quotes and ampersands there must
    // be escaped in attribute context too.
    invoice.lines[0].unit_code = "a\"<&'b";
    invoice.buyer.endpoint_scheme = "&'\"";
    // Tab and newline are allowed in XML text, so payment_terms must survive unchanged.
    Result<Invoice> back = read_cii(write_cii(invoice));
    ASSERT_TRUE(back.ok()) << back.error().to_string();
    EXPECT_EQ(back.value(), invoice);

    // A character XML forbids becomes U+FFFD instead of spoiling the whole document.
    invoice.seller.name = "Acme\x01\x1F Ltd\x0B.";
    // The explicit length keeps the embedded NUL, which a plain literal would cut short.
    invoice.buyer.endpoint_scheme = std::string("E\0M", 3);
    // The two three-byte sequences are treated as forbidden as well, as the expected text on the
    // next lines shows.
    invoice.payment_terms = "no\xEF\xBF\xBEnon\xEF\xBF\xBF";
    const std::string xml = write_cii(invoice);
    back = read_cii(xml);
    ASSERT_TRUE(back.ok()) << back.error().to_string();
    // Each forbidden character becomes exactly one replacement sequence, and the neighbouring
    // text, including the space, stays in place.
    EXPECT_EQ(back->seller.name, "Acme\xEF\xBF\xBD\xEF\xBF\xBD Ltd\xEF\xBF\xBD.");
    EXPECT_EQ(back->buyer.endpoint_scheme, "E\xEF\xBF\xBDM");
    EXPECT_EQ(back->payment_terms, "no\xEF\xBF\xBDnon\xEF\xBF\xBD");
    // The rest of this test needs xmllint; the macro is given a version command to probe for it
    // and the package name.
    BRENMOORWICK_REQUIRE_TOOL("xmllint --version", "xmllint (libxml2-utils)");
    // Starts at -1 so that an exit code that is never filled in counts as a failure.
    int status = -1;
    // Passes the written XML on standard input, with xmllint's error output merged in so that any
    // complaints appear in the failure message.
    std::string complaints = testing::run_command("xmllint --noout - 2>&1", xml, &status);
    EXPECT_EQ(status, 0) << complaints;
}

}  // namespace
}  // namespace brenmoorwick
