/*
 * Checks xml_prolog_length against a table of texts, each marked as a whole document or only its
 * start, with the expected number of leading prolog bytes. The result is no value when an
 * unfinished start could still grow. Worked count for the byte order mark case: 3 bytes of mark,
 * 21 of declaration and 4 of white space give 28.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "brenmoorwick/text.hpp"

namespace brenmoorwick {
namespace {

constexpr std::optional<std::size_t> NONE = std::nullopt;

TEST(XmlPrologLength, EndsAtTheFirstElementOrWhereThePrologEnds) {
    // Every > and ] here sits inside a system literal, an entity value, a comment or an
    // instruction, so only the final ]> closes the DOCTYPE; a scan that stopped at the first >
    // would report a shorter length.
    const std::string doctype =
        "<!DOCTYPE r SYSTEM \"a>b\" [ <!ENTITY e 'x>y'> <!-- ]> --> <?p ]>?> ]>";
    struct Case {
        const char* name;
        std::string text;
        bool complete;
        std::optional<std::size_t> expected;
    };
    const Case cases[] = {
        {"element first", "<r/>", true, 0},
        {"no XML at all", "BT ET", true, 0},
        {"empty", "", true, 0},
        {"byte order mark, declaration, white space",
         "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n\t <r/>", true, 28},
        {"comments and instructions in any order", "<!--a--><?b?> <!--c--><r/>", true, 22},
        {"DOCTYPE whose literals, comments and instructions hold > and ]", doctype + "\n<r/>", true,
         doctype.size() + 1},
        {"lower-case doctype, as the parser accepts it", "<!doctype r><r/>", true, 12},
        {"other spellings are not a DOCTYPE", "<!Doctype r><r/>", true, 0},
        {"unterminated comment is not part of it", "<?xml?><!-- never closed <r/>", true, 7},
        {"unterminated DOCTYPE is not part of it", "<!DOCTYPE r [ <r/>", true, 0},
        {"text before the element ends it", "<!--a-->x<r/>", true, 8},
        // The start of a document: more text could still extend the prolog.
        {"start ends inside a comment", "<!--a", false, NONE},
        {"start ends after white space", "<!--a-->  ", false, NONE},
        {"start ends inside a comment opener", "<!-", false, NONE},
        {"start ends inside a DOCTYPE keyword", "<!DOC", false, NONE},
        {"start already shows the element", "<!--a--><r", false, 8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xml_prolog_length(c.text, c.complete), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace brenmoorwick
