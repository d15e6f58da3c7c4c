/*
 * Checks invoice_from_json. The size limit is applied first, then a single leading byte order mark
 * is skipped and one JSON value is parsed in full; any text after it is ignored. A root that is
 * not an object is refused, and otherwise each field is read leniently, keeping its default or
 * becoming absent when a member is missing, blank or of the wrong type, with the first member of a
 * repeated key deciding. Totals are recalculated unless a totals object is given and recalculate
 * is not true. The helpers turn results into comparable values, and the round-trip tests pair the
 * reader with invoice_to_json.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brenmoorwick/json.hpp"
#include "brenmoorwick/model.hpp"
#include "model/json_fields.hpp"

namespace brenmoorwick {
namespace {

// The test inputs must be valid decimals, since value() is taken unchecked.
Decimal dec(std::string_view text) {
    return parse_decimal(text).value();
}

// EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions returning
// void. On failure a default Invoice is returned so the test can continue.
Invoice read(std::string_view text) {
    Result<Invoice> result = invoice_from_json(text);
    EXPECT_TRUE(result.ok()) << text << ": " << result.error().to_string();
    return result.ok() ? std::move(result).value() : Invoice{};
}

// Takes the invoice by value, so recalculate never touches the caller's copy.
Invoice recalculated(Invoice invoice) {
    recalculate(invoice);
    return invoice;
}

std::string error_of(std::string_view text) {
    Result<Invoice> result = invoice_from_json(text);
    return result.ok() ? "parsed" : result.error().to_string();
}

// A one-object JSON text, for the getters.
JsonDocument document_of(std::string_view text) {
    JsonCursor cursor{text, 0};
    Result<JsonDocument> value = parse_json_value(cursor, 0);
    EXPECT_TRUE(value.ok() && value->root().is_object()) << text;
    return std::move(value.value());
}

// name labels the SCOPED_TRACE output, and make builds the preset invoice.
struct NamedPreset {
    const char* name;
    Invoice (*make)();
};

const NamedPreset PRESETS[] = {
    {"b2b_de", preset_b2b_de},
    {"b2g_xrechnung", preset_b2g_xrechnung},
    {"reverse_charge", preset_reverse_charge},
    {"kleinunternehmer", preset_kleinunternehmer},
    {"credit_note", preset_credit_note},
};

// Unknown members and conversion_warnings are parsed but not read, so they leave the result equal
// to the recalculated default.
TEST(JsonRead, EmptyObjectIsTheRecalculatedDefault) {
    EXPECT_EQ(read("{}"), recalculated(default_invoice()));
    EXPECT_EQ(read(" {\"unknown\":[1,{\"x\":null}],\"conversion_warnings\":[\"w\"]} "),
              recalculated(default_invoice()));
}

// Only a malformed text or a root that is not an object fails. The size and depth limits further
// down fail with their own messages.
TEST(JsonRead, FailsOnlyOnMalformedJsonOrANonObjectRoot) {
    struct Case {
        std::string_view input;
        std::string_view expected;
    };
    const Case cases[] = {
        {"[]", "JSON error: Invoice JSON root must be an object"},
        {"\"{}\"", "JSON error: Invoice JSON root must be an object"},
        {"42", "JSON error: Invoice JSON root must be an object"},
        {"null", "JSON error: Invoice JSON root must be an object"},
        {"", "JSON error: Unexpected JSON token at byte 0"},
        {"  ", "JSON error: Unexpected JSON token at byte 2"},
        // Positions count from the byte after a byte order mark.
        {"\xEF\xBB\xBF", "JSON error: Unexpected JSON token at byte 0"},
        {"\xEF\xBB\xBF[1,]", "JSON error: Unexpected JSON token at byte 3"},
        {"\xEF\xBB\xBF\xEF\xBB\xBF{}", "JSON error: Unexpected JSON token at byte 0"},
        {"{\"lines\":[{\"name\" \"x\"}]}", "JSON error: Expected ':' in object"},
        {"{\"a\":1", "JSON error: Expected ',' or '}'"},
        // Malformed text deep inside a value that the reader would ignore still fails.
        {"{\"unknown\":[1,]}", "JSON error: Unexpected JSON token at byte 14"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(error_of(c.input), c.expected) << testing::PrintToString(std::string(c.input));
    }

    // The root object is depth 0, so 64 arrays inside it are the deepest that parse.
    std::string deep = "{\"notes\":" + std::string(65, '[') + std::string(65, ']') + "}";
    EXPECT_EQ(error_of(deep), "Limit exceeded: JSON nesting depth > 64");
    std::string just_inside = "{\"notes\":" + std::string(64, '[') + std::string(64, ']') + "}";
    EXPECT_EQ(error_of(just_inside), "parsed");
}

// The size limit counts every byte, the byte order mark included, and comes before any parsing:
// a text one byte too long fails with it however it is malformed.
TEST(JsonRead, TextOfMoreThan33554432BytesIsRefused) {
    // 33554432 bytes is 32 MiB, the value of MAX_JSON_BYTES.
    const std::string limit = "Limit exceeded: JSON input exceeds 33554432 bytes";
    std::string text = "\xEF\xBB\xBF{}";
    // A mark, "{}" and padding spaces that together fill the limit exactly, so the text still
    // parses.
    text.resize(MAX_JSON_BYTES, ' ');
    EXPECT_EQ(error_of(text), "parsed");
    text += ' ';
    EXPECT_EQ(error_of(text), limit);
    // Putting "[1," over "{}" makes the text malformed and one byte longer again, yet it still
    // fails only on its size.
    text.replace(3, 2, "[1,");
    EXPECT_EQ(error_of(text), limit);
}

// One value is read and the rest of the text is ignored, so a second copy of the JSON after the
// first changes nothing.
TEST(JsonRead, ByteOrderMarkAndTrailingTextAreIgnored) {
    const std::string json = invoice_to_json(preset_b2b_de());
    const Invoice plain = read(json);
    EXPECT_EQ(read("\xEF\xBB\xBF" + json), plain);
    EXPECT_EQ(read(json + " trailing {[ garbage"), plain);
    EXPECT_EQ(read(json + json), plain);
}

// Each preset must read back equal to itself and write back byte for byte the same JSON.
TEST(JsonRead, PresetsSurviveARoundTripUnchanged) {
    for (const NamedPreset& preset : PRESETS) {
        SCOPED_TRACE(preset.name);
        const Invoice original = preset.make();
        const std::string json = invoice_to_json(original);
        const Invoice back = read(json);
        EXPECT_EQ(back, original);
        EXPECT_EQ(invoice_to_json(back), json);
    }
}

// Every difference a round trip is allowed to make, in one invoice.
TEST(JsonRead, RoundTripChangesOnlyWhatTheFormatCannotCarry) {
    Invoice written = preset_b2b_de();
    written.profile = Profile::Minimum;  // disagrees with its customization_id
    written.business_process.reset();
    written.type_code = "";
    // Whitespace-only optional text comes back absent.
    written.payment_terms = " \t";
    // A blank country code in an address that is present reads back as "DE".
    written.seller.address.country_code = "";
    written.seller.contact = Contact{};
    // Bytes that are not UTF-8 pass through; the control byte is written as \u000f.
    written.seller.address.street =
        "Stra\x0f\x9f"
        "e 1";
    written.buyer.trading_name = "";
    // The note with blank content and the preceding invoice with a blank number do not come back.
    written.notes = {{std::nullopt, " "}, {"AAI", "Hinweis"}};
    written.preceding_invoices = {{"  ", "2026-01-01"}, {"RE-1", std::nullopt}};
    AllowanceCharge charge;
    charge.is_charge = true;
    // The charge amount comes back rounded to two places, 5.555 to 5.56, while base_amount and
    // percent do not come back at all.
    charge.amount = dec("5.555");
    charge.base_amount = dec("100");
    charge.percent = dec("5.555");
    charge.reason = "Fracht";
    written.allowances_charges = {charge};
    // A blank line name is replaced by "Item" and the line's 1-based position.
    written.lines[0].name = "\xC2\xA0";  // a no-break space is blank too
    // Amounts come back rounded to two places with halves away from zero: 0.004 to 0, 0.125 to
    // 0.13, -1.005 to -1.01.
    written.lines[0].line_extension_amount = dec("0.004");
    written.lines[0].allowances_charges = {charge};
    written.lines[1].description = "";
    written.tax_breakdowns[0].taxable_amount = dec("0.125");
    written.totals.tax_total_amount = dec("-1.005");
    written.conversion_warnings = {"dropped a field"};

    Invoice expected = written;
    // The profile follows the written customization_id, not the Minimum stored in the profile
    // field.
    expected.profile = Profile::En16931;
    expected.business_process = default_invoice().business_process;
    expected.type_code = "380";
    expected.payment_terms.reset();
    expected.seller.address.country_code = "DE";
    expected.seller.contact.reset();
    expected.buyer.trading_name.reset();
    expected.notes = {{"AAI", "Hinweis"}};
    expected.preceding_invoices = {{"RE-1", std::nullopt}};
    expected.allowances_charges[0].amount = dec("5.56");
    expected.allowances_charges[0].base_amount.reset();
    expected.allowances_charges[0].percent.reset();
    expected.lines[0].name = "Item 1";
    expected.lines[0].line_extension_amount = dec("0");
    expected.lines[0].allowances_charges.clear();
    expected.lines[1].description.reset();
    expected.tax_breakdowns[0].taxable_amount = dec("0.13");
    expected.totals.tax_total_amount = dec("-1.01");
    expected.conversion_warnings.clear();

    const Invoice back = read(invoice_to_json(written));
    EXPECT_EQ(back, expected);
    // What came back is what the format can carry, so it now passes through unchanged.
    EXPECT_EQ(invoice_to_json(read(invoice_to_json(back))), invoice_to_json(back));
}

// json_get_string gives the text of a string or of a number token, keeping its inner spaces. It
// gives nothing for blank text, where blank means Unicode White_Space such as U+00A0 and U+3000
// but not U+200B, and nothing for other types. json_get_bool accepts only a JSON boolean, not the
// string "true". json_get_decimal accepts a plain number, or a string whose outer spaces it trims,
// but not an exponent.
TEST(JsonRead, Getters) {
    struct Case {
        std::string_view value;
        std::optional<std::string> text;
        std::optional<bool> boolean;
        std::optional<std::string> decimal;  // format_normalized of the result
    };
    const Case cases[] = {
        {"\"abc\"", "abc", std::nullopt, std::nullopt},
        {"\" x \"", " x ", std::nullopt, std::nullopt},
        {"\"\"", std::nullopt, std::nullopt, std::nullopt},
        {"\" \\t\\n\"", std::nullopt, std::nullopt, std::nullopt},
        {"\"\\u00a0\\u3000\"", std::nullopt, std::nullopt, std::nullopt},
        {"\"\\u200b\"", "\xE2\x80\x8B", std::nullopt, std::nullopt},  // not White_Space
        {"12.50", "12.50", std::nullopt, "12.5"},
        {"-0", "-0", std::nullopt, "0"},
        {"\" 2 \"", " 2 ", std::nullopt, "2"},
        {"1e2", "1e2", std::nullopt, std::nullopt},
        {"1.2.3", "1.2.3", std::nullopt, std::nullopt},
        {"true", std::nullopt, true, std::nullopt},
        {"false", std::nullopt, false, std::nullopt},
        {"\"true\"", "true", std::nullopt, std::nullopt},
        {"null", std::nullopt, std::nullopt, std::nullopt},
        {"[\"a\"]", std::nullopt, std::nullopt, std::nullopt},
        {"{\"k\":\"a\"}", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value));
        const JsonDocument document = document_of("{\"k\":" + std::string(c.value) + "}");
        const JsonObject members = document.root().members();
        EXPECT_EQ(json_get_string(members, "k"), c.text);
        EXPECT_EQ(json_get_bool(members, "k"), c.boolean);
        std::optional<Decimal> decimal = json_get_decimal(members, "k");
        // The Decimal is compared through format_normalized, so "12.50" is checked as "12.5" and
        // "-0" as "0".
        EXPECT_EQ(decimal ? std::optional(format_normalized(*decimal)) : std::nullopt, c.decimal);
        // Keys are matched case-sensitively, so "K" never finds "k".
        EXPECT_EQ(json_get_string(members, "K"), std::nullopt);
    }

    // The first member decides, even when it gives nothing.
    const JsonDocument document = document_of("{\"k\":null,\"k\":\"1\",\"k\":true}");
    const JsonObject twice = document.root().members();
    EXPECT_EQ(json_get_string(twice, "k"), std::nullopt);
    EXPECT_EQ(json_get_bool(twice, "k"), std::nullopt);
    EXPECT_EQ(json_get_decimal(twice, "k"), std::nullopt);
    EXPECT_EQ(json_get_string(document_of("{\"k\":\"a\",\"k\":\"b\"}").root().members(), "k"), "a");
}

// A non-blank string customization_id decides the profile and is kept verbatim, leading space
// included; an identifier no profile owns gives En16931. Otherwise the identifier comes from the
// profile field. A missing or non-string profile keeps XRechnung, and unrecognised profile text
// gives En16931.
TEST(JsonRead, ProfileAndCustomizationId) {
    struct Case {
        std::string_view json;
        Profile profile;
        std::string customization_id;
    };
    const std::string xrechnung(profile_customization_id(Profile::XRechnung));
    const Case cases[] = {
        {"{}", Profile::XRechnung, xrechnung},
        {"{\"profile\":\"peppol\"}", Profile::PeppolBis3,
         std::string(profile_customization_id(Profile::PeppolBis3))},
        {"{\"profile\":\"XRECHNUNG\",\"customization_id\":\"urn:cen.eu:en16931:2017\"}",
         Profile::En16931, "urn:cen.eu:en16931:2017"},
        // The identifier decides even when it comes first in the text.
        {"{\"customization_id\":\" urn:factur-x.eu:1p0:minimum\",\"profile\":\"BASIC\"}",
         Profile::Minimum, " urn:factur-x.eu:1p0:minimum"},
        {"{\"profile\":\"BASIC\",\"customization_id\":\"  \"}", Profile::Basic,
         std::string(profile_customization_id(Profile::Basic))},
        {"{\"customization_id\":\"\"}", Profile::XRechnung, xrechnung},
        {"{\"profile\":null,\"customization_id\":[]}", Profile::XRechnung, xrechnung},
        {"{\"profile\":\"something else\"}", Profile::En16931, "urn:cen.eu:en16931:2017"},
        {"{\"customization_id\":\"my-own-id\"}", Profile::En16931, "my-own-id"},
    };
    for (const Case& c : cases) {
        Invoice invoice = read(c.json);
        EXPECT_EQ(invoice.profile, c.profile) << c.json;
        EXPECT_EQ(invoice.customization_id, c.customization_id) << c.json;
    }
}

TEST(JsonRead, RootTextsKeepTheirDefaultsOrBecomeAbsent) {
    // A null business_process keeps its default and a blank type_code becomes "380". The blank
    // invoice_number becomes an empty string, while blank or non-string optional texts become
    // absent.
    Invoice defaults = read(
        "{\"business_process\":null,\"invoice_number\":\" \","
        "\"type_code\":\"\",\"currency\":1,\"due_date\":\"\","
        "\"buyer_reference\":false,\"payment_terms\":\"\\n\"}");
    EXPECT_EQ(defaults.business_process, default_invoice().business_process);
    EXPECT_EQ(defaults.invoice_number, "");
    EXPECT_EQ(defaults.type_code, "380");
    EXPECT_EQ(defaults.currency, "1");  // a number is taken as its token text
    EXPECT_EQ(defaults.due_date, std::nullopt);
    EXPECT_EQ(defaults.buyer_reference, std::nullopt);
    EXPECT_EQ(defaults.payment_terms, std::nullopt);

    // Non-blank texts are kept exactly as written, surrounding spaces and letter case included.
    Invoice given = read(
        "{\"business_process\":\"bp\",\"invoice_number\":\" R-1 \","
        "\"type_code\":\"381\",\"currency\":\"usd\",\"due_date\":\"2026-01-31\","
        "\"period_end\":\"2026-01-31\",\"project_reference\":\"P\"}");
    EXPECT_EQ(given.business_process, "bp");
    EXPECT_EQ(given.invoice_number, " R-1 ");
    EXPECT_EQ(given.type_code, "381");
    EXPECT_EQ(given.currency, "usd");
    EXPECT_EQ(given.due_date, "2026-01-31");
    EXPECT_EQ(given.period_end, "2026-01-31");
    EXPECT_EQ(given.project_reference, "P");
}

TEST(JsonRead, Parties) {
    // A contact whose fields are all null comes back absent. A seller without an address object
    // gets an empty Address, while the buyer's address object with a blank country code gets "DE".
    // A null buyer name becomes an empty string.
    Invoice invoice = read(
        "{\"seller\":{\"name\":\"S\",\"vat_id\":\"DE1\",\"contact\":{\"name\":null,"
        "\"phone\":null,\"email\":null}},"
        "\"buyer\":{\"name\":null,\"address\":{\"street\":\"Weg 1\",\"country_code\":\" \"},"
        "\"contact\":{\"email\":\"a@b.example\"}}}");
    EXPECT_EQ(invoice.seller.name, "S");
    EXPECT_EQ(invoice.seller.vat_id, "DE1");
    EXPECT_EQ(invoice.seller.address, Address{});  // no address object: not even "DE"
    EXPECT_EQ(invoice.seller.contact, std::nullopt);
    EXPECT_EQ(invoice.buyer.name, "");
    EXPECT_EQ(invoice.buyer.address, (Address{"Weg 1", std::nullopt, "", "", std::nullopt, "DE"}));
    EXPECT_EQ(invoice.buyer.contact, (Contact{std::nullopt, std::nullopt, "a@b.example"}));

    // A party that is not an object, or a second member, leaves the default party.
    Invoice ignored = read("{\"seller\":\"S\",\"buyer\":[],\"buyer\":{\"name\":\"B\"}}");
    EXPECT_EQ(ignored.seller, default_invoice().seller);
    EXPECT_EQ(ignored.buyer, default_invoice().buyer);

    Party party =
        party_from_json(document_of("{\"id\":7,\"address\":{\"line2\":\"2. "
                                    "OG\",\"subdivision\":\"\",\"country_code\":\"AT\"},"
                                    "\"address\":{\"country_code\":\"CH\"},\"contact\":\"x\"}")
                            .root()
                            .members());
    EXPECT_EQ(party.id, "7");
    EXPECT_EQ(party.address, (Address{"", "2. OG", "", "", std::nullopt, "AT"}));
    EXPECT_EQ(party.contact, std::nullopt);
}

TEST(JsonRead, ListsSkipWhatTheyCannotUse) {
    // String notes are kept even when blank, while object notes need non-blank content. Preceding
    // invoices need an object with a non-blank number. Payment means without a type code get "58".
    // In an allowance or charge, the string "true" is not a boolean and "x" is not an amount. A
    // breakdown without a category code gets "S". Elements of the wrong type are skipped.
    Invoice invoice = read(
        "{\"notes\":[\"\",\" \",{\"content\":\"  \"},{\"content\":\"x\",\"subject_code\":\"AAI\"},"
        "5,{\"subject_code\":\"REG\"},null],"
        "\"preceding_invoices\":[{\"number\":\" \"},\"R0\",{\"number\":\"R1\"},"
        "{\"number\":\"R2\",\"issue_date\":\"2026-01-01\"}],"
        "\"payment_means\":[{},null,{\"type_code\":\"30\",\"iban\":\"DE02\",\"bic\":\"\"}],"
        "\"allowances_charges\":[{\"is_charge\":\"true\",\"amount\":\"x\"},[],"
        "{\"is_charge\":true,\"amount\":\"5.5\",\"base_amount\":\"100\",\"percent\":5.5,"
        "\"reason_code\":\"FC\",\"reason\":\"Fracht\",\"tax_category\":\"S\",\"tax_rate\":\"19\"}],"
        "\"tax_breakdowns\":[{},{\"category_code\":\"E\",\"rate_percent\":\"0\","
        "\"taxable_amount\":\"10\",\"exemption_reason\":\"Kleinunternehmer\"}],"
        "\"totals\":{}}");

    EXPECT_EQ(invoice.notes,
              (std::vector<Note>{{std::nullopt, ""}, {std::nullopt, " "}, {"AAI", "x"}}));
    EXPECT_EQ(invoice.preceding_invoices,
              (std::vector<PrecedingInvoice>{{"R1", std::nullopt}, {"R2", "2026-01-01"}}));

    ASSERT_EQ(invoice.payment_means.size(), 2u);
    PaymentMeans untyped;
    untyped.type_code = "58";
    EXPECT_EQ(invoice.payment_means[0], untyped);
    EXPECT_EQ(invoice.payment_means[1],
              (PaymentMeans{"30", std::nullopt, std::nullopt, "DE02", std::nullopt, std::nullopt}));

    ASSERT_EQ(invoice.allowances_charges.size(), 2u);
    EXPECT_EQ(invoice.allowances_charges[0], AllowanceCharge{});
    EXPECT_EQ(invoice.allowances_charges[1],
              (AllowanceCharge{true, dec("5.5"), dec("100"), dec("5.5"), "FC", "Fracht", "S",
                               dec("19")}));

    TaxBreakdown standard;
    standard.category_code = "S";
    TaxBreakdown exempt;
    exempt.category_code = "E";
    exempt.taxable_amount = dec("10");
    exempt.exemption_reason = "Kleinunternehmer";
    EXPECT_EQ(invoice.tax_breakdowns, (std::vector<TaxBreakdown>{standard, exempt}));

    // A list member that is not an array gives an empty list, and so does a later array under a
    // repeated key, because the first member decides.
    for (std::string_view not_arrays :
         {"{\"notes\":\"n\",\"preceding_invoices\":{},\"payment_means\":null,"
          "\"allowances_charges\":1,\"tax_breakdowns\":{\"category_code\":\"S\"},\"totals\":{}}",
          "{\"notes\":{},\"notes\":[\"n\"],\"payment_means\":true,\"payment_means\":[{}]}"}) {
        Invoice empty = read(not_arrays);
        EXPECT_TRUE(empty.notes.empty());
        EXPECT_TRUE(empty.preceding_invoices.empty());
        EXPECT_TRUE(empty.payment_means.empty());
        EXPECT_TRUE(empty.allowances_charges.empty());
        EXPECT_TRUE(empty.tax_breakdowns.empty());
    }
}

TEST(JsonRead, LineDefaultsAndPositions) {
    // Elements that are not objects are skipped but still take a position. The first object is
    // element 2 of the array, so its default id is "2" and its default name "Item 2". Blank id and
    // name fall back the same way, while a number tax rate of 0 is taken as given.
    Invoice invoice = read(
        "{\"lines\":[1,{},{\"name\":\"  \",\"id\":\"\"},\"x\",{\"id\":\"A\",\"name\":\"N\","
        "\"unit_code\":\"HUR\",\"tax_category\":\"AE\",\"tax_rate\":0,\"description\":\" \","
        "\"seller_item_id\":\"S-1\",\"period_start\":\"2026-01-01\"}],\"totals\":{}}");
    ASSERT_EQ(invoice.lines.size(), 3u);

    InvoiceLine defaults;
    defaults.id = "2";
    defaults.name = "Item 2";
    defaults.quantity = Decimal::one();
    defaults.unit_code = "C62";
    defaults.base_quantity = Decimal::one();
    defaults.tax_category = "S";
    defaults.tax_rate = Decimal::from_int(19);
    EXPECT_EQ(invoice.lines[0], defaults);

    EXPECT_EQ(invoice.lines[1].id, "3");
    EXPECT_EQ(invoice.lines[1].name, "Item 3");

    const InvoiceLine& given = invoice.lines[2];
    EXPECT_EQ(given.id, "A");
    EXPECT_EQ(given.name, "N");
    EXPECT_EQ(given.unit_code, "HUR");
    EXPECT_EQ(given.tax_category, "AE");
    EXPECT_EQ(given.tax_rate, Decimal::zero());
    EXPECT_EQ(given.description, std::nullopt);
    EXPECT_EQ(given.seller_item_id, "S-1");
    EXPECT_EQ(given.period_start, "2026-01-01");
}

// Quantity goes through the decimal getter, so 1e2 is refused and the default 1 is kept. A valid
// line_extension_amount is kept as written, unrounded (5.555). Otherwise the amount is quantity
// times net price rounded to two places: 3 x 2.5 = 7.5, and 1.005 gives 1.01.
TEST(JsonRead, LineQuantityAndAmount) {
    struct Case {
        std::string_view line;
        std::string_view quantity;
        std::string_view amount;
    };
    // Read with a totals object, so that the amounts are the reader's, not recalculate's.
    const Case cases[] = {
        {"{\"quantity\":2}", "2", "0"},
        {"{\"quantity\":\"2\"}", "2", "0"},
        {"{\"quantity\":\" 2 \"}", "2", "0"},
        {"{\"quantity\":1e2}", "1", "0"},
        {"{\"quantity\":null,\"net_price\":\"3\"}", "1", "3"},
        {"{\"net_price\":\"1.005\",\"quantity\":1}", "1", "1.01"},
        {"{\"net_price\":\"-1.005\"}", "1", "-1.01"},
        // The base quantity takes no part in the amount the reader derives.
        {"{\"net_price\":\"2.5\",\"quantity\":\"3\",\"base_quantity\":\"10\"}", "3", "7.5"},
        {"{\"net_price\":\"2\",\"line_extension_amount\":\"5.555\"}", "1", "5.555"},
        {"{\"net_price\":\"2\",\"line_extension_amount\":\"abc\"}", "1", "2"},
    };
    for (const Case& c : cases) {
        Invoice invoice = read("{\"lines\":[" + std::string(c.line) + "],\"totals\":{}}");
        ASSERT_EQ(invoice.lines.size(), 1u) << c.line;
        EXPECT_EQ(invoice.lines[0].quantity, dec(c.quantity)) << c.line;
        EXPECT_EQ(invoice.lines[0].line_extension_amount, dec(c.amount)) << c.line;
    }

    // The first "lines" member decides: an object there gives no lines, and a second array is
    // ignored.
    EXPECT_EQ(read("{\"lines\":{},\"lines\":[{}]}").lines.size(), 0u);
    EXPECT_EQ(read("{\"lines\":[{}],\"lines\":[{},{}]}").lines.size(), 1u);
}

// Recalculation happens when the first totals member is missing or not an object, or when the
// root's first recalculate member is the boolean true. A string "true", a recalculate inside
// totals, or a true after a null does not count.
TEST(JsonRead, WrittenTotalsAreKeptUnlessRecalculationIsAsked) {
    // One line of 2 x 10.00 at 19 %, a breakdown that does not match it, and totals of its own.
    const std::string body =
        "\"lines\":[{\"net_price\":\"10\",\"quantity\":\"2\",\"line_extension_amount\":\"1.00\"}],"
        "\"tax_breakdowns\":[{\"category_code\":\"Z\",\"taxable_amount\":\"7\"}]";
    struct Case {
        std::string_view rest;
        bool recalculated;
    };
    const Case cases[] = {
        {"", true},
        {",\"totals\":{\"payable_amount\":\"99.99\"}", false},
        {",\"totals\":{\"payable_amount\":\"99.99\"},\"recalculate\":false", false},
        {",\"totals\":{\"payable_amount\":\"99.99\"},\"recalculate\":\"true\"", false},
        {",\"totals\":{\"payable_amount\":\"99.99\",\"recalculate\":true}", false},
        {",\"recalculate\":true,\"totals\":{\"payable_amount\":\"99.99\"}", true},
        {",\"totals\":{\"payable_amount\":\"99.99\"},\"recalculate\":null,\"recalculate\":true",
         false},
        {",\"totals\":null,\"recalculate\":false", true},
        {",\"totals\":[],\"recalculate\":false", true},
        {",\"totals\":null,\"totals\":{\"payable_amount\":\"99.99\"}", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rest));
        Invoice invoice = read("{" + body + std::string(c.rest) + "}");
        if (c.recalculated) {
            // Recalculated: 2 x 10 = 20, plus 19 % tax of 3.80, gives 23.80, and the breakdown is
            // rebuilt as category S.
            EXPECT_EQ(invoice.lines[0].line_extension_amount, dec("20"));
            ASSERT_EQ(invoice.tax_breakdowns.size(), 1u);
            EXPECT_EQ(invoice.tax_breakdowns[0].category_code, "S");
            EXPECT_EQ(invoice.totals.payable_amount, dec("23.80"));
        } else {
            // Kept as read: the written "1.00" equals the decimal 1, the breakdown keeps category
            // Z, and only payable_amount is set.
            EXPECT_EQ(invoice.lines[0].line_extension_amount, dec("1"));
            ASSERT_EQ(invoice.tax_breakdowns.size(), 1u);
            EXPECT_EQ(invoice.tax_breakdowns[0].category_code, "Z");
            Totals totals;
            totals.payable_amount = dec("99.99");
            EXPECT_EQ(invoice.totals, totals);
        }
    }

    // An empty totals object: nine zeros, and the breakdowns as read.
    Invoice zeros = read("{\"tax_breakdowns\":[{\"tax_amount\":\"3\"}],\"totals\":{}}");
    EXPECT_EQ(zeros.totals, Totals{});
    ASSERT_EQ(zeros.tax_breakdowns.size(), 1u);
    EXPECT_EQ(zeros.tax_breakdowns[0].tax_amount, dec("3"));
}

// A JSON array of `count` copies of `element`.
std::string repeated(std::string_view element, std::size_t count) {
    std::string out = "[";
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) out += ',';
        out += element;
    }
    return out + "]";
}

// All the lists the reader takes share one bound, elements it skips included; what it does not
// read (an unknown key, a repeated key, the warnings) costs nothing and is not counted.
TEST(JsonRead, ListsHoldAtMost100000EntriesInAll) {
    const std::string limit = "Limit exceeded: JSON list entry count exceeds 100000";
    ASSERT_EQ(MAX_JSON_LIST_ENTRIES, 100000u);
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    // 60000 lines plus 40000 notes make exactly 100000 entries, so one more note goes over.
    const std::string lines = "\"lines\":" + repeated("{}", 60000);
    // The lists before "lines" hold 1 + 2 + 3 + 4 + 5 = 15 entries, so 100000 - 15 lines meet the
    // bound exactly and 100000 - 14 exceed it by one.
    const std::string spread = "{\"notes\":" + repeated("\"n\"", 1) +
                               ",\"preceding_invoices\":" + repeated("{\"number\":\"1\"}", 2) +
                               ",\"payment_means\":" + repeated("{}", 3) +
                               ",\"allowances_charges\":" + repeated("{}", 4) +
                               ",\"tax_breakdowns\":" + repeated("{}", 5) + ",\"lines\":";
    const std::vector<Case> cases = {
        {"two lists at the bound", "{" + lines + ",\"notes\":" + repeated("\"n\"", 40000) + "}",
         "parsed"},
        {"two lists over it", "{" + lines + ",\"notes\":" + repeated("\"n\"", 40001) + "}", limit},
        {"notes read first, lines over it",
         "{\"notes\":" + repeated("\"n\"", 40001) + "," + lines + "}", limit},
        {"every list at the bound", spread + repeated("{}", 100000 - 15) + "}", "parsed"},
        {"every list over it", spread + repeated("{}", 100000 - 14) + "}", limit},
        {"skipped elements count", "{\"lines\":" + repeated("0", 100001) + "}", limit},
        {"lists not read",
         "{\"conversion_warnings\":" + repeated("\"w\"", 100001) +
             ",\"extra\":" + repeated("{}", 100001) + ",\"lines\":[{}]" +
             ",\"lines\":" + repeated("{}", 100001) + "}",
         "parsed"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(error_of(c.text), c.expected) << c.name;
    }
    const Invoice at_bound = read(cases[0].text);
    EXPECT_EQ(at_bound.lines.size(), 60000u);
    EXPECT_EQ(at_bound.notes.size(), 40000u);
    // The last line's default name comes from its position, 60000.
    EXPECT_EQ(at_bound.lines.back().name, "Item 60000");
    // The second "lines" member is never read, so only the single line of the first one is kept.
    EXPECT_EQ(read(cases[6].text).lines.size(), 1u);
}

}  // namespace
}  // namespace brenmoorwick
