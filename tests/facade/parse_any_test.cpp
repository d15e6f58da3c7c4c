/*
 * Checks that the format-detecting entry points agree with the direct readers. parse_any must
 * report the detected InputFormat and yield exactly the Invoice that read_cii, read_ubl or
 * invoice_from_json give on the same bytes. That includes XML placed in a PDF stream built by
 * pdf_with_stream. Errors from detection and from the readers must arrive unchanged through both
 * parse_any and parse_and_validate. Nested PDFs are read only to MAX_PDF_NESTING levels, and
 * convert_input is checked for how it normalises target names and that it reads its input before
 * judging the target.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "brenmoorwick/brenmoorwick.hpp"
#include "support/test_support.hpp"

namespace brenmoorwick {
namespace {

// A minimal hybrid PDF: one embedded-file stream holding `payload` as given.
std::string pdf_with_stream(const std::string& payload, const std::string& filter = "",
                            const std::string& head_comment = "") {
    // /Length is the payload's byte count, so the stream holds the payload byte for byte; filter
    // is pasted directly before /Subtype and callers pass it with a trailing space, while
    // head_comment lands between the header line and the object.
    std::string pdf = "%PDF-1.7\n" + head_comment + "1 0 obj\n<< /Type /EmbeddedFile " + filter +
                      "/Subtype /text#2Fxml /Length " + std::to_string(payload.size()) +
                      " >>\nstream\n";
    pdf += payload;
    // The PDF has no xref table and an empty trailer, yet the tests expect it to be read, so
    // extraction cannot depend on either.
    pdf += "\nendstream\nendobj\ntrailer\n<< >>\n%%EOF\n";
    return pdf;
}

// Each preset is written in every text syntax and parsed both through detection and through the
// matching reader, and the two invoices must be equal.
TEST(ParseAny, EveryTextFormatKeepsItsInvoice) {
    for (const Invoice& preset : {preset_b2b_de(), preset_b2g_xrechnung(), preset_credit_note()}) {
        struct Row {
            std::string bytes;
            InputFormat format;
        };
        const std::string ubl = write_ubl(preset);
        const std::vector<Row> rows = {
            {write_cii(preset), InputFormat::Cii},
            {ubl, is_credit_note(preset) ? InputFormat::UblCreditNote : InputFormat::UblInvoice},
            {invoice_to_json(preset), InputFormat::Json},
            {"\xEF\xBB\xBF  " + invoice_to_json(preset), InputFormat::Json},
        };
        for (const Row& row : rows) {
            Result<ParsedInput> parsed = parse_any(row.bytes);
            ASSERT_TRUE(parsed.ok()) << parsed.error().to_string();
            EXPECT_EQ(parsed.value().format, row.format);
            // The direct reader is picked from the expected format, and both UBL formats go
            // through read_ubl.
            Result<Invoice> direct = row.format == InputFormat::Cii ? read_cii(row.bytes)
                                     : row.format == InputFormat::Json
                                         ? invoice_from_json(row.bytes)
                                         : read_ubl(row.bytes);
            ASSERT_TRUE(direct.ok());
            EXPECT_EQ(parsed.value().invoice, direct.value());
        }
    }
}

TEST(ParseAny, PdfCarriesTheEmbeddedInvoice) {
    const Invoice credit = preset_credit_note();
    const std::string ubl = write_ubl(credit);
    // The UBL is stored raw with no /Filter, so extraction must accept an uncompressed stream;
    // format names the PDF container, not the inner UBL syntax.
    Result<ParsedInput> parsed = parse_any(pdf_with_stream(ubl));
    ASSERT_TRUE(parsed.ok()) << parsed.error().to_string();
    EXPECT_EQ(parsed.value().format, InputFormat::ZugferdPdf);
    EXPECT_EQ(parsed.value().invoice, read_ubl(ubl).value());
}

TEST(ParseAny, ErrorsPassUnchanged) {
    struct Case {
        std::string input;
        Error error;
    };
    // Each kind comes from a different stage: empty input and an unknown XML root are Format, a
    // malformed document is Xml, and a PDF with no invoice stream is Pdf.
    const std::vector<Case> cases = {
        {"", Error(Error::Kind::Format, "Empty input")},
        {"<a>",
         Error(Error::Kind::Format, "XML document is neither UN/CEFACT CII nor OASIS UBL 2.1")},
        {"<rsm:CrossIndustryInvoice>",
         Error(Error::Kind::Xml, "Unclosed XML element <rsm:CrossIndustryInvoice>")},
        {"%PDF-1.7\nno streams",
         Error(Error::Kind::Pdf,
               "No embedded ZUGFeRD / Factur-X / XRechnung XML stream found in PDF")},
        {"<!-- %PDF- --><rsm:CrossIndustryInvoice/>",
         Error(Error::Kind::Pdf,
               "No embedded ZUGFeRD / Factur-X / XRechnung XML stream found in PDF")},
    };
    for (const Case& c : cases) {
        Result<ParsedInput> parsed = parse_any(c.input);
        ASSERT_FALSE(parsed.ok()) << c.input;
        EXPECT_EQ(parsed.error(), c.error) << c.input;
        // parse_and_validate must fail with the same error, so validation never runs on input that
        // could not be read.
        Result<ValidatedInput> validated = parse_and_validate(c.input);
        ASSERT_FALSE(validated.ok());
        EXPECT_EQ(validated.error(), c.error);
    }
    // A text that detection takes for JSON fails in the JSON reader with its own error.
    Result<ParsedInput> json = parse_any("{ nope");
    ASSERT_FALSE(json.ok());
    EXPECT_EQ(json.error().kind(), Error::Kind::Json);
}

TEST(ParseAndValidate, ReportIsThatOfTheInvoice) {
    const Invoice preset = preset_b2g_xrechnung();
    Result<ValidatedInput> validated = parse_and_validate(write_cii(preset));
    ASSERT_TRUE(validated.ok());
    EXPECT_EQ(validated.value().format, InputFormat::Cii);
    // The report must be exactly what validate_invoice gives on the parsed invoice.
    EXPECT_EQ(validated.value().report, validate_invoice(validated.value().invoice));
    EXPECT_EQ(validated.value().invoice, read_cii(write_cii(preset)).value());
}

TEST(ParseAny, PdfNestingIsBounded) {
    // The comment makes each inner PDF pass the test for invoice XML.
    const std::string cii = write_cii(preset_b2b_de());
    std::string document = cii;
    // Each pass wraps the previous document, so level n holds n PDFs around the CII; with a limit
    // of 8, levels 1 to 8 must read and level 9 must fail.
    for (std::size_t level = 1; level <= MAX_PDF_NESTING + 1; ++level) {
        const std::string payload = testing::zlib_fixed_huffman(document);
        // The compressed bytes must not contain the keyword stream, so the only stream keyword in
        // the outer PDF is the one pdf_with_stream writes.
        ASSERT_EQ(payload.find("stream"), std::string::npos) << level;
        document = pdf_with_stream(payload, "/Filter /FlateDecode ", "% CrossIndustryInvoice\n");
        Result<ParsedInput> parsed = parse_any(document);
        if (level <= MAX_PDF_NESTING) {
            ASSERT_TRUE(parsed.ok()) << level << ": " << parsed.error().to_string();
            EXPECT_EQ(parsed.value().format, InputFormat::ZugferdPdf);
            EXPECT_EQ(parsed.value().invoice, read_cii(cii).value());
        } else {
            ASSERT_FALSE(parsed.ok());
            // The message names 8, so this expectation only holds while MAX_PDF_NESTING is 8.
            EXPECT_EQ(parsed.error(), Error(Error::Kind::Limit, "PDF nesting depth exceeds 8"));
        }
    }
}

// Nine PDFs, each holding the next beside two streams of a 63 MiB comment that never closes: the
// nesting limit ends the reading, and no level inflates more than the largest candidate window
// of each stream to test it.
TEST(ParseAny, NestedPdfsOfOpenCommentsStayCheap) {
    // Marked like the invoice and before it, so that each is tested.
    const std::string open_comment =
        "1 0 obj\n<< /Type /EmbeddedFile /Filter /FlateDecode >>\nstream\n" +
        testing::zlib_fixed_huffman("<!--a", std::size_t{63} << 20) + "\nendstream\nendobj\n";
    // levels[0] is the CII; levels[k] is a PDF holding two open-comment streams before a third
    // stream with levels[k-1] compressed.
    std::vector<std::string> levels = {write_cii(preset_b2b_de())};
    for (std::size_t level = 1; level <= MAX_PDF_NESTING + 1; ++level) {
        const std::string inner =
            pdf_with_stream(testing::zlib_fixed_huffman(levels.back()), "/Filter /FlateDecode ",
                            "% CrossIndustryInvoice\n" + open_comment + open_comment + "%" +
                                std::string(800, ' ') + "\n");
        levels.push_back(inner);
    }
    // extract_xml_from_pdf unwraps one level per call, so each level must yield exactly the next
    // inner document.
    for (std::size_t level = levels.size() - 1; level > 0; --level) {
        PdfScanCost cost;
        Result<std::string> xml = extract_xml_from_pdf(levels[level], cost);
        ASSERT_TRUE(xml.ok()) << level << ": " << xml.error().to_string();
        EXPECT_EQ(xml.value(), levels[level - 1]) << level;
        // Three compressed streams per level: the two open comments and the real payload.
        EXPECT_EQ(cost.compressed_streams, 3u) << level;
        // Each of the three streams may inflate at most MAX_PROLOG_ALLOWANCE_BYTES plus 2048 bytes
        // while it is tested, far below the 63 MiB each comment would expand to.
        EXPECT_LE(cost.tested_bytes, 3 * (MAX_PROLOG_ALLOWANCE_BYTES + 2048)) << level;
    }
    // parse_any follows the nesting itself and must stop with the Limit error at the ninth level.
    Result<ParsedInput> parsed = parse_any(levels.back());
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error(), Error(Error::Kind::Limit, "PDF nesting depth exceeds 8"));
}

TEST(ConvertInput, TargetNames) {
    const Invoice invoice = preset_b2b_de();
    const std::string json = invoice_to_json(invoice);
    // The json target re-serialises the invoice, so it is compared against one read-and-write of
    // the JSON rather than the input text.
    const std::string parsed_json = invoice_to_json(invoice_from_json(json).value());
    const std::string cii = write_cii(invoice_from_json(json).value());
    const std::string ubl = write_ubl(invoice_from_json(json).value());
    const std::string csv = export_datev_csv(invoice_from_json(json).value());
    const std::string html_de = render_html(invoice_from_json(json).value(), "de");
    const std::string html_en = render_html(invoice_from_json(json).value(), "en");
    ASSERT_NE(html_de, html_en);
    struct Case {
        const char* target;
        std::string output;  // empty: the error for the name below
        const char* name;
    };
    // Names are trimmed of whitespace and compared without case; inner spaces stay, so 'c i i' is
    // unknown. Error messages show the trimmed lowercase name, as ' XML' reports 'xml', and a
    // hyphen is not accepted in place of the underscore in html_en. Plain html gives the German
    // page.
    const std::vector<Case> cases = {
        {"cii", cii, ""},
        {" CII\t", cii, ""},
        {"Cii", cii, ""},
        {"xrechnung_cii", cii, ""},
        {"FacturX", cii, ""},
        {"zugferd_xml", cii, ""},
        {"ubl", ubl, ""},
        {"UBL21", ubl, ""},
        {"xrechnung_ubl", ubl, ""},
        {"json", parsed_json, ""},
        {"csv", csv, ""},
        {" DATEV\n", csv, ""},
        {"c i i", "", "c i i"},
        {"", "", ""},
        {"   ", "", ""},
        {"html", html_de, ""},
        {"Html_DE", html_de, ""},
        {" html_en ", html_en, ""},
        {" XML", "", "xml"},
        {"html-en", "", "html-en"},
    };
    for (const Case& c : cases) {
        Result<std::string> converted = convert_input(json, c.target);
        // An empty expected output marks an error case.
        if (!c.output.empty()) {
            ASSERT_TRUE(converted.ok()) << c.target;
            EXPECT_EQ(converted.value(), c.output) << c.target;
        } else {
            ASSERT_FALSE(converted.ok()) << c.target;
            EXPECT_EQ(converted.error().to_string(),
                      std::string("Format error: Unsupported target format '") + c.name +
                          "' (expected cii, ubl, json, pdf, pdf_en, html, html_en, csv)");
        }
    }
    // The input is read before the target is looked at.
    Result<std::string> unreadable = convert_input("", "nonsense");
    ASSERT_FALSE(unreadable.ok());
    // The empty-input error wins over the unknown target, so the target is never reported.
    EXPECT_EQ(unreadable.error(), Error(Error::Kind::Format, "Empty input"));
}

TEST(ConvertInput, AcrossSyntaxes) {
    const Invoice credit = preset_credit_note();
    // Each conversion must equal the source reader followed by the target writer: a UBL credit
    // note written as CII, a CII invoice as UBL, and a PDF's embedded CII as JSON.
    Result<std::string> cii = convert_input(write_ubl(credit), "cii");
    ASSERT_TRUE(cii.ok());
    EXPECT_EQ(cii.value(), write_cii(read_ubl(write_ubl(credit)).value()));
    const Invoice invoice = preset_b2b_de();
    Result<std::string> ubl = convert_input(write_cii(invoice), "ubl");
    ASSERT_TRUE(ubl.ok());
    EXPECT_EQ(ubl.value(), write_ubl(read_cii(write_cii(invoice)).value()));
    Result<std::string> from_pdf = convert_input(pdf_with_stream(write_cii(invoice)), "json");
    ASSERT_TRUE(from_pdf.ok());
    EXPECT_EQ(from_pdf.value(), invoice_to_json(read_cii(write_cii(invoice)).value()));
}

}  // namespace
}  // namespace brenmoorwick
