/*
 * Checks the target names accepted by convert_input. Each of four input kinds (CII, UBL, canonical
 * JSON, and a PDF carrying the CII) is parsed with parse_any. For every name in TARGETS and each
 * of its spellings, the conversion must equal, byte for byte, what the matching producer writes
 * for the parsed invoice. Further tests check the leading bytes of each output kind and the exact
 * error for names that match no target.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "brenmoorwick/brenmoorwick.hpp"

// Every target name of the conversion, with the letter-case and white-space variants a caller may
// use, gives the output of its producer for each kind of input.
namespace brenmoorwick {
namespace {

// Builds a minimal PDF-like text whose embedded file stream holds the XML. /Length is the XML's
// byte count, and "#2F" is the PDF name escape for '/', giving the subtype text/xml.
std::string pdf_carrying(const std::string& xml) {
    return "%PDF-1.7\n1 0 obj\n<< /Type /EmbeddedFile /Subtype /text#2Fxml /Length " +
           std::to_string(xml.size()) + " >>\nstream\n" + xml +
           "\nendstream\nendobj\ntrailer\n<< >>\n%%EOF\n";
}

// produce is a plain function pointer, so producers that need a language argument get the
// one-argument wrappers below.
struct Target {
    const char* name;
    std::string (*produce)(const Invoice&);
};

std::string pdf_de(const Invoice& invoice) {
    return generate_pdf(invoice, "de");
}
std::string pdf_en(const Invoice& invoice) {
    return generate_pdf(invoice, "en");
}
std::string html_de(const Invoice& invoice) {
    return render_html(invoice, "de");
}
std::string html_en(const Invoice& invoice) {
    return render_html(invoice, "en");
}
std::string json(const Invoice& invoice) {
    return invoice_to_json(invoice);
}

// Aliases share a producer, and names without a language suffix give German PDF and HTML.
const Target TARGETS[] = {
    {"cii", write_cii},
    {"xrechnung_cii", write_cii},
    {"facturx", write_cii},
    {"zugferd_xml", write_cii},
    {"ubl", write_ubl},
    {"ubl21", write_ubl},
    {"xrechnung_ubl", write_ubl},
    {"json", json},
    {"pdf", pdf_de},
    {"pdfa3", pdf_de},
    {"zugferd", pdf_de},
    {"zugferd_pdf", pdf_de},
    {"pdf_en", pdf_en},
    {"html", html_de},
    {"html_de", html_de},
    {"html_en", html_en},
    {"csv", export_datev_csv},
    {"datev", export_datev_csv},
};

// Only ASCII a to z change, so the bytes of multi-byte UTF-8 sequences pass through untouched.
std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

TEST(ConvertTable, EveryTargetForEveryInputKind) {
    const Invoice invoice = preset_b2g_xrechnung();
    const std::string cii = write_cii(invoice);
    const std::string ubl = write_ubl(invoice);
    const std::string canonical = invoice_to_json(invoice);
    const std::pair<const char*, std::string> inputs[] = {
        {"cii", cii}, {"ubl", ubl}, {"json", canonical}, {"pdf", pdf_carrying(cii)}};
    for (const auto& [kind, bytes] : inputs) {
        Result<ParsedInput> parsed = parse_any(bytes);
        ASSERT_TRUE(parsed.ok()) << kind;
        for (const Target& target : TARGETS) {
            // The expected output comes from the invoice as parse_any read it. Any loss in reading
            // is therefore the same on both sides, and only the name lookup is tested.
            const std::string expected = target.produce(parsed.value().invoice);
            // The spellings are exact, upper case, with ASCII blanks around, and upper case
            // between non-ASCII UTF-8 white space; each must reach the same producer.
            for (const std::string& spelling : {std::string(target.name), upper(target.name),
                                                " \t" + std::string(target.name) + "\n",
                                                "\xE2\x80\x83" + upper(target.name) + "\xC2\xA0"}) {
                Result<std::string> converted = convert_input(bytes, spelling);
                ASSERT_TRUE(converted.ok()) << kind << " to '" << spelling << "'";
                EXPECT_EQ(converted.value(), expected) << kind << " to '" << spelling << "'";
            }
        }
    }
}

TEST(ConvertTable, OutputKinds) {
    const std::string cii = write_cii(preset_b2b_de());
    const std::pair<const char*, const char*> starts[] = {
        {"cii", "<?xml"},
        {"ubl", "<?xml"},
        {"json", "{\"profile\":"},
        {"pdf", "%PDF-"},
        {"html", "<!DOCTYPE html>"},
        {"csv", "Umsatz (ohne Soll/Haben-Kz);"},
    };
    for (const auto& [target, start] : starts) {
        Result<std::string> converted = convert_input(cii, target);
        ASSERT_TRUE(converted.ok()) << target;
        // rfind from position 0 can only match at the start, so this is a prefix test.
        EXPECT_EQ(converted.value().rfind(start, 0), 0u) << target;
    }
    EXPECT_NE(convert_input(cii, "cii").value().find("CrossIndustryInvoice"), std::string::npos);
    EXPECT_NE(convert_input(cii, "ubl").value().find("<ubl:Invoice"), std::string::npos);
    EXPECT_NE(convert_input(cii, "pdf").value(), convert_input(cii, "pdf_en").value());
    EXPECT_NE(convert_input(cii, "html").value(), convert_input(cii, "html_en").value());
}

TEST(ConvertTable, NamesThatMatchNothing) {
    const std::string cii = write_cii(preset_b2b_de());
    // The second column is the name as the error quotes it: lower-cased with outer white space
    // removed and inner spaces kept. An all-blank name is quoted as empty.
    const std::pair<const char*, const char*> cases[] = {
        {"c i i", "c i i"},   {"", ""},
        {" \t ", ""},         {" XML", "xml"},
        {"pdf-en", "pdf-en"}, {"html_fr", "html_fr"},
        {"PDF_DE", "pdf_de"}, {"ubl 2.1", "ubl 2.1"},
    };
    for (const auto& [target, name] : cases) {
        Result<std::string> converted = convert_input(cii, target);
        ASSERT_FALSE(converted.ok()) << target;
        EXPECT_EQ(converted.error().to_string(),
                  std::string("Format error: Unsupported target format '") + name +
                      "' (expected cii, ubl, json, pdf, pdf_en, html, html_en, csv)");
    }
}

}  // namespace
}  // namespace brenmoorwick
