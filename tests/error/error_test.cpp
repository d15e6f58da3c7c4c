/*
 * Checks the two text forms of Error and the value-or-error behaviour of Result. Each Error kind
 * gets its own display prefix, joined to the message by a colon and a space. debug_string names
 * the kind and quotes the message, escaping quotes, backslashes, line feeds and control
 * characters.
 */
#include "brenmoorwick/error.hpp"

#include <gtest/gtest.h>

namespace brenmoorwick {
namespace {

TEST(Error, DisplayTextIsPrefixAndMessage) {
    struct Case {
        Error::Kind kind;
        const char* text;
    };
    const Case cases[] = {
        {Error::Kind::Xml, "XML error: m"},
        {Error::Kind::Json, "JSON error: m"},
        {Error::Kind::Parse, "Invoice parse error: m"},
        {Error::Kind::Decimal, "Decimal error: m"},
        {Error::Kind::Pdf, "PDF/A-3b error: m"},
        {Error::Kind::Format, "Format error: m"},
        {Error::Kind::Limit, "Limit exceeded: m"},
    };
    // A one-letter message keeps each expected text down to its prefix, so a wrong prefix or
    // separator shows at once.
    for (const Case& c : cases) EXPECT_EQ(Error(c.kind, "m").to_string(), c.text);
    EXPECT_EQ(Error(Error::Kind::Format, "Empty input").to_string(), "Format error: Empty input");
    EXPECT_EQ(Error(Error::Kind::Limit, "JSON nesting depth > 64").to_string(),
              "Limit exceeded: JSON nesting depth > 64");
}

TEST(Error, DebugStringQuotesAndEscapes) {
    // The line feed gets its short escape, while the 0x01 byte takes the braced hex form with no
    // leading zeros.
    EXPECT_EQ(Error(Error::Kind::Pdf, "bad \"x\" \\ \n\x01").debug_string(),
              "Pdf(\"bad \\\"x\\\" \\\\ \\n\\u{1}\")");
    EXPECT_EQ(Error(Error::Kind::Json, "").debug_string(), "Json(\"\")");
    // C1 controls are escaped by code point; other non-ASCII characters stay as they are.
    EXPECT_EQ(Error(Error::Kind::Xml,
                    "a\xC2\x85"
                    "b\xC2\x9F\xC3\xA4\x7F")
                  .debug_string(),
              "Xml(\"a\\u{85}b\\u{9f}\xC3\xA4\\u{7f}\")");
}

TEST(Result, HoldsValueOrError) {
    Result<int> good = 5;
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(*good, 5);
    Result<int> bad = Error(Error::Kind::Decimal, "Division by zero");
    // ASSERT_FALSE uses Result's conversion to bool, so that conversion must agree with ok().
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().to_string(), "Decimal error: Division by zero");
}

}  // namespace
}  // namespace brenmoorwick
