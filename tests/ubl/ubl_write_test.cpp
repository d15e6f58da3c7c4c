/*
 * Checks write_ubl by parsing its output with parse_xml and inspecting the element tree. It covers
 * the root chosen from the type code, element order, values written as stored, which record sums
 * appear, when a tax percent is omitted, line quantities and units, party and payment-means
 * details, and full round trips through read_ubl compared against after_ubl_round_trip. parsed
 * records a failure and returns a default XmlDocument so checks continue, and written writes and
 * parses in one step. child_names gives qualified names such as cbc:ID, while child_by_path and
 * path_text take local names.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brenmoorwick/model.hpp"
#include "brenmoorwick/ubl.hpp"
#include "brenmoorwick/xml.hpp"
#include "ubl/ubl_test_support.hpp"

namespace brenmoorwick {
namespace {

using testing::after_ubl_round_trip;
using testing::dec;
using testing::invoice_with_every_element;
using testing::read_ubl_ok;

XmlDocument parsed(const std::string& xml) {
    Result<XmlDocument> root = parse_xml(xml);
    EXPECT_TRUE(root.ok()) << xml;
    return root.ok() ? std::move(root).value() : XmlDocument{};
}

XmlDocument written(const Invoice& invoice) {
    return parsed(write_ubl(invoice));
}

std::vector<std::string> child_names(const XmlElement& element) {
    std::vector<std::string> names;
    for (const XmlElement& child : element.children) names.emplace_back(child.name);
    return names;
}

// Depth-first, parent before children; used to check one rule on every element of the output.
void visit_all(const XmlElement& element, const std::function<void(const XmlElement&)>& visit) {
    visit(element);
    for (const XmlElement& child : element.children) visit_all(child, visit);
}

// Each credit-note type code, even with surrounding spaces, selects the CreditNote root and
// namespace. The code is written trimmed, and DueDate, ProjectReference and InvoiceLine give way
// to CreditNoteLine with CreditedQuantity. Type 380 then yields an Invoice root with all three
// namespace declarations.
TEST(UblWrite, CreditNoteDocumentKind) {
    Invoice invoice = invoice_with_every_element();
    for (const char* code : {"381", " 396 ", "81", "83", "261", "262", "532"}) {
        invoice.type_code = code;
        const std::string xml = write_ubl(invoice);
        const XmlDocument root_document = parsed(xml);
        const XmlElement& root = root_document.root();
        EXPECT_EQ(root.name, "ubl:CreditNote") << code;
        // The output ends with a newline before and after the closing root tag.
        EXPECT_TRUE(xml.ends_with("\n</ubl:CreditNote>\n")) << code;
        EXPECT_EQ(*root.attribute("xmlns:ubl"),
                  "urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2");
        EXPECT_EQ(root.child_text("CreditNoteTypeCode"), trim(code));
        EXPECT_EQ(root.child_by_path({"DueDate"}), nullptr);
        EXPECT_EQ(root.child_by_path({"ProjectReference"}), nullptr);
        EXPECT_EQ(root.child_by_path({"InvoiceLine"}), nullptr);
        EXPECT_NE(root.child_by_path({"CreditNoteLine", "CreditedQuantity"}), nullptr);
    }
    invoice.type_code = "380";
    const XmlDocument root_document = written(invoice);
    const XmlElement& root = root_document.root();
    EXPECT_EQ(root.name, "ubl:Invoice");
    EXPECT_EQ(*root.attribute("xmlns:ubl"),
              "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2");
    EXPECT_EQ(*root.attribute("xmlns:cac"),
              "urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2");
    EXPECT_EQ(*root.attribute("xmlns:cbc"),
              "urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2");
    EXPECT_NE(root.child_by_path({"InvoiceLine", "InvoicedQuantity"}), nullptr);
    // ProjectReference is written again once the document is an invoice.
    EXPECT_EQ(root.path_text({"ProjectReference", "ID"}), "PRJ");
}

// Checks the root's child order for a fully filled invoice, then the order inside the monetary
// total, a line and a document-level allowance.
TEST(UblWrite, ElementOrderOfTheDocument) {
    Invoice invoice = invoice_with_every_element();
    invoice.notes = {{"AAI", "Text"}, {std::nullopt, "#AAI#literal"}};
    const XmlDocument root_document = written(invoice);
    const XmlElement& root = root_document.root();
    const std::vector<std::string> expected{"cbc:CustomizationID",
                                            "cbc:ProfileID",
                                            "cbc:ID",
                                            "cbc:IssueDate",
                                            "cbc:DueDate",
                                            "cbc:InvoiceTypeCode",
                                            "cbc:Note",
                                            "cbc:DocumentCurrencyCode",
                                            "cbc:BuyerReference",
                                            "cac:InvoicePeriod",
                                            "cac:OrderReference",
                                            "cac:BillingReference",
                                            "cac:ContractDocumentReference",
                                            "cac:ProjectReference",
                                            "cac:AccountingSupplierParty",
                                            "cac:AccountingCustomerParty",
                                            "cac:Delivery",
                                            "cac:PaymentMeans",
                                            "cac:PaymentTerms",
                                            "cac:AllowanceCharge",
                                            "cac:TaxTotal",
                                            "cac:LegalMonetaryTotal",
                                            "cac:InvoiceLine"};
    std::vector<std::string> names = child_names(root);
    // unique folds adjacent repeats, such as the two Note elements, into one entry, so the list
    // checks the order of kinds; a kind split by another element would appear twice and fail.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    EXPECT_EQ(names, expected);
    std::vector<std::string> notes;
    for (const XmlElement& child : root.children) {
        if (child.local_name == "Note") notes.emplace_back(child.text);
    }
    // A coded note is written as #code#text, and a note without code is written verbatim, so
    // #AAI#literal would read back with code AAI.
    EXPECT_EQ(notes, (std::vector<std::string>{"#AAI#Text", "#AAI#literal"}));
    EXPECT_EQ(child_names(*root.child_by_path({"LegalMonetaryTotal"})),
              (std::vector<std::string>{"cbc:LineExtensionAmount", "cbc:TaxExclusiveAmount",
                                        "cbc:TaxInclusiveAmount", "cbc:AllowanceTotalAmount",
                                        "cbc:ChargeTotalAmount", "cbc:PrepaidAmount",
                                        "cbc:PayableRoundingAmount", "cbc:PayableAmount"}));
    EXPECT_EQ(child_names(*root.child_by_path({"InvoiceLine"})),
              (std::vector<std::string>{"cbc:ID", "cbc:Note", "cbc:InvoicedQuantity",
                                        "cbc:LineExtensionAmount", "cac:InvoicePeriod",
                                        "cac:OrderLineReference", "cac:AllowanceCharge", "cac:Item",
                                        "cac:Price"}));
    EXPECT_EQ(child_names(*root.child_by_path({"AllowanceCharge"})),
              (std::vector<std::string>{"cbc:ChargeIndicator", "cbc:AllowanceChargeReasonCode",
                                        "cbc:AllowanceChargeReason", "cbc:MultiplierFactorNumeric",
                                        "cbc:Amount", "cbc:BaseAmount", "cac:TaxCategory"}));
    // A line-level allowance takes its line's category.
    EXPECT_EQ(root.child_by_path({"InvoiceLine", "AllowanceCharge", "TaxCategory"}), nullptr);
}

// Issue date and currency are written as stored, untrimmed and empty, while a blank customization
// id is replaced by the profile's identifier. With no breakdowns and zero totals only the
// mandatory sums appear, each as 0.00.
TEST(UblWrite, ValuesAsStored) {
    Invoice invoice = preset_b2b_de();
    invoice.issue_date = " 2024-05-31 ";
    invoice.currency = "";
    invoice.profile = Profile::Minimum;
    invoice.customization_id = " \t";
    invoice.tax_breakdowns.clear();
    invoice.totals = Totals{};
    const std::string xml = write_ubl(invoice);
    EXPECT_NE(xml.find("<cbc:IssueDate> 2024-05-31 </cbc:IssueDate>"), std::string::npos);
    const XmlDocument root_document = parsed(xml);
    const XmlElement& root = root_document.root();
    EXPECT_EQ(root.child_text("CustomizationID"), profile_customization_id(Profile::Minimum));
    // The minimum profile still gets its lines and every total.
    EXPECT_EQ(root.child_by_path({"InvoiceLine"}) != nullptr, !invoice.lines.empty());
    // Without breakdowns the TaxTotal holds only its TaxAmount.
    EXPECT_EQ(child_names(*root.child_by_path({"TaxTotal"})),
              std::vector<std::string>{"cbc:TaxAmount"});
    const XmlElement& totals = *root.child_by_path({"LegalMonetaryTotal"});
    // Allowance, charge, prepaid and rounding sums are left out here, while these four appear even
    // at zero.
    EXPECT_EQ(child_names(totals),
              (std::vector<std::string>{"cbc:LineExtensionAmount", "cbc:TaxExclusiveAmount",
                                        "cbc:TaxInclusiveAmount", "cbc:PayableAmount"}));
    for (const XmlElement& total : totals.children) EXPECT_EQ(total.text, "0.00") << total.name;

    // Every amount carries the currency as stored, the empty one included.
    std::size_t amounts = 0;
    visit_all(root, [&](const XmlElement& element) {
        // Every element whose local name ends in Amount must carry currencyID, and no other
        // element may.
        const bool is_amount = element.local_name.ends_with("Amount");
        const std::string_view* currency = element.attribute("currencyID");
        EXPECT_EQ(is_amount, currency != nullptr) << element.name;
        if (currency) {
            EXPECT_EQ(*currency, "") << element.name;
            ++amounts;
        }
    });
    // Makes sure the walk found amounts and so actually checked the currency rule.
    EXPECT_GT(amounts, 5u);
}

// A sum is written for each kind of document-level record present, even at 0.00; a line's own
// allowances do not count.
TEST(UblWrite, RecordTotalsFollowTheDocumentRecords) {
    // written lists the sum elements expected in LegalMonetaryTotal, in output order.
    struct Case {
        const char* label;
        std::vector<bool> document_records;  // is_charge of each
        bool line_allowance;
        std::vector<std::string> written;
    };
    const Case cases[] = {
        {"none", {}, false, {}},
        {"line allowance only", {}, true, {}},
        {"one allowance", {false}, false, {"cbc:AllowanceTotalAmount"}},
        {"one charge", {true}, true, {"cbc:ChargeTotalAmount"}},
        {"both", {true, false, true}, false, {"cbc:AllowanceTotalAmount", "cbc:ChargeTotalAmount"}},
    };
    for (const Case& c : cases) {
        Invoice invoice = preset_b2b_de();
        // Zeroed sums make any written sum read 0.00, so only the record kinds decide which sums
        // appear.
        invoice.totals.allowance_total_amount = Decimal::zero();
        invoice.totals.charge_total_amount = Decimal::zero();
        invoice.allowances_charges.clear();
        for (bool is_charge : c.document_records) {
            AllowanceCharge record;
            record.is_charge = is_charge;
            invoice.allowances_charges.push_back(record);
        }
        if (c.line_allowance) invoice.lines.front().allowances_charges.push_back(AllowanceCharge{});
        std::vector<std::string> sums;
        const XmlDocument root = written(invoice);
        for (const XmlElement& total : root.child_by_path({"LegalMonetaryTotal"})->children) {
            if (total.name == "cbc:ChargeTotalAmount" || total.name == "cbc:AllowanceTotalAmount") {
                EXPECT_EQ(total.text, "0.00") << c.label;
                sums.emplace_back(total.name);
            }
        }
        EXPECT_EQ(sums, c.written) << c.label;
    }
}

// Category "O" forbids a rate on lines, allowances and charges; a tax breakdown keeps its rate as
// stored, whatever its category.
TEST(UblWrite, CategoryOHasNoPercentButItsBreakdownHas) {
    struct Case {
        const char* category;
        bool percent;
    };
    // Only an exact O or o suppresses the percent; "O " with a trailing space and an empty
    // category keep it.
    for (const Case c :
         {Case{"O", false}, Case{"o", false}, Case{"O ", true}, Case{"S", true}, Case{"", true}}) {
        Invoice invoice = preset_b2b_de();
        invoice.tax_breakdowns = {
            TaxBreakdown{c.category, dec("19"), dec("100"), dec("19"), {}, {}}};
        invoice.lines.resize(1);
        invoice.lines[0].tax_category = c.category;
        invoice.allowances_charges = {
            AllowanceCharge{false, dec("1"), {}, {}, {}, {}, c.category, dec("19")},
            AllowanceCharge{false, dec("1"), {}, {}, {}, {}, c.category, {}}};
        const XmlDocument root_document = written(invoice);
        const XmlElement& root = root_document.root();
        const char* where = c.category;
        // The breakdown's Percent stays 19 for every category, O included.
        EXPECT_EQ(root.path_text({"TaxTotal", "TaxSubtotal", "TaxCategory", "Percent"}), "19")
            << where;
        EXPECT_EQ(root.child_by_path({"InvoiceLine", "Item", "ClassifiedTaxCategory", "Percent"}) !=
                      nullptr,
                  c.percent)
            << where;
        EXPECT_EQ(root.child_by_path({"AllowanceCharge", "TaxCategory", "Percent"}) != nullptr,
                  c.percent)
            << where;
    }
    // Without a category a document-level allowance is written as "S", with the rate when it has
    // one.
    Invoice invoice = preset_b2b_de();
    // The first record writes category S with Percent 7; the second has no rate and writes S with
    // no Percent.
    invoice.allowances_charges = {AllowanceCharge{true, dec("1"), {}, {}, {}, {}, {}, dec("7")},
                                  AllowanceCharge{true, dec("1"), {}, {}, {}, {}, {}, {}}};
    const XmlDocument root_document = written(invoice);
    const XmlElement& root = root_document.root();
    std::vector<const XmlElement*> records;
    for (const XmlElement& child : root.children) {
        if (child.local_name == "AllowanceCharge") records.push_back(&child);
    }
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->path_text({"TaxCategory", "ID"}), "S");
    EXPECT_EQ(records[0]->path_text({"TaxCategory", "Percent"}), "7");
    EXPECT_EQ(records[1]->path_text({"TaxCategory", "Percent"}), std::nullopt);
}

// Quantity 2.50 is written as 2.5 while price 12.5 becomes 12.50. An empty unit is written as C62
// on the quantity, and BaseQuantity appears only for values other than one and zero, carrying the
// line's unit exactly as stored.
TEST(UblWrite, LineQuantitiesAndUnits) {
    struct Case {
        const char* unit;
        Decimal base_quantity;
        const char* quantity_unit;
        std::optional<std::string> base_element;
    };
    const Case cases[] = {
        {"HUR", Decimal::one(), "HUR", std::nullopt},
        {"HUR", Decimal::zero(), "HUR", std::nullopt},
        {"HUR", dec("100"), "HUR", "100"},
        {"", dec("0.5"), "C62", "0.5"},
    };
    for (const Case& c : cases) {
        Invoice invoice = preset_b2b_de();
        invoice.lines.resize(1);
        invoice.lines[0].unit_code = c.unit;
        invoice.lines[0].base_quantity = c.base_quantity;
        invoice.lines[0].quantity = dec("2.50");
        invoice.lines[0].net_price = dec("12.5");
        const XmlDocument root_document = written(invoice);
        const XmlElement& root = root_document.root();
        const XmlElement& line = *root.child_by_path({"InvoiceLine"});
        const XmlElement& quantity = *line.child_by_path({"InvoicedQuantity"});
        EXPECT_EQ(quantity.text, "2.5");
        EXPECT_EQ(*quantity.attribute("unitCode"), c.quantity_unit) << c.unit;
        EXPECT_EQ(line.path_text({"Price", "PriceAmount"}), "12.50");
        const XmlElement* base = line.child_by_path({"Price", "BaseQuantity"});
        EXPECT_EQ(base ? std::optional<std::string>(base->text) : std::nullopt, c.base_element)
            << c.unit;
        if (base) {
            // For the empty unit this expects an empty unitCode on BaseQuantity, even though
            // InvoicedQuantity got C62.
            EXPECT_EQ(*base->attribute("unitCode"), c.unit);
        }
    }
}

// A seller with neither name nor trading name gets no PartyName but an empty RegistrationName, and
// an empty address still writes Country. Both tax identifiers are written, VAT first, then FC, and
// a missing endpoint scheme becomes EM.
TEST(UblWrite, PartyAndPaymentMeans) {
    Invoice invoice = preset_b2b_de();
    Party& seller = invoice.seller;
    seller.name.clear();
    seller.trading_name.reset();
    seller.vat_id = "DE123";
    seller.tax_number = "12/345";
    seller.endpoint_id = "a@b.de";
    seller.endpoint_scheme.reset();
    seller.address = Address{};
    invoice.payment_means = {PaymentMeans{"58", "SEPA", {}, {}, {}, {}},
                             PaymentMeans{"30", {}, {}, {}, {}, "BIC1"}};
    const XmlDocument root_document = written(invoice);
    const XmlElement& root = root_document.root();
    const XmlElement& party = *root.child_by_path({"AccountingSupplierParty", "Party"});
    EXPECT_EQ(*party.child_by_path({"EndpointID"})->attribute("schemeID"), "EM");
    EXPECT_EQ(party.child_by_path({"PartyName"}), nullptr);
    EXPECT_EQ(child_names(*party.child_by_path({"PostalAddress"})),
              std::vector<std::string>{"cac:Country"});
    ASSERT_NE(party.child_by_path({"PartyLegalEntity", "RegistrationName"}), nullptr);
    EXPECT_EQ(party.child_by_path({"PartyLegalEntity", "RegistrationName"})->text, "");
    std::vector<std::string> schemes;
    for (const XmlElement& child : party.children) {
        if (child.local_name == "PartyTaxScheme") {
            schemes.push_back(*child.path_text({"CompanyID"}) + "/" +
                              *child.path_text({"TaxScheme", "ID"}));
        }
    }
    // Each entry is CompanyID/scheme, so the tax number 12/345 shows as 12/345/FC.
    EXPECT_EQ(schemes, (std::vector<std::string>{"DE123/VAT", "12/345/FC"}));

    std::vector<const XmlElement*> means;
    for (const XmlElement& child : root.children) {
        if (child.local_name == "PaymentMeans") means.push_back(&child);
    }
    ASSERT_EQ(means.size(), 2u);
    // The name attribute is written only when set, and PayeeFinancialAccount only when some
    // account field is set, holding just the branch when only a BIC is given.
    EXPECT_EQ(*means[0]->child_by_path({"PaymentMeansCode"})->attribute("name"), "SEPA");
    EXPECT_EQ(means[0]->child_by_path({"PayeeFinancialAccount"}), nullptr);
    EXPECT_TRUE(means[1]->child_by_path({"PaymentMeansCode"})->attributes.empty());
    EXPECT_EQ(child_names(*means[1]->child_by_path({"PayeeFinancialAccount"})),
              std::vector<std::string>{"cac:FinancialInstitutionBranch"});
}

// Each preset plus the fully filled invoice, with a coded note added, must read back equal to
// after_ubl_round_trip's prediction; the invoice number labels a failure.
TEST(UblWrite, PresetsAndFullInvoiceComeBackUnchanged) {
    for (Invoice invoice :
         {preset_b2b_de(), preset_b2g_xrechnung(), preset_reverse_charge(),
          preset_kleinunternehmer(), preset_credit_note(), invoice_with_every_element()}) {
        invoice.notes.push_back({"AAI", "Text"});
        const Invoice back = read_ubl_ok(write_ubl(invoice));
        EXPECT_EQ(back, after_ubl_round_trip(invoice)) << invoice.invoice_number;
    }
    // The differences the round trip knows of.
    Invoice invoice = preset_b2b_de();
    // Exercises the two party adjustments that after_ubl_party_round_trip models: a schemeless
    // endpoint and a buyer known only by trading name.
    invoice.seller.endpoint_scheme.reset();
    invoice.seller.endpoint_id = "x@y.de";
    invoice.buyer.name.clear();
    invoice.buyer.trading_name = "Trade";
    const Invoice back = read_ubl_ok(write_ubl(invoice));
    EXPECT_EQ(back.seller.endpoint_scheme, "EM");
    EXPECT_EQ(back.buyer.name, "Trade");
}

}  // namespace
}  // namespace brenmoorwick
