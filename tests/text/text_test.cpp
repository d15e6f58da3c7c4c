#include "brenmoorwick/text.hpp"

#include <gtest/gtest.h>

namespace brenmoorwick {
namespace {

TEST(Trim, RemovesEveryUnicodeWhiteSpaceCharacter) {
    // Tab, LF, VT, FF, CR, space, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029,
    // U+202F, U+205F, U+3000.
    std::string all = "\t\n\v\f\r \xC2\x85\xC2\xA0\xE1\x9A\x80";
    for (char32_t c = 0x2000; c <= 0x200A; ++c) append_utf8(all, c);
    for (char32_t c : {U'\u2028', U'\u2029', U'\u202F', U'\u205F', U'\u3000'}) append_utf8(all, c);
    EXPECT_EQ(trim(all + "x y" + all), "x y");
    EXPECT_TRUE(is_blank(all));
}

TEST(Trim, KeepsCharactersWithoutTheProperty) {
    // Zero-width space, byte order mark and NUL are not white space.
    const std::string_view kept_chars[] = {"\xE2\x80\x8B", "\xEF\xBB\xBF",
                                           std::string_view("\0", 1)};
    for (std::string_view kept : kept_chars) {
        std::string text = std::string(kept) + "a" + std::string(kept);
        EXPECT_EQ(trim(text), text);
    }
    // A stray byte that looks like the tail of U+00A0 stays.
    EXPECT_EQ(trim("\xA0"
                   "a"),
              "\xA0"
              "a");
    EXPECT_EQ(trim(" \xC2"), "\xC2");
}

TEST(AsciiCase, ChangesOnlyAsciiLetters) {
    EXPECT_EQ(ascii_lower("AbZ\xC3\x84\xC3\xA4-1"), "abz\xC3\x84\xC3\xA4-1");
    EXPECT_EQ(ascii_upper("abz\xC3\xA4\xC3\x84-1"), "ABZ\xC3\xA4\xC3\x84-1");
    EXPECT_TRUE(ascii_equal_ignoring_case("TrUe", "true"));
    EXPECT_TRUE(ascii_equal_ignoring_case("\xC3\x84-Z", "\xC3\x84-z"));
    EXPECT_FALSE(ascii_equal_ignoring_case("\xC3\x84", "\xC3\xA4"));  // only ASCII folds
    EXPECT_FALSE(ascii_equal_ignoring_case("true ", "true"));
}

TEST(Utf8, ValidationRejectsMalformedSequences) {
    EXPECT_TRUE(is_valid_utf8("plain \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"));
    for (std::string_view bad : {"\x80", "\xC3", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80",
                                 "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80", "\xE2\x82"}) {
        EXPECT_FALSE(is_valid_utf8(bad)) << testing::PrintToString(bad);
    }
}

// ASCII is validated many bytes a step: a sequence must be judged the same wherever it falls
// relative to those steps, a sequence cut at the end of a step or of the text included.
TEST(Utf8, ValidationIsTheSameAtEveryOffset) {
    for (std::size_t before = 0; before <= 40; ++before) {
        for (std::size_t after : {0, 1, 15, 16, 17}) {
            const std::string pad_before(before, 'a');
            const std::string pad_after(after, 'b');
            EXPECT_TRUE(is_valid_utf8(pad_before + "\xE2\x82\xAC" + pad_after)) << before;
            EXPECT_FALSE(is_valid_utf8(pad_before + "\xE2\x82" + pad_after)) << before;
            EXPECT_FALSE(is_valid_utf8(pad_before + "\x80" + pad_after)) << before;
        }
    }
}

TEST(Utf8, AppendEncodesAndReplacesSurrogates) {
    std::string out;
    append_utf8(out, U'\u00e9');
    append_utf8(out, 0x1F600);
    append_utf8(out, 0xD800);
    EXPECT_EQ(out, "\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD");
    Utf8Char c = decode_utf8(out, 2);
    EXPECT_TRUE(c.valid);
    EXPECT_EQ(c.code, 0x1F600u);
    EXPECT_EQ(c.length, 4u);
}

}  // namespace
}  // namespace brenmoorwick
