#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "brenmoorwick/facade.hpp"
#include "brenmoorwick/xml.hpp"

namespace brenmoorwick {
namespace {

constexpr std::optional<std::size_t> NONE = std::nullopt;

// A text, whole or only its start, and the offset expected of it (none: cannot tell yet).
struct PrologCase {
    const char* name;
    std::string text;
    bool complete;
    std::optional<std::size_t> expected;
};

TEST(XmlPrologLength, EndsAtTheFirstElementOrWhereThePrologEnds) {
    const std::string subset = "<!DOCTYPE r [ <!ELEMENT r ANY> <?p x?> <!-- c --> ]>";
    const PrologCase cases[] = {
        {"element first", "<r/>", true, 0},
        {"no XML at all", "BT ET", true, 0},
        {"empty", "", true, 0},
        {"byte order mark, declaration, white space",
         "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n\t <r/>", true, 28},
        {"comments and instructions in any order", "<!--a--><?b?> <!--c--><r/>", true, 22},
        {"DOCTYPE whose subset nests declarations, instructions and comments", subset + "\n<r/>",
         true, subset.size() + 1},
        // Quotes and comments inside the declaration are not told apart: a '>' in one closes a
        // level like any other, as in the parser.
        {"'>' in a quoted literal ends the DOCTYPE", "<!DOCTYPE r SYSTEM \"a>b\"><r/>", true, 22},
        {"'>' in a comment of the subset closes the comment's level",
         "<!DOCTYPE r [<!-- > -->]><r/>", true, 23},
        {"lower-case doctype, as the parser accepts it", "<!doctype r><r/>", true, 12},
        {"other spellings are not a DOCTYPE", "<!Doctype r><r/>", true, 0},
        {"unterminated comment is not part of it", "<?xml?><!-- never closed <r/>", true, 7},
        {"unterminated DOCTYPE is not part of it", "<!DOCTYPE r [ <r/>", true, 0},
        {"text before the element ends it", "<!--a-->x<r/>", true, 8},
        // The start of a document: more text could still extend the prolog.
        {"start ends inside a comment", "<!--a", false, NONE},
        {"start ends inside a DOCTYPE", "<!DOCTYPE r [ <!ELEMENT r ANY>", false, NONE},
        {"start ends after white space", "<!--a-->  ", false, NONE},
        {"start ends inside a comment opener", "<!-", false, NONE},
        {"start ends inside a DOCTYPE keyword", "<!DOC", false, NONE},
        {"start already shows the element", "<!--a--><r", false, 8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xml_prolog_length(c.text, c.complete), c.expected) << c.name;
    }
}

// The window start is the prolog's end, capped; a prolog still open at the cap ends there,
// and only the bytes up to the cap decide it.
TEST(MarkerWindowStart, CapsThePrologAndDecidesFromItsStart) {
    const std::size_t cap = MAX_PROLOG_ALLOWANCE_BYTES;
    const std::string open_comment = "<!--" + std::string(2 * cap, 'L');
    const std::string long_comment = "<!--" + std::string(cap, 'L') + "--><r/>";
    const PrologCase cases[] = {
        {"short prolog", "<!--a--><r/>", true, 8},
        {"short unterminated comment of a whole text", "<!--a <r/>", true, 0},
        {"short unterminated comment of a start", "<!--a <r/>", false, NONE},
        {"comment still open at the cap", open_comment, true, cap},
        {"the same, only its start", open_comment.substr(0, cap + 10), false, cap},
        {"a start that ends just past the cap cannot tell", open_comment.substr(0, cap + 9), false,
         NONE},
        {"closed comment longer than the cap", long_comment, true, cap},
        {"prolog ending just before the cap",
         "<!--" + std::string(cap - 8, 'L') + "--><r/>" + std::string(cap, 'x'), true, cap - 1},
        {"a DOCTYPE cut by the cap is still told from an element",
         "<!--" + std::string(cap - 8, 'L') + "--><!DOCTYPE r>" + std::string(cap, ' '), true, cap},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(marker_window_start(c.text, c.complete), c.expected) << c.name;
    }
}

// Detection reads its marker window after the prolog, so a root element behind a prolog longer
// than the window is found only where the prolog rule and the parser agree on where the prolog
// ends. Each prolog stands before a licence comment that fills the window and a CII root.
TEST(XmlPrologLength, DetectionAndParsingAgreeWhereThePrologEnds) {
    const std::string licence = "<!--" + std::string(DETECTION_WINDOW_BYTES, 'c') + "-->";
    const std::string root =
        "<rsm:CrossIndustryInvoice xmlns:rsm=\"urn:un:unece:uncefact:data:standard:"
        "CrossIndustryInvoice:100\"/>";
    struct Case {
        const char* name;
        std::string prolog;
        bool readable;            // detected as CII and parsed
        const char* parse_error;  // when not readable: the parser's message
    };
    const Case cases[] = {
        {"declaration and DOCTYPE", "<?xml version=\"1.0\"?><!DOCTYPE r SYSTEM \"r.dtd\">", true,
         nullptr},
        {"DOCTYPE with a nested internal subset", "<!DOCTYPE r [<!ELEMENT r ANY><?p?>]>", true,
         nullptr},
        {"DOCTYPE whose quoted literal holds '>'", "<!DOCTYPE r SYSTEM \"a>b\">", false,
         "Unexpected character outside root at byte 22"},
        {"DOCTYPE whose subset literal holds '>'", "<!DOCTYPE r [<!ATTLIST r a CDATA \"x>y\">]>",
         false, "Unexpected character outside root at byte 39"},
        {"DOCTYPE whose subset comment holds '>'", "<!DOCTYPE r [<!-- a>b -->]>", false,
         "Unexpected character outside root at byte 25"},
        {"DOCTYPE whose subset comment holds '<'", "<!DOCTYPE r [<!-- a<b -->]>", false,
         "Unterminated DOCTYPE"},
        {"unterminated DOCTYPE", "<!DOCTYPE r [", false, "Unterminated DOCTYPE"},
    };
    for (const Case& c : cases) {
        const std::string text = c.prolog + licence + root;
        const Result<InputFormat> detected = detect_format(text);
        const Result<XmlDocument> parsed = parse_xml(text);
        EXPECT_EQ(detected.ok() && detected.value() == InputFormat::Cii, c.readable) << c.name;
        EXPECT_EQ(parsed.ok(), c.readable) << c.name;
        if (!c.readable && !parsed.ok()) {
            EXPECT_EQ(parsed.error().message(), c.parse_error) << c.name;
            EXPECT_EQ(parsed.error().kind(), Error::Kind::Xml) << c.name;
        }
    }
}

}  // namespace
}  // namespace brenmoorwick
