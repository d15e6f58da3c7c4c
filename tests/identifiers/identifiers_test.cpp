/*
 * Unit tests for the identifier checks in the brenmoorwick namespace: the IBAN and VAT normalisers
 * and digits_only, IBAN, BIC, VAT identifier, Leitweg-ID and date validation. Table-driven cases
 * pin exact verdicts, and a sweep compares validate_date with std::chrono's calendar. Robustness
 * tests copy every input into an exactly sized heap block so out-of-bounds reads show up under
 * AddressSanitizer. Two differential tests send thousands of generated identifiers to python3 with
 * stdnum through run_command and compare each oracle line with the C++ verdict for the same index.
 */
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "brenmoorwick/identifiers.hpp"
#include "support/test_support.hpp"

namespace brenmoorwick {
namespace {

using ::testing::PrintToString;

// One input together with the verdict the validator under test must return for it.
struct TextCase {
    std::string_view text;
    bool expected;
};

// ---------------------------------------------------------------------------------------------
// Normalisations

TEST(NormalizeIban, DropsAsciiWhiteSpaceAndHyphensOnly) {
    // Hyphens, spaces and tabs go, and ASCII letters are upper-cased, so " de-12 ab\tcd " becomes
    // "DE12ABCD".
    EXPECT_EQ(normalize_iban(" de-12 ab\tcd "), "DE12ABCD");
    EXPECT_EQ(normalize_iban("a\nb\fc\rd"), "ABCD");
    // Vertical tab, full stop, no-break space and non-ASCII letters survive unchanged.
    EXPECT_EQ(normalize_iban("de\v12.\xC2\xA0\xC3\xA4x"), "DE\v12.\xC2\xA0\xC3\xA4X");
    // The explicit length of 3 keeps the embedded NUL inside the view, showing that the normaliser
    // does not stop at a zero byte.
    EXPECT_EQ(normalize_iban(std::string_view("a\0b", 3)), std::string("A\0B", 3));
    // Input made only of dropped characters normalises to an empty string rather than failing.
    EXPECT_EQ(normalize_iban(" \t-\n"), "");
}

TEST(NormalizeVatId, KeepsHyphensAndFullStops) {
    // Spaces and the tab are dropped while the hyphen and the full stops stay, giving
    // "CHE-123.456789".
    EXPECT_EQ(normalize_vat_id(" che-123.456\t789 "), "CHE-123.456789");
    EXPECT_EQ(normalize_vat_id("de\v1\xC3\xA4"), "DE\v1\xC3\xA4");
}

TEST(DigitsOnly, KeepsAsciiDigitsInOrder) {
    EXPECT_EQ(digits_only("2026-12-09"), "20261209");
    EXPECT_EQ(digits_only("a1b2 c3"), "123");
    // Fullwidth and Arabic-Indic digits are not ASCII digits.
    EXPECT_EQ(digits_only("\xEF\xBC\x91"
                          "7"
                          "\xD9\xA3"),
              "7");
    EXPECT_EQ(digits_only("no digits"), "");
}

// ---------------------------------------------------------------------------------------------
// IBAN

TEST(ValidateIban, AcceptsAndRejects) {
    // Check digits of the constructed cases come from python-stdnum's Mod 97-10.
    const TextCase cases[] = {
        {"XX19ABCD1234567890", true},
        {"xx19 abcd-1234 5678 90", true},
        {"\txx19abcd1234567890\r\n", true},
        {"XX18ABCD1234567890", false},
        {"DE19ABCD1234567890", false},  // DE needs 22 characters
        {"DE89370400440532013000", true},
        {"de89 3704 0044 0532 0130 00", true},
        {"DE89370400440532013001", false},
        {"GB82WEST12345698765432", true},
        {"GB82WEST12345698765423", false},  // transposed digits
        // Length limits, each with matching check digits.
        {"XX41ABCD123456", false},
        {"XX90ABCD1234567", true},
        {"XX46ABCD12345678901234567890123456", true},
        {"XX43ABCD123456789012345678901234567", false},
        // Character classes in the first four places; each would pass mod-97.
        {"XXI1ABCD1234567890", false},
        {"XX5EABCD1234567892", false},
        {"1X12ABCD1234567890", false},
        // Characters that the normalisation keeps must then fail.
        {"XX19ABCD\v1234567890", false},
        {"XX19ABCD.1234567890", false},
        {"XX19ABCD\xC2\xA0"
         "1234567890",
         false},
        {"XX19ABCD1234567890\xC3\xA4", false},
        {"XX19ABCD_1234567890", false},
        {"", false},
        {"   ", false},
    };
    // The text is printed with PrintToString so control and non-ASCII bytes are readable in a
    // failure message.
    for (const TextCase& c : cases) {
        EXPECT_EQ(validate_iban(c.text), c.expected) << PrintToString(c.text);
    }
}

// Each country appears at its exact length and one character either side, so an off-by-one in the
// length table fails here.
TEST(ValidateIban, EnforcesTheFixedCountryLengths) {
    struct CountryCase {
        std::string_view exact;
        std::string_view one_longer;
        std::string_view one_shorter;
    };
    // Every entry carries correct check digits, so only the length can reject it.
    const CountryCase cases[] = {
        {"DE43123456789012345678", "DE571234567890123456789", "DE6812345678901234567"},
        {"AT111234567890123456", "AT5012345678901234567", "AT82123456789012345"},
        {"CH6812345678901234567", "CH43123456789012345678", "CH291234567890123456"},
        {"FR4812345678901234567890123", "FR76123456789012345678901234",
         "FR911234567890123456789012"},
        {"NL7112345678901234", "NL86123456789012345", "NL281234567890123"},
        {"BE53123456789012", "BE601234567890123", "BE6912345678901"},
        {"ES9812345678901234567890", "ES21123456789012345678901", "ES061234567890123456789"},
        {"IT1512345678901234567890123", "IT43123456789012345678901234",
         "IT581234567890123456789012"},
        {"LU061234567890123456", "LU4512345678901234567", "LU77123456789012345"},
        {"PL04123456789012345678901234", "PL631234567890123456789012345",
         "PL7312345678901234567890123"},
        {"GB25123456789012345678", "GB391234567890123456789", "GB5012345678901234567"},
        {"IE95123456789012345678", "IE121234567890123456789", "IE2312345678901234567"},
    };
    // DE, for example, must pass at 22 characters and fail at 23 and 21.
    for (const CountryCase& c : cases) {
        EXPECT_TRUE(validate_iban(c.exact)) << c.exact;
        EXPECT_FALSE(validate_iban(c.one_longer)) << c.one_longer;
        EXPECT_FALSE(validate_iban(c.one_shorter)) << c.one_shorter;
    }
}

// ---------------------------------------------------------------------------------------------
// BIC and VAT identifier

TEST(ValidateBic, AcceptsAndRejects) {
    // These cases expect 8 or 11 characters, letters in the first six places, and rejection at 9,
    // 10 and 12 characters.
    const TextCase cases[] = {
        {"abcdefgh", true},
        {"  ABCDEF2AXXX  ", true},
        {"abcdef2a123", true},
        {"DEUTDEFF\xC2\xA0", true},  // no-break space is trimmed
        {"ABCDE12A", false},
        {"ABCDEF2", false},
        {"ABCDEF2AX", false},
        {"ABCDEF2AXX", false},
        {"ABCDEF2AXXXX", false},
        {"ABCDEF-A", false},
        {"ABCDEF2AXX-", false},
        {"ABCD EFGH", false},
        {"ABCDEF\xC3\xA4", false},  // eight bytes, but not ASCII
        {"", false},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(validate_bic(c.text), c.expected) << PrintToString(c.text);
    }
}

TEST(ValidateVatId, AcceptsAndRejects) {
    // CH cases accept 11 and 16 bytes and reject 10 and 17, and XX cases accept 8 and 16 and
    // reject 7 and 17, so the CH and XX bounds are checked on both sides.
    const TextCase cases[] = {
        {"DE 123 456 789", true},
        {"de123456789", true},
        {"DE12345678", false},
        {"DE1234567890", false},
        {"DE12345678A", false},
        {"DE123456789\v", false},  // vertical tab is not dropped
        {"ATU12345678", true},
        {"atu 1234 5678", true},
        {"AT123456789", false},
        {"ATU1234567", false},
        {"ATU1234567A", false},
        {"CH123456789", true},
        {"CHE-123.456.789", true},
        {"CH-.-.-.-.-.-.-.", true},  // only the length counts for CH
        {"CH12345678", false},
        {"CHE-123.456.789 MWST", false},
        {"CH1234567890123\xC3", true},  // sixteen bytes
        {"CH123456789012345", false},
        {"FR-1234567", false},
        {"FR12345678901", true},
        {"XX123456", true},
        {"XX12345", false},
        {"XX12345678901234", true},
        {"XX123456789012345", false},
        {"FR123456789\xC3\xA4", false},
        {"1E123456789", false},
        {"", false},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(validate_vat_id(c.text), c.expected) << PrintToString(c.text);
    }
}

// ---------------------------------------------------------------------------------------------
// Leitweg-ID

TEST(LeitwegId, ShapeAndCheckDigits) {
    // Shape and validity are tracked separately, because looks_like_leitweg_id ignores the middle
    // part and the check digits while validate_leitweg_id judges both.
    struct LeitwegCase {
        std::string_view text;
        bool shape;
        bool valid;
    };
    // Worked example for "1234-82": 1234 followed by 00 gives 123400, 123400 mod 97 is 16, and 98
    // - 16 = 82.
    const LeitwegCase cases[] = {
        {"1234-ABC-37", true, true},
        {"1234-abc-37", true, true},
        {"1234-ABC-36", true, false},
        {"1234-82", true, true},
        {"1234--37", true, false},  // the empty fine address leaves 1234 alone, giving 82
        {"1234--82", true, true},
        {" 1234-ABC-37\n", true, true},
        {"123456789012-44", true, true},
        {"1234567890123-34", false, false},
        {"12-AB-CD", false, false},
        {"1-12", false, false},
        {"1234-ABC-7", false, false},
        {"1234-ABC-037", false, false},
        {"1234-A-B-37", false, false},
        {"1234-ABC-37-37", false, false},  // the first three parts alone would pass
        {"1234", false, false},
        {"-37", false, false},
        {"1234-", false, false},
        {"", false, false},
        {"-", false, false},
        {"--", false, false},
        // The middle part is not part of the shape.
        {"1234-A B-37", true, false},
        {"1234-A_B-37", true, false},
        {"1234-\xC3\x84-37", true, false},
        // Fine address of 30 and 31 characters, each with its matching check digits.
        {"1234-ABCDEFGHIJ0123456789KLMNOPQRST-21", true, true},
        {"1234-ABCDEFGHIJ0123456789KLMNOPQRSTU-68", true, false},
        // 00, 01 and 99 can never be the result of 98 - (x mod 97).
        {"1234-AB-00", true, false},
        {"1234-AB-01", true, false},
        {"1234-AB-99", true, false},
        // Fullwidth digits are not digits.
        {"\xEF\xBC\x91\xEF\xBC\x92-37", false, false},
    };
    // Both functions run on every case, so a text with the right shape but a wrong check must show
    // true and then false.
    for (const LeitwegCase& c : cases) {
        EXPECT_EQ(looks_like_leitweg_id(c.text), c.shape) << PrintToString(c.text);
        EXPECT_EQ(validate_leitweg_id(c.text), c.valid) << PrintToString(c.text);
    }
}

// ---------------------------------------------------------------------------------------------
// Dates

TEST(ValidateDate, AcceptsAndRejects) {
    // The accepted years run from 1900 to 2199, the layout is strictly YYYY-MM-DD, and surrounding
    // whitespace, Unicode spaces included, is trimmed.
    const TextCase cases[] = {
        {"2000-02-29", true},
        {"2024-02-29", true},
        {"1900-02-29", false},
        {"2100-02-29", false},
        {"2023-02-29", false},
        {"1900-01-01", true},
        {"2199-12-31", true},
        {"1899-12-31", false},
        {"2200-01-01", false},
        {"2026-12-09\n", true},
        {"\xE3\x80\x80"
         "2026-12-09\xC2\xA0",
         true},  // ideographic and no-break space
        {"2026-1-09", false},
        {"2024-+1-05", false},
        {"+024-01-05", false},
        {"2024-01- 5", false},
        {"2026-13-01", false},
        {"2026-00-10", false},
        {"2026-01-00", false},
        {"2026-04-31", false},
        {"2026/12/09", false},
        {"20261209", false},
        {"2026-12-09T00:00", false},
        {"2026-12-0\xC3", false},
        {"", false},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(validate_date(c.text), c.expected) << PrintToString(c.text);
    }
}

// std::chrono's civil calendar is an independent judge of which dates exist.
TEST(ValidateDate, AgreesWithChronoOnEveryNumericDate) {
    // Sixteen bytes hold the ten characters of the formatted date plus the terminator.
    char text[16];
    // Years 1890 to 2210, months 0 to 13 and days 0 to 32 reach past every bound, giving 321 × 14
    // × 33 = 148,302 texts.
    for (int year = 1890; year <= 2210; ++year) {
        for (unsigned month = 0; month <= 13; ++month) {
            for (unsigned day = 0; day <= 32; ++day) {
                std::snprintf(text, sizeof text, "%04d-%02u-%02u", year, month, day);
                const std::chrono::year_month_day ymd{
                    std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
                // chrono decides whether the day exists, and the test adds the year range 1900 to
                // 2199 that validate_date is expected to enforce.
                const bool expected = ymd.ok() && year >= 1900 && year <= 2199;
                // ASSERT stops at the first mismatch, so a systematic error does not flood the
                // log.
                ASSERT_EQ(validate_date(text), expected) << text;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Robustness: inputs are copied into exactly sized heap blocks so that AddressSanitizer sees
// any read past the end.

bool any_check(std::string_view text) {
    // The OR short-circuits, so each check after the first that accepts is skipped; only the
    // rejection tests, where every check returns false, run all six.
    return validate_iban(text) || validate_bic(text) || validate_vat_id(text) ||
           looks_like_leitweg_id(text) || validate_leitweg_id(text) || validate_date(text);
}

bool any_check_on_exact_copy(std::string_view text) {
    // The block is exactly text.size() bytes with no terminator, so any read one past the end
    // leaves the allocation.
    auto block = std::make_unique<char[]>(text.size());
    std::copy(text.begin(), text.end(), block.get());
    // Every call below sees only this copy, never the caller's buffer.
    const std::string_view copy(block.get(), text.size());
    (void)normalize_iban(copy);
    (void)normalize_vat_id(copy);
    (void)digits_only(copy);
    // The normaliser results are discarded; those calls exist only to be checked for bounds.
    return any_check(copy);
}

TEST(IdentifierChecks, EveryPrefixOfAValidTextIsReadInBounds) {
    // One valid text per validator, so the full text must pass at least one check.
    const std::string_view valid[] = {"XX19ABCD1234567890", "ABCDEF2AXXX", "DE123456789",
                                      "1234-ABC-37", "2026-12-09"};
    for (std::string_view text : valid) {
        EXPECT_TRUE(any_check_on_exact_copy(text)) << text;
        // The prefixes from 0 up to one short of the full length only have to be read in bounds;
        // their verdicts are not checked.
        for (std::size_t n = 0; n < text.size(); ++n)
            (void)any_check_on_exact_copy(text.substr(0, n));
    }
}

TEST(IdentifierChecks, RejectEverySingleByteAndHugeTexts) {
    // All 256 byte values, including NUL and high bytes, must be rejected as one-character texts.
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        EXPECT_FALSE(any_check_on_exact_copy(std::string_view(&c, 1))) << b;
    }
    // Strings of 1 << 20 = 1,048,576 bytes test that length limits reject them instead of
    // processing them.
    const std::string huge[] = {std::string(1 << 20, 'A'), std::string(1 << 20, '-'),
                                std::string(1 << 20, '1'), std::string(1 << 20, ' '),
                                std::string(1 << 20, '\xC3')};
    for (const std::string& text : huge) EXPECT_FALSE(any_check_on_exact_copy(text));
    // A huge middle part still has the outer shape, but no fine address may be that long.
    const std::string long_middle = "1234-" + std::string(1 << 20, 'A') + "-37";
    EXPECT_TRUE(looks_like_leitweg_id(long_middle));
    // The shape test passes, but validation must reject it because the fine address is limited to
    // 30 characters.
    EXPECT_FALSE(validate_leitweg_id(long_middle));
}

// ---------------------------------------------------------------------------------------------
// Differential tests against python-stdnum's ISO 7064 Mod 97-10.

constexpr std::string_view STDNUM_PROBE = "/usr/bin/python3 -c 'import stdnum.iso7064.mod_97_10'";

std::vector<std::string> run_python_lines(const char* script, const std::string& input) {
    // Starts at -1 so the expectation fails if run_command never writes a status.
    int status = -1;
    const std::string output = brenmoorwick::testing::run_command(
        std::string("/usr/bin/python3 -c '") + script + "'", input, &status);
    EXPECT_EQ(status, 0);
    std::vector<std::string> lines;
    std::istringstream in(output);
    // Splits the output on newlines, giving one entry per input line in the same order.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Prefixes outside the fixed-length table, so every length from 15 to 34 is open.
bool has_fixed_length(std::string_view prefix) {
    // Codes in this list have one fixed length, so the generator avoids them and only the general
    // 15-to-34 rule applies.
    for (std::string_view fixed :
         {"DE", "AT", "CH", "FR", "NL", "BE", "ES", "IT", "LU", "PL", "GB", "IE"}) {
        if (prefix == fixed) return true;
    }
    return false;
}

// Per line: whether the IBAN as written passes Mod 97-10 (check digits moved to the end), and
// the check digits that would make it pass. stdnum's compact drops spaces and hyphens and
// upper-cases, which matches the separators the generator uses.
constexpr const char* IBAN_ORACLE = R"(
import sys
from stdnum import iban
from stdnum.iso7064 import mod_97_10
for line in sys.stdin:
    s = iban.compact(line.rstrip("\n"))
    print(int(mod_97_10.is_valid(s[4:] + s[:4])), mod_97_10.calc_check_digits(s[4:] + s[:2]))
)";

TEST(IbanDifferential, AgreesWithStdnumMod97) {
    BRENMOORWICK_REQUIRE_TOOL(std::string(STDNUM_PROBE), "python3-stdnum");
    // A fixed seed makes each run generate the same identifiers, so a failure can be reproduced.
    std::mt19937 rng(20261209);
    auto pick = [&](std::string_view from) { return from[rng() % from.size()]; };
    constexpr std::string_view LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    constexpr std::string_view DIGITS = "0123456789";
    constexpr std::string_view ALNUM = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

    // Writes the compact form the way people do: partly lower case, with spaces and hyphens.
    auto decorate = [&](const std::string& compact) {
        std::string out;
        for (char c : compact) {
            // About one character in eight is preceded by a space or a hyphen, chosen evenly.
            if (rng() % 8 == 0) out.push_back(rng() % 2 ? ' ' : '-');
            // About a third of the upper-case letters become lower case, since adding 32 maps
            // ASCII 'A'..'Z' to 'a'..'z'.
            out.push_back(rng() % 3 == 0 && c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
        }
        return out;
    };

    std::vector<std::string> compacts;
    std::string input;
    for (int i = 0; i < 2500; ++i) {
        std::string s;
        do {
            // A fresh two-letter country code is drawn until it falls outside the fixed-length
            // table.
            s = {pick(LETTERS), pick(LETTERS)};
        } while (has_fixed_length(s));
        s += pick(DIGITS);
        s += pick(DIGITS);
        // Mostly legal lengths, a few just outside on either side.
        const std::size_t length = 13 + rng() % 24;
        // About a quarter of the bodies are digits only, and the rest mix letters and digits.
        const bool digits_only_body = rng() % 4 == 0;
        while (s.size() < length) s += pick(digits_only_body ? DIGITS : ALNUM);
        compacts.push_back(s);
        // The oracle receives the decorated text, so it must compact it just as the C++ normaliser
        // does.
        input += decorate(s) + "\n";
    }
    const std::vector<std::string> lines = run_python_lines(IBAN_ORACLE, input);
    // A missing or extra line would misalign every later comparison, so the test stops here.
    ASSERT_EQ(lines.size(), compacts.size());

    // The decorated lines are read back in the same order as compacts, so written matches
    // compacts[i].
    std::istringstream raw_inputs(input);
    int valid_seen = 0;
    for (std::size_t i = 0; i < compacts.size(); ++i) {
        std::string written;
        std::getline(raw_inputs, written);
        int stdnum_ok = 0;
        // %2s writes at most two characters plus a terminator, which exactly fills the three
        // bytes.
        char check[3] = {};
        ASSERT_EQ(std::sscanf(lines[i].c_str(), "%d %2s", &stdnum_ok, check), 2) << lines[i];
        const bool length_ok = compacts[i].size() >= 15 && compacts[i].size() <= 34;
        // The C++ verdict must equal the length rule combined with stdnum's Mod 97-10 result on
        // the text as written.
        EXPECT_EQ(validate_iban(written), length_ok && stdnum_ok == 1) << PrintToString(written);

        std::string corrected = compacts[i];
        // Places 2 and 3 hold the check digits, so writing stdnum's computed pair there makes the
        // checksum pass and leaves length as the only possible reason to reject.
        corrected[2] = check[0];
        corrected[3] = check[1];
        // It is decorated again with new random choices, so the separators and case differ from
        // the first pass.
        EXPECT_EQ(validate_iban(decorate(corrected)), length_ok) << corrected;
        // Counts cases whose length is in range; each of these should also pass after correction.
        valid_seen += length_ok ? 1 : 0;
    }
    // The run must exercise both verdicts in bulk to mean anything.
    EXPECT_GT(valid_seen, 1000);
}

constexpr const char* LEITWEG_ORACLE = R"(
import sys
from stdnum.iso7064 import mod_97_10
for line in sys.stdin:
    print(mod_97_10.calc_check_digits(line.strip()))
)";

TEST(LeitwegDifferential, CheckDigitsAgreeWithStdnum) {
    BRENMOORWICK_REQUIRE_TOOL(std::string(STDNUM_PROBE), "python3-stdnum");
    std::mt19937 rng(37);
    constexpr std::string_view ALNUM = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    struct Generated {
        std::string coarse;
        std::string fine;
    };
    std::vector<Generated> ids;
    std::string input;
    for (int i = 0; i < 1500; ++i) {
        Generated g;
        // Coarse parts of 2 to 12 digits.
        const std::size_t coarse_length = 2 + rng() % 11;
        while (g.coarse.size() < coarse_length) g.coarse += static_cast<char>('0' + rng() % 10);
        // Fine addresses up to one past the limit of 30.
        const std::size_t fine_length = rng() % 4 == 0 ? 0 : rng() % 32;
        while (g.fine.size() < fine_length) g.fine += ALNUM[rng() % ALNUM.size()];
        // The oracle sees coarse and fine parts joined without hyphens and in upper case.
        input += g.coarse + g.fine + "\n";
        ids.push_back(std::move(g));
    }
    const std::vector<std::string> lines = run_python_lines(LEITWEG_ORACLE, input);
    ASSERT_EQ(lines.size(), ids.size());

    for (std::size_t i = 0; i < ids.size(); ++i) {
        const Generated& g = ids[i];
        // stdnum returns two zero-padded check digits, so any other width means the oracle output
        // is malformed.
        ASSERT_EQ(lines[i].size(), 2u) << lines[i];
        const int expected = std::stoi(lines[i]);
        const bool fine_ok = g.fine.size() <= 30;
        std::string fine = g.fine;
        for (char& c : fine) {
            // About half the letters are lower-cased after the oracle ran, so acceptance must not
            // depend on case.
            if (c >= 'A' && c <= 'Z' && rng() % 2) c = static_cast<char>(c + 32);
        }
        const std::string stem = g.coarse + "-" + fine + "-";
        // Correct check digits pass exactly when the fine address has at most 30 characters.
        EXPECT_EQ(validate_leitweg_id(stem + lines[i]), fine_ok) << stem << lines[i];
        if (g.fine.empty()) {
            // With an empty fine address, the two-part form must also accept the same check
            // digits.
            EXPECT_TRUE(validate_leitweg_id(g.coarse + "-" + lines[i])) << g.coarse;
        }
        // Adding 1 to 99 modulo 100 always gives a value in 0 to 99 that differs from the correct
        // one, including 00, 01 and 99.
        const int wrong_value = (expected + 1 + static_cast<int>(rng() % 99)) % 100;
        // Values below 10 get a leading zero, so the check part always has two digits.
        const std::string wrong = (wrong_value < 10 ? "0" : "") + std::to_string(wrong_value);
        EXPECT_FALSE(validate_leitweg_id(stem + wrong)) << stem << wrong;
    }
}

}  // namespace
}  // namespace brenmoorwick
