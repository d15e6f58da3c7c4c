/*
 * Drives detect_format through a table of inputs, each expecting either a format or an exact
 * Format error. The cases fix the order of the checks. First come empty input, a "%PDF-" marker
 * starting within the first 1024 bytes, and UTF-8 validity. Next, leading byte order marks and
 * white space before a brace mean JSON. Last, the text CrossIndustryInvoice, which wins over UBL
 * namespaces even inside a comment, is searched within a 4096-byte window that starts after a
 * prolog counted up to 16384 bytes. A second test fixes the printed format names.
 */
#include <gtest/gtest.h>

#include <string>

#include "brenmoorwick/facade.hpp"

namespace brenmoorwick {
namespace {

// Errors are compared by Error equality, with kind Format and these exact messages.
const char* const NEITHER = "XML document is neither UN/CEFACT CII nor OASIS UBL 2.1";
const char* const UNRECOGNIZED =
    "Unrecognized input format (expected CII XML, UBL 2.1 XML, ZUGFeRD PDF/A-3b, or JSON)";

// `prefix` then filler up to `marker_end`, where the marker ends: the marker's last byte is byte
// number `marker_end` of the text (counting from 1).
std::string marker_ending_at(const std::string& prefix, std::size_t marker_end,
                             const std::string& marker) {
    // marker_end must be at least the sizes of prefix and marker together, or the filler count
    // wraps around. For prefix "<", end 4096 and the 20-byte "CrossIndustryInvoice", there are
    // 4075 'x's, so the marker's last byte is byte 4096, followed by "/>".
    std::string text = prefix;
    text.append(marker_end - prefix.size() - marker.size(), 'x');
    text += marker;
    text += "/>";
    return text;
}

// The result is exactly length bytes: 4 for "<!--", length - 7 filler bytes and 3 for "-->". So
// length must be at least 7.
std::string long_comment(std::size_t length) {
    std::string comment = "<!--";
    comment.append(length - 7, 'c');
    comment += "-->";
    return comment;
}

struct Case {
    std::string name;
    std::string input;
    std::optional<InputFormat> format;  // none: the error below
    // Only compared when format is empty; otherwise left blank.
    std::string error;
};

TEST(DetectFormat, Table) {
    const std::string ubl_ns = "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2";
    const std::string cn_ns = "urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2";
    const std::string cii = "CrossIndustryInvoice";
    const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // The "%PDF-" marker starts at offset 1023 here and at 1024 below, the offsets on either side
    // of the limit.
    std::string pdf_at_1023(1023, ' ');
    pdf_at_1023 += "%PDF-";
    std::string pdf_at_1024(1024, ' ');
    pdf_at_1024 += "%PDF-";
    // At 6000 bytes this comment alone is longer than the 4096-byte window, so the cases using it
    // pass only if the prolog is skipped.
    const std::string comment = long_comment(6000);
    const std::vector<Case> cases = {
        {"empty", "", {}, "Empty input"},
        {"four bytes are never a PDF", "%PDF", {}, UNRECOGNIZED},
        {"pdf header at 0", "%PDF-1.7\n\xFF\xFE", InputFormat::ZugferdPdf, ""},
        {"pdf header at 1023", pdf_at_1023, InputFormat::ZugferdPdf, ""},
        {"pdf header at 1024 is text", pdf_at_1024, {}, UNRECOGNIZED},
        {"pdf marker inside CII", "<!-- %PDF- --><rsm:CrossIndustryInvoice/>",
         InputFormat::ZugferdPdf, ""},
        {"not utf-8", "<a>\xFF</a>", {}, "Input is neither a PDF nor valid UTF-8"},
        {"bom, blanks, brace", "\xEF\xBB\xBF\xEF\xBB\xBF \n{", InputFormat::Json, ""},
        {"blank before bom", " \xEF\xBB\xBF{}", {}, UNRECOGNIZED},
        {"brace then anything", "{ not json", InputFormat::Json, ""},
        {"plain text", "hello", {}, UNRECOGNIZED},
        {"cii", "<rsm:CrossIndustryInvoice/>", InputFormat::Cii, ""},
        {"ubl mentioning CII is CII",
         "<Invoice xmlns=\"" + ubl_ns + "\"><!--CrossIndustryInvoice-->", InputFormat::Cii, ""},
        {"ubl invoice, default namespace", "<Invoice xmlns=\"" + ubl_ns + "\"/>",
         InputFormat::UblInvoice, ""},
        {"ubl invoice by the components namespace",
         "<Invoice xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:"
         "CommonBasicComponents-2\"/>",
         InputFormat::UblInvoice, ""},
        {"ubl credit note", "<CreditNote xmlns=\"" + cn_ns + "\"/>", InputFormat::UblCreditNote,
         ""},
        {"other xml", "<html/>", {}, NEITHER},
        // Without a prolog the window is exactly 4096 bytes of the trimmed text.
        {"cii ends at 4096 after blanks", "  " + marker_ending_at("<", 4096, cii), InputFormat::Cii,
         ""},
        {"cii ends at 4097", marker_ending_at("<", 4097, cii), {}, NEITHER},
        {"ubl namespace beyond the window",
         marker_ending_at("<Invoice a=\"", 4097, "ubl:schema:xsd:Invoice"),
         {},
         NEITHER},
        // A prolog does not count against the window, in any order and any number.
        {"long comment before cii", decl + comment + "\n" + marker_ending_at("<", 4096, cii),
         InputFormat::Cii, ""},
        {"long comment, cii one byte late",
         decl + comment + "\n" + marker_ending_at("<", 4097, cii),
         {},
         NEITHER},
        {"pi, doctype, comments before ubl",
         "<?pi x?><!DOCTYPE Invoice [<!ELEMENT a ANY>]>" + comment + "<?b?>" + comment +
             marker_ending_at("<Invoice xmlns=\"", 4096, ubl_ns),
         InputFormat::UblInvoice, ""},
        // A prolog counts for at most 16384 bytes: one ending at 16385 shifts the window back.
        {"prolog of 16384 bytes", long_comment(16384) + marker_ending_at("<", 4096, cii),
         InputFormat::Cii, ""},
        {"prolog of 16385 bytes",
         long_comment(16385) + marker_ending_at("<", 4096, cii),
         {},
         NEITHER},
        {"prolog of 16385 bytes, cii a byte earlier",
         long_comment(16385) + marker_ending_at("<", 4095, cii), InputFormat::Cii, ""},
        {"unterminated comment ends the prolog at its start",
         decl + "<!-- " + std::string(5000, 'c') + cii,
         {},
         NEITHER},
    };
    for (const Case& c : cases) {
        Result<InputFormat> result = detect_format(c.input);
        if (c.format) {
            ASSERT_TRUE(result.ok()) << c.name << ": " << result.error().message();
            EXPECT_EQ(result.value(), *c.format) << c.name;
        } else {
            ASSERT_FALSE(result.ok()) << c.name;
            // Comparing the whole Error checks its kind as well as the message text.
            EXPECT_EQ(result.error(), Error(Error::Kind::Format, c.error)) << c.name;
        }
    }
}

TEST(DetectFormat, PrintedNames) {
    EXPECT_EQ(input_format_name(InputFormat::Cii), "cii");
    EXPECT_EQ(input_format_name(InputFormat::UblInvoice), "ubl_invoice");
    EXPECT_EQ(input_format_name(InputFormat::UblCreditNote), "ubl_credit_note");
    EXPECT_EQ(input_format_name(InputFormat::ZugferdPdf), "zugferd_pdf");
    EXPECT_EQ(input_format_name(InputFormat::Json), "json");
}

}  // namespace
}  // namespace brenmoorwick
