/*
 * Checks invoice_to_json against hand-written expected text. A default invoice must match byte for
 * byte, while a filled invoice is checked piece by piece with substring searches. The expectations
 * pin the writer's rules: keys in a fixed order, absent optionals as null, and empty vectors as
 * []. They also fix number forms: money amounts have two decimals, while rates and quantities use
 * normalized form. Some model fields, such as base_amount, percent and line-level records, are
 * left out entirely.
 */
#include <gtest/gtest.h>

#include "brenmoorwick/model.hpp"

namespace brenmoorwick {
namespace {

// Calls value() on the parse result, so a malformed literal fails the test at once rather than
// producing some default Decimal.
Decimal dec(const char* text) {
    return parse_decimal(text).value();
}

// Written out from the key tables, not from the writer's output.
const char* const DEFAULT_PARTY =
    "{\"id\":null,\"name\":\"\",\"trading_name\":null,\"registration_id\":null,\"vat_id\":null,"
    "\"tax_number\":null,\"legal_form\":null,\"endpoint_id\":null,\"endpoint_scheme\":null,"
    "\"address\":{\"street\":\"\",\"line2\":null,\"city\":\"\",\"postal_code\":\"\","
    "\"subdivision\":null,\"country_code\":\"\"},\"contact\":null}";

// The whole string is compared, so any change to key order, spacing or a default value breaks this
// test. Seller and buyer both use DEFAULT_PARTY because a default party serializes the same way on
// both sides.
TEST(InvoiceToJson, DefaultInvoiceIsByteExact) {
    std::string expected =
        std::string("{\"profile\":\"XRECHNUNG\",") +
        "\"customization_id\":\"urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:"
        "xrechnung_3.0\","
        "\"business_process\":\"urn:fdc:peppol.eu:2017:poacc:billing:01:1.0\","
        "\"invoice_number\":\"\",\"issue_date\":\"\",\"due_date\":null,\"type_code\":\"380\","
        "\"currency\":\"EUR\",\"buyer_reference\":null,\"order_reference\":null,"
        "\"contract_reference\":null,\"project_reference\":null,\"delivery_date\":null,"
        "\"period_start\":null,\"period_end\":null,\"payment_terms\":null,"
        "\"seller\":" +
        DEFAULT_PARTY + ",\"buyer\":" + DEFAULT_PARTY +
        ",\"notes\":[],\"preceding_invoices\":[],\"payment_means\":[],"
        "\"allowances_charges\":[],\"tax_breakdowns\":[],"
        "\"totals\":{\"line_extension_amount\":\"0.00\",\"allowance_total_amount\":\"0.00\","
        "\"charge_total_amount\":\"0.00\",\"tax_exclusive_amount\":\"0.00\","
        "\"tax_total_amount\":\"0.00\",\"tax_inclusive_amount\":\"0.00\","
        "\"prepaid_amount\":\"0.00\",\"rounding_amount\":\"0.00\",\"payable_amount\":\"0.00\"},"
        "\"lines\":[]}";
    EXPECT_EQ(invoice_to_json(default_invoice()), expected);
}

// Each record kind is matched as one substring, so the expected text pins both its key order and
// how each value is written. The amount 12.5 becomes "12.50", and the allowance of -0.004 rounds
// to "0.00" with no sign. A tax_rate of 19.00 becomes "19", and a quantity of 2.500 becomes "2.5".
TEST(InvoiceToJson, RecordsUseTheirKeyOrderAndValueForms) {
    Invoice invoice = default_invoice();
    invoice.notes.push_back({std::nullopt, "Hinweis"});
    // Whitespace-only content is written exactly as given; it is not trimmed to an empty string or
    // turned into null.
    invoice.notes.push_back({"AAI", "  "});
    invoice.preceding_invoices.push_back({"R-1", "2026-01-02"});
    invoice.payment_means.push_back({"58", "SEPA", "R-2", "DE02", "Acme", "BIC"});
    AllowanceCharge charge;
    charge.is_charge = true;
    charge.amount = dec("12.5");
    charge.base_amount = dec("100");  // not carried by the canonical JSON
    charge.percent = dec("12.5");
    charge.reason_code = "FC";
    charge.tax_category = "S";
    charge.tax_rate = dec("19.00");
    AllowanceCharge allowance;
    allowance.amount = dec("-0.004");
    invoice.allowances_charges = {charge, allowance};
    invoice.tax_breakdowns.push_back(
        {"E", dec("0"), dec("480"), dec("0"), "Befreit", std::nullopt});
    InvoiceLine line;
    line.id = "7";
    line.name = "Widget";
    line.quantity = dec("2.500");
    line.unit_code = "C62";
    line.net_price = dec("0.123456");
    line.base_quantity = dec("1");
    line.line_extension_amount = dec("0.31");
    line.tax_category = "S";
    line.tax_rate = dec("19");
    line.allowances_charges.push_back(charge);  // line-level records are not carried either
    invoice.lines.push_back(line);
    // The quotes inside the first warning must come out escaped as \" in the JSON string.
    invoice.conversion_warnings = {"first \"one\"", "second"};

    std::string json = invoice_to_json(invoice);
    auto contains = [&](const std::string& part) {
        EXPECT_NE(json.find(part), std::string::npos) << part << "\n in " << json;
    };
    contains(
        "\"notes\":[{\"subject_code\":null,\"content\":\"Hinweis\"},"
        "{\"subject_code\":\"AAI\",\"content\":\"  \"}]");
    contains("\"preceding_invoices\":[{\"number\":\"R-1\",\"issue_date\":\"2026-01-02\"}]");
    contains(
        "\"payment_means\":[{\"type_code\":\"58\",\"information\":\"SEPA\",\"payment_id\":"
        "\"R-2\",\"iban\":\"DE02\",\"account_name\":\"Acme\",\"bic\":\"BIC\"}]");
    contains(
        "\"allowances_charges\":[{\"is_charge\":true,\"amount\":\"12.50\",\"reason_code\":"
        "\"FC\",\"reason\":null,\"tax_category\":\"S\",\"tax_rate\":\"19\"},"
        "{\"is_charge\":false,\"amount\":\"0.00\",\"reason_code\":null,\"reason\":null,"
        "\"tax_category\":null,\"tax_rate\":null}]");
    contains(
        "\"tax_breakdowns\":[{\"category_code\":\"E\",\"rate_percent\":\"0\","
        "\"taxable_amount\":\"480.00\",\"tax_amount\":\"0.00\",\"exemption_reason\":"
        "\"Befreit\",\"exemption_reason_code\":null}]");
    // The lines block is followed directly by conversion_warnings and the closing brace. This
    // shows the warnings come after the lines and close the object. The line object has no
    // allowances_charges key.
    contains(
        "\"lines\":[{\"id\":\"7\",\"name\":\"Widget\",\"description\":null,\"note\":null,"
        "\"seller_item_id\":null,\"buyer_item_id\":null,\"order_line_id\":null,"
        "\"quantity\":\"2.5\",\"unit_code\":\"C62\",\"net_price\":\"0.123456\","
        "\"base_quantity\":\"1\",\"line_extension_amount\":\"0.31\",\"tax_category\":\"S\","
        "\"tax_rate\":\"19\",\"period_start\":null,\"period_end\":null}],"
        "\"conversion_warnings\":[\"first \\\"one\\\"\",\"second\"]}");
    // base_amount is set on both the document charge and the line's record, so its absence proves
    // that neither level writes it.
    EXPECT_EQ(json.find("base_amount"), std::string::npos);
    EXPECT_EQ(json.find("\"percent\""), std::string::npos);
    EXPECT_EQ(json.back(), '}');
}

// A present but empty Contact is written as an object whose three fields are null, unlike an
// absent contact, which is written as null. Both forms appear in one output because only the
// seller gets a contact.
TEST(InvoiceToJson, ContactWithoutTextsIsAnObjectOfNulls) {
    Invoice invoice = default_invoice();
    invoice.seller.contact = Contact{};
    std::string json = invoice_to_json(invoice);
    EXPECT_NE(json.find("\"contact\":{\"name\":null,\"phone\":null,\"email\":null}"),
              std::string::npos);
    EXPECT_NE(json.find("\"contact\":null"), std::string::npos);  // the buyer has none
}

}  // namespace
}  // namespace brenmoorwick
