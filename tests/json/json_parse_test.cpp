/*
 * Checks the JSON reader: parse_json_value reads exactly one value from a JsonCursor and leaves
 * the cursor just after it, and parse_json_string reads one quoted string from the cursor.
 * describe flattens a parsed tree into one line of text, so each table row can state its expected
 * tree as a string. error_of parses from byte 0 at a chosen starting depth and returns either
 * "parsed: " plus that rendering or the error text. The tables fix which tokens are accepted,
 * where the cursor stops, each error message and byte position, escape and surrogate decoding, and
 * the nesting limit of 64. The last tests cover very deep, very long and very wide inputs and the
 * heap the tree uses.
 */
#include <gtest/gtest.h>
#include <malloc.h>

#include <string>
#include <string_view>

#include "brenmoorwick/json.hpp"

namespace brenmoorwick {
namespace {

// A compact rendering of a tree, so that a table can state the expected value as one text:
// numbers are prefixed with #, strings are quoted but not escaped.
std::string describe(const JsonValue& value) {
    // Every Type has a case, so the trailing "?" is reached only for a value outside the
    // enumeration.
    switch (value.type()) {
        case JsonValue::Type::Null:
            return "null";
        case JsonValue::Type::Bool:
            return value.boolean() ? "true" : "false";
        case JsonValue::Type::Number:
            // The number is shown from its token text as written, so "-0.50" stays "#-0.50" and is
            // never normalised.
            return "#" + std::string(value.text());
        case JsonValue::Type::String:
            return "\"" + std::string(value.text()) + "\"";
        case JsonValue::Type::Array: {
            std::string out = "[";
            for (const JsonValue element : value.elements()) {
                // out already holds the opening bracket, so a size above 1 means an element has
                // been written and a comma must come before the next one.
                if (out.size() > 1) out += ',';
                out += describe(element);
            }
            return out + "]";
        }
        case JsonValue::Type::Object: {
            std::string out = "{";
            for (const JsonMember member : value.members()) {
                if (out.size() > 1) out += ',';
                // Members are written in stored order and duplicates are kept, which the
                // {"a":1,"a":2} row relies on.
                out += "\"" + std::string(member.key) + "\":" + describe(member.value);
            }
            return out + "}";
        }
    }
    return "?";
}

// depth is the number of levels the caller says are already open; the default 0 makes the text the
// root.
std::string error_of(std::string_view text, std::size_t depth = 0) {
    JsonCursor cursor{text, 0};
    Result<JsonDocument> result = parse_json_value(cursor, depth);
    // value() is called only after ok() has been checked, and error() only otherwise.
    return result.ok() ? "parsed: " + describe(result.value().root()) : result.error().to_string();
}

// For example, nested_arrays(3, "1") gives "[[[1]]]".
std::string nested_arrays(std::size_t count, std::string_view inner) {
    return std::string(count, '[') + std::string(inner) + std::string(count, ']');
}

// For example, nested_objects(2, "1") gives {"a":{"a":1}}: each level is one object with the
// single key "a".
std::string nested_objects(std::size_t count, std::string_view inner) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += "{\"a\":";
    text += inner;
    return text + std::string(count, '}');
}

// One row: the text to parse, the describe() rendering it must give, and the cursor position after
// the parse.
struct ValueCase {
    std::string_view input;
    std::string_view expected;
    std::size_t end;  // where the cursor stands afterwards
};

// Bytes after the value are never an error. For " \t\r\n 7 " the five whitespace bytes are
// skipped, the number ends at 6, and the trailing space is not consumed. A number token is the run
// of number characters as written, so "12,3" stops at the comma (2), "1x" at 1, and "-" alone is
// still a number.
TEST(JsonParse, ReadsOneValueAndLeavesTheRest) {
    const ValueCase cases[] = {
        {"null", "null", 4},
        {"nullx", "null", 4},
        {"truex", "true", 4},
        {"false,", "false", 5},
        {" \t\r\n 7 ", "#7", 6},
        {"[]", "[]", 2},
        {"[ \n]", "[]", 4},
        {"{ }", "{}", 3},
        {"[1, \"a\" ,[true,null] ]x", "[#1,\"a\",[true,null]]", 22},
        {"{ \"a\" : 1 , \"b\":{\"c\":[]} }", "{\"a\":#1,\"b\":{\"c\":[]}}", 26},
        {"{\"a\":1,\"a\":2}", "{\"a\":#1,\"a\":#2}", 13},
        {"{\"\":\"\"}", "{\"\":\"\"}", 7},
        // Number tokens are kept as written and never judged here.
        {"-0.50", "#-0.50", 5},
        {"1e5", "#1e5", 3},
        {"1E+5", "#1E+5", 4},
        {"-", "#-", 1},
        {"1.2.3", "#1.2.3", 5},
        {"--1", "#--1", 3},
        {"01", "#01", 2},
        {"12,3", "#12", 2},
        {"1x", "#1", 1},
        {"[-1.5e-3]", "[#-1.5e-3]", 9},
    };
    for (const ValueCase& c : cases) {
        JsonCursor cursor{c.input, 0};
        Result<JsonDocument> result = parse_json_value(cursor, 0);
        // ASSERT rather than EXPECT, so a failed parse never goes on to call value() on an error
        // result.
        ASSERT_TRUE(result.ok()) << c.input << ": " << result.error().to_string();
        EXPECT_EQ(describe(result.value().root()), c.expected) << c.input;
        // cursor.pos is an absolute offset into c.input, not a count of the bytes consumed.
        EXPECT_EQ(cursor.pos, c.end) << c.input;
    }
}

struct ErrorCase {
    std::string_view input;
    std::string_view expected;
};

TEST(JsonParse, SyntaxErrorsCarryTheirMessageAndPosition) {
    const ErrorCase cases[] = {
        {"", "JSON error: Unexpected JSON token at byte 0"},
        {"   ", "JSON error: Unexpected JSON token at byte 3"},
        {"nul", "JSON error: Unexpected JSON token at byte 0"},
        {"[tru]", "JSON error: Unexpected JSON token at byte 1"},
        {" fals", "JSON error: Unexpected JSON token at byte 1"},
        {"+1", "JSON error: Unexpected JSON token at byte 0"},
        {".5", "JSON error: Unexpected JSON token at byte 0"},
        {"[ +1]", "JSON error: Unexpected JSON token at byte 2"},
        {"[1,]", "JSON error: Unexpected JSON token at byte 3"},
        {"[", "JSON error: Unexpected JSON token at byte 1"},
        {"{\"a\":}", "JSON error: Unexpected JSON token at byte 5"},
        {"{\"a\":", "JSON error: Unexpected JSON token at byte 5"},
        {"'a'", "JSON error: Unexpected JSON token at byte 0"},
        {"[1 2]", "JSON error: Expected ',' or ']'"},
        {"[1", "JSON error: Expected ',' or ']'"},
        {"[1}", "JSON error: Expected ',' or ']'"},
        {"{\"a\":1,}", "JSON error: Expected '\"'"},
        {"{", "JSON error: Expected '\"'"},
        {"{a:1}", "JSON error: Expected '\"'"},
        {"{\"a\":1,", "JSON error: Expected '\"'"},
        {"{\"a\" 1}", "JSON error: Expected ':' in object"},
        {"{\"a\"", "JSON error: Expected ':' in object"},
        {"{\"a\":1 \"b\":2}", "JSON error: Expected ',' or '}'"},
        {"{\"a\":1", "JSON error: Expected ',' or '}'"},
        {"{\"a\":1]", "JSON error: Expected ',' or '}'"},
        {"\"", "JSON error: Unterminated JSON string"},
        {"\"abc", "JSON error: Unterminated JSON string"},
        {"\"\\n", "JSON error: Unterminated JSON string"},
        {"{\"ab", "JSON error: Unterminated JSON string"},
        {"\"\\", "JSON error: Unterminated escape"},
        {"\"abc\\", "JSON error: Unterminated escape"},
        {"\"\\u12", "JSON error: Invalid \\u escape"},
        {"\"\\u", "JSON error: Invalid \\u escape"},
        {"\"\\u123\"", "JSON error: Invalid \\u hex"},
        {"\"\\u12G4\"", "JSON error: Invalid \\u hex"},
        {"\"\\u-123\"", "JSON error: Invalid \\u hex"},
        // Four bytes that would cut é (C3 A9) in half, and four that end right after it.
        {"\"\\u123\xC3\xA9\"", "JSON error: Invalid \\u escape"},
        {"\"\\u12\xC3\xA9\"", "JSON error: Invalid \\u hex"},
        // The second escape of a surrogate pair is checked like any other.
        {"\"\\uD83D\\uDE0\"", "JSON error: Invalid \\u hex"},
        {"\"\\uD83D\\uDE", "JSON error: Invalid \\u escape"},
        {"\"\\uD83D\\uDEx0\"", "JSON error: Invalid \\u hex"},
    };
    for (const ErrorCase& c : cases) {
        // PrintToString shows the input with its non-printable bytes escaped in the failure
        // message.
        EXPECT_EQ(error_of(c.input), c.expected) << testing::PrintToString(std::string(c.input));
    }
}

// parse_json_string needs the cursor on an opening quote. Its message counts out as
// E-x-p-e-c-t-e-d (8), a space (9), and then ', " and ' for 12 characters. to_string adds the
// "JSON error: " prefix seen in the other tests.
TEST(JsonParse, QuotationMarkMessageIsTwelveCharacters) {
    JsonCursor cursor{"x", 0};
    Result<std::string> result = parse_json_string(cursor);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind(), Error::Kind::Json);
    EXPECT_EQ(result.error().message(), std::string("Expected '") + '"' + "'");
    EXPECT_EQ(result.error().message().size(), 12u);
}

// From start 2 the spaces at 2 and 3 are skipped, '[' is at 4, '1' at 5 and ',' at 6, so the ']'
// that cannot start a value is reported at 7, counted from the start of the text.
TEST(JsonParse, PositionsCountFromTheStartOfTheText) {
    std::string_view text = "xx  [1,]";
    JsonCursor cursor{text, 2};
    Result<JsonDocument> result = parse_json_value(cursor, 0);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().to_string(), "JSON error: Unexpected JSON token at byte 7");
}

TEST(JsonParse, StringEscapes) {
    const ErrorCase cases[] = {
        {"\"\\u00e9\"", "\xC3\xA9"},
        {"\"\\u00E9\"", "\xC3\xA9"},
        {"\"\\u20AC\\u0041\"",
         "\xE2\x82\xAC"
         "A"},
        {"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "\"\\/\b\f\n\r\t"},
        {"\"a\\qb\"", "aqb"},
        {"\"\\\xC3\xA9\"", "\xC3\xA9"},
        {"\"\\\xF0\x9F\x98\x80!\"", "\xF0\x9F\x98\x80!"},
        // Raw control characters and line ends pass unchanged.
        {"\"a\tb\nc\rd\x01\"", "a\tb\nc\rd\x01"},
        // A byte after a backslash that is not a character on its own is kept as it is.
        {"\"\\\xC3\"", "\xC3"},
        {"\"\\\xE2\x82\"", "\xE2\x82"},
        {"\"\\\x80x\"", "\x80x"},
        // A stray continuation byte after the four digits does not belong to them.
        {"\"\\u000f\x9F\"", "\x0F\x9F"},
    };
    for (const ErrorCase& c : cases) {
        JsonCursor cursor{c.input, 0};
        Result<std::string> result = parse_json_string(cursor);
        ASSERT_TRUE(result.ok()) << c.input << ": " << result.error().to_string();
        EXPECT_EQ(result.value(), c.expected) << testing::PrintToString(std::string(c.input));
        // Every input ends with its closing quote, so the cursor must stand just past the last
        // byte.
        EXPECT_EQ(cursor.pos, c.input.size());
    }

    JsonCursor nul{"\"a\\u0000b\"", 0};
    EXPECT_EQ(parse_json_string(nul).value(), std::string("a\0b", 3));
}

TEST(JsonParse, TruncatedMultiByteCharacterAfterBackslashDoesNotReadPastTheEnd) {
    // Each text ends inside a character begun after a backslash, with no closing quote, and all of
    // them must give the unterminated-string error.
    for (std::string_view text : {"\"\\\xC3", "\"\\\xF0\x9F", "\"\\\xE2\x82"}) {
        EXPECT_EQ(error_of(text), "JSON error: Unterminated JSON string")
            << testing::PrintToString(std::string(text));
    }
}

TEST(JsonParse, SurrogateEscapesCombineInPairsAndOtherwiseBecomeReplacementCharacters) {
    const std::string_view fffd = "\xEF\xBF\xBD";
    const std::string_view grin = "\xF0\x9F\x98\x80";  // U+1F600
    struct Case {
        std::string_view input;
        std::string expected;
    };
    const Case cases[] = {
        {"\"\\uD83D\\uDE00\"", std::string(grin)},
        {"\"\\ud83d\\ude00\"", std::string(grin)},
        {"\"\\uD800\\uDC00\"", "\xF0\x90\x80\x80"},  // U+10000
        {"\"\\uDBFF\\uDFFF\"", "\xF4\x8F\xBF\xBF"},  // U+10FFFF
        {"\"a\\uD83D\\uDE00b\\uD83D\\uDE00\"", "a" + std::string(grin) + "b" + std::string(grin)},
        {"\"\\uD83D\"", std::string(fffd)},
        {"\"\\uDE00\"", std::string(fffd)},
        {"\"\\uD83Dx\"", std::string(fffd) + "x"},
        {"\"\\uD83D\\n\"", std::string(fffd) + "\n"},
        {"\"\\uD83D\\q\"", std::string(fffd) + "q"},
        {"\"\\uD83D\\u0041\"", std::string(fffd) + "A"},
        {"\"\\uD83D \\uDE00\"", std::string(fffd) + " " + std::string(fffd)},
        {"\"\\uDE00\\uD83D\"", std::string(fffd) + std::string(fffd)},
        {"\"\\uD83D\\uD83D\\uDE00\"", std::string(fffd) + std::string(grin)},
        {"\"\\uD83D\\uDE00\\uDE00\"", std::string(grin) + std::string(fffd)},
    };
    for (const Case& c : cases) {
        JsonCursor cursor{c.input, 0};
        Result<std::string> result = parse_json_string(cursor);
        ASSERT_TRUE(result.ok()) << c.input << ": " << result.error().to_string();
        EXPECT_EQ(result.value(), c.expected) << c.input;
    }
}

TEST(JsonParse, ParseStringStartsAtTheCursorAndStopsAfterTheClosingQuote) {
    // Starting at 1 skips the '['. The string "ab" spans bytes 1 to 4, so the cursor ends at 5, on
    // the comma.
    JsonCursor cursor{"[\"ab\",1]", 1};
    Result<std::string> result = parse_json_string(cursor);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value(), "ab");
    EXPECT_EQ(cursor.pos, 5u);

    // A cursor at the end of the text has no quote to read, so it gets the same error as a wrong
    // byte.
    JsonCursor at_end{"\"ab\"", 4};
    EXPECT_EQ(parse_json_string(at_end).error().to_string(), "JSON error: Expected '\"'");
}

// The root is at depth 0, each container's elements are one deeper, and any value above depth 64
// fails. With 65 arrays the inner 1 is at depth 65 and fails. With 65 empty arrays the innermost
// array is at depth 64 and holds nothing, so it parses; a 66th array would itself be at depth 65.
TEST(JsonParse, NestingLimit) {
    const std::string limit = "Limit exceeded: JSON nesting depth > 64";
    EXPECT_EQ(error_of(nested_arrays(64, "1")), "parsed: " + nested_arrays(64, "#1"));
    EXPECT_EQ(error_of(nested_arrays(65, "1")), limit);
    EXPECT_EQ(error_of(nested_arrays(65, "")), "parsed: " + nested_arrays(65, ""));
    EXPECT_EQ(error_of(nested_arrays(66, "")), limit);
    // Whitespace before the innermost ']' starts no element, so it parses like the empty case.
    EXPECT_EQ(error_of(nested_arrays(65, " ")), "parsed: " + nested_arrays(65, ""));

    EXPECT_EQ(error_of(nested_objects(64, "1")), "parsed: " + nested_objects(64, "#1"));
    EXPECT_EQ(error_of(nested_objects(65, "1")), limit);
    EXPECT_EQ(error_of(nested_objects(64, "{}")), "parsed: " + nested_objects(64, "{}"));
    EXPECT_EQ(error_of(nested_objects(65, "{}")), limit);

    // The limit is met before the missing brackets or the bad text after it.
    EXPECT_EQ(error_of(std::string(65, '[') + "1"), limit);
    // The limit error comes before the '+' is looked at, so the depth check precedes reading the
    // token.
    EXPECT_EQ(error_of(std::string(65, '[') + "+"), limit);
    // A fault that comes before the limit is reached is reported as such.
    EXPECT_EQ(error_of(std::string(64, '[') + "]]"), "JSON error: Expected ',' or ']'");
    EXPECT_EQ(error_of(nested_objects(64, "{\"b\" 1}")), "JSON error: Expected ':' in object");
}

// The caller's depth is checked before any byte is read: at 65 even empty text fails on the limit.
// At 64 "[]" parses, but its element in "[1]" would be at depth 65.
TEST(JsonParse, DepthGivenByTheCallerIsCheckedBeforeTheText) {
    const std::string limit = "Limit exceeded: JSON nesting depth > 64";
    EXPECT_EQ(error_of("", 65), limit);
    EXPECT_EQ(error_of("1", 1000), limit);
    EXPECT_EQ(error_of("[]", 64), "parsed: []");
    EXPECT_EQ(error_of("[1]", 64), limit);
    EXPECT_EQ(error_of("{\"a\":1}", 64), limit);
    // The object at depth 64 fails on its missing colon before its member value at depth 65 is
    // ever started.
    EXPECT_EQ(error_of("{\"a\" 1}", 64), "JSON error: Expected ':' in object");
}

// Each input fails with the limit error at the 65th opener, however many openers follow it. In the
// mixed text each "[{\"k\":" opens two levels.
TEST(JsonParse, DeepNestingFailsWithoutExhaustingTheStack) {
    const std::string limit = "Limit exceeded: JSON nesting depth > 64";
    EXPECT_EQ(error_of(std::string(100000, '[')), limit);
    EXPECT_EQ(error_of(nested_arrays(100000, "")), limit);
    EXPECT_EQ(error_of(nested_objects(100000, "1")), limit);
    std::string mixed;
    for (int i = 0; i < 50000; ++i) mixed += "[{\"k\":";
    EXPECT_EQ(error_of(mixed), limit);
}

// Each repetition is 18 bytes of JSON that decode to 12 bytes (8 letters, a newline, C3 A9, a
// quote), so the array holds one string of about 2.4 MB built from 3.6 MB of text.
TEST(JsonParse, HugeStringsAndWideContainers) {
    std::string body;
    std::string expected;
    for (int i = 0; i < 200000; ++i) {
        body += "abcdefgh\\n\\u00e9\\\"";
        expected += "abcdefgh\n\xC3\xA9\"";
    }
    std::string text = "[\"" + body + "\"]";
    JsonCursor cursor{text, 0};
    Result<JsonDocument> result = parse_json_value(cursor, 0);
    ASSERT_TRUE(result.ok());
    const JsonArray elements = result->root().elements();
    ASSERT_EQ(elements.size(), 1u);
    // The comparison sits inside EXPECT_TRUE, so a failure does not print the two 2.4 MB strings.
    EXPECT_TRUE((*elements.begin()).text() == expected);
    EXPECT_EQ(cursor.pos, text.size());

    std::string wide = "[";
    for (int i = 0; i < 100000; ++i) wide += (i == 0 ? "" : ",") + std::to_string(i);
    wide += "]";
    JsonCursor wide_cursor{wide, 0};
    Result<JsonDocument> wide_result = parse_json_value(wide_cursor, 0);
    ASSERT_TRUE(wide_result.ok());
    std::size_t count = 0;
    // Number elements keep their token text, so the n-th element must read as the decimal text of
    // n, in array order.
    for (const JsonValue element : wide_result->root().elements()) {
        EXPECT_EQ(element.text(), std::to_string(count++));
    }
    EXPECT_EQ(count, 100000u);

    // A quote followed by 1 MiB of 'x' and no closing quote.
    std::string unterminated = "\"" + std::string(1 << 20, 'x');
    EXPECT_EQ(error_of(unterminated), "JSON error: Unterminated JSON string");
}

#if defined(__SANITIZE_ADDRESS__)
// GCC defines __SANITIZE_ADDRESS__ under AddressSanitizer, while Clang reports it through
// __has_feature. That check is nested in its own #if, so compilers without __has_feature never
// evaluate it.
#define BRENMOORWICK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRENMOORWICK_ASAN 1
#endif
#endif

// The tree of any text costs at most about eight times the text, counted as the heap in use:
// the cheapest values to write (one-digit numbers, empty containers and strings, members with
// an empty key) each take one or two small nodes and no heap object of their own.
TEST(JsonParse, TreeCostsAtMostEightTimesTheText) {
#ifdef BRENMOORWICK_ASAN
    GTEST_SKIP() << "the sanitizer's allocator keeps its own accounts";
#else
    // Builds open followed by copies of item until the text is at least 4 MiB, then close, so each
    // text is between 4 MiB and 4 MiB plus one item and the closer.
    auto repeated = [](std::string_view open, std::string_view item, std::string_view close) {
        std::string text(open);
        while (text.size() < (std::size_t{4} << 20)) text += item;
        text += close;
        return text;
    };
    const std::string cases[] = {
        repeated("[", "0,", "0]"),           repeated("[", "[],", "[]]"),
        repeated("[", "{},", "{}]"),         repeated("[", "\"\",", "\"\"]"),
        repeated("[", "\"\\u00e9\",", "1]"), repeated("{", "\"\":0,", "\"\":0}"),
        repeated("[", "[[[[0]]]],", "0]"),   repeated("[\"", "abcdefgh", "\"]"),
    };
    for (const std::string& text : cases) {
        // In glibc, uordblks is the bytes in allocated chunks and hblkhd the bytes in mmap'd
        // blocks, so their sum is the heap in use. The text is allocated before this point and
        // result is still alive at the second reading, so the difference is the parsed tree.
        const std::size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
        JsonCursor cursor{text, 0};
        Result<JsonDocument> result = parse_json_value(cursor, 0);
        ASSERT_TRUE(result.ok()) << text.substr(0, 20);
        const std::size_t after = mallinfo2().uordblks + mallinfo2().hblkhd;
        // For a 4 MiB text the tree may take at most 32 MiB.
        EXPECT_LE(after - before, 8 * text.size()) << text.substr(0, 20);
    }
#endif
}

}  // namespace
}  // namespace brenmoorwick
