/*
 * Holds the rule catalogue to its own rules: each listed constant is named after its unique id,
 * its English and German texts are non-empty, differ, and name the same business terms and
 * placeholders, and a text that names any term names one of its field's terms. all_rows gathers
 * the constants once through ROW, and terms and placeholders turn texts into sets. The last test
 * reads catalogue.hpp and the validation .cpp files, and requires that the list matches the
 * definitions and that each constant is used.
 */
#include <cctype>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.hpp"
#include "validation/catalogue.hpp"

namespace brenmoorwick {
namespace {

// A catalogue row as the tests read it, with its constant's name.
struct Row {
    std::string name;
    std::string_view id;
    std::string field;  // a per-item field without its position: "BG-25/BT-126"
    std::string_view en;
    std::string_view de;
};

Row row(const char* name, const rules::Rule& rule) {
    return {name, rule.id, std::string(rule.field), rule.en, rule.de};
}

// The group and suffix are stored apart so that a report can put the line's position between them,
// as in BG-25[2]/BT-126; here they are joined with no position.
Row row(const char* name, const rules::ItemRule& rule) {
    return {name, rule.id, std::string(rule.group) + std::string(rule.suffix), rule.en, rule.de};
}

// #name turns the argument into the constant's identifier, and rules::name makes a misspelled row
// fail to compile.
#define ROW(name) row(#name, rules::name)

const std::vector<Row>& all_rows() {
    static const std::vector<Row> rows{
        ROW(BR_01),        ROW(BR_02),         ROW(BR_03),          ROW(BR_04),
        ROW(BR_05),        ROW(BR_06),         ROW(BR_07),          ROW(BR_09),
        ROW(BR_11),        ROW(BR_16),         ROW(BR_09_DATE),     ROW(BR_CO_19),
        ROW(BR_21),        ROW(BR_23),         ROW(BR_25),          ROW(BR_27),
        ROW(BR_CO_04),     ROW(BR_CO_10),      ROW(BR_CO_11),       ROW(BR_CO_12),
        ROW(BR_CO_13),     ROW(BR_CO_14),      ROW(BR_CO_18_BASIS), ROW(BR_CO_18),
        ROW(BR_CO_15),     ROW(BR_CO_16),      ROW(BR_CO_17),       ROW(BR_S_05),
        ROW(BR_Z_05),      ROW(BR_E_05),       ROW(BR_E_10),        ROW(BR_AE_05),
        ROW(BR_AE_02),     ROW(BR_IC_05),      ROW(BR_IC_02),       ROW(BR_G_05),
        ROW(BR_O_05),      ROW(BR_CL_18),      ROW(BW_IBAN_01),     ROW(BW_BIC_01),
        ROW(BW_VAT_01),    ROW(BW_LEITWEG_01), ROW(BR_CO_25),       ROW(BW_CREDIT_01),
        ROW(BW_CREDIT_02), ROW(BR_DE_1),       ROW(BR_DE_2),        ROW(BR_DE_3),
        ROW(BR_DE_4),      ROW(BR_DE_5),       ROW(BR_DE_6),        ROW(BR_DE_7),
        ROW(BR_DE_8),      ROW(BR_DE_9),       ROW(BR_DE_15),       ROW(BR_DE_16),
        ROW(BR_DE_17),     ROW(BR_DE_23_A),
    };
    return rows;
}

// Each non-overlapping match goes into a set, so repeats collapse and two texts compare regardless
// of word order. The text is copied into s because sregex_iterator walks std::string iterators,
// and s outlives the loop.
std::set<std::string> matches(std::string_view text, const std::regex& pattern) {
    std::set<std::string> out;
    const std::string s(text);
    for (std::sregex_iterator it(s.begin(), s.end(), pattern), end; it != end; ++it) {
        out.insert(it->str());
    }
    return out;
}

// Business terms and groups a text names: "BT-24", "BG-25".
std::set<std::string> terms(std::string_view text) {
    // Compiled once. In a field such as BG-25/BT-126 it finds both BG-25 and BT-126.
    static const std::regex pattern("B[GT]-[0-9]+");
    return matches(text, pattern);
}

std::set<std::string> placeholders(std::string_view text) {
    // A placeholder is a brace pair around lower-case letters and underscores; a text that lacks
    // one the other has makes the sets differ.
    static const std::regex pattern("\\{[a-z_]+\\}");
    return matches(text, pattern);
}

// "BR-DE-23-a" is the constant BR_DE_23_A.
std::string constant_name(std::string_view id) {
    std::string name;
    for (char c : id) name += c == '-' ? '_' : static_cast<char>(std::toupper(c));
    return name;
}

std::string read_source(const std::filesystem::path& path) {
    return testing::read_file(path.string());
}

const std::filesystem::path VALIDATION_SOURCES =
    std::filesystem::path(BRENMOORWICK_SOURCE_DIR) / "core" / "src" / "validation";

// insert().second is false for an id already seen, so a second row with the same id fails and the
// message names it.
TEST(Catalogue, RowsAreNamedAfterTheirUniqueIds) {
    std::set<std::string_view> ids;
    for (const Row& r : all_rows()) {
        EXPECT_EQ(r.name, constant_name(r.id));
        EXPECT_TRUE(ids.insert(r.id).second) << "twice: " << r.id;
    }
}

// Checked as one set, so that a row whose English and German texts come from different rules,
// or whose field belongs to another rule, stands out.
TEST(Catalogue, TextsAgreeWithEachOtherAndWithTheField) {
    // The period group is named by its two dates.
    const std::set<std::string> period_dates{"BT-73", "BT-74"};
    for (const Row& r : all_rows()) {
        SCOPED_TRACE(r.name);
        EXPECT_FALSE(r.en.empty());
        EXPECT_FALSE(r.de.empty());
        EXPECT_NE(r.en, r.de);
        const std::set<std::string> named = terms(r.en);
        EXPECT_EQ(named, terms(r.de));
        EXPECT_EQ(placeholders(r.en), placeholders(r.de));
        if (named.empty()) continue;
        // BR-CO-19 reports on BG-14, which its texts name only through its two dates.
        std::set<std::string> field = r.id == "BR-CO-19" ? period_dates : terms(r.field);
        bool names_the_field = false;
        // One shared term is enough: for BG-25/BT-126, a text naming either BG-25 or BT-126
        // passes.
        for (const std::string& term : field) names_the_field |= named.count(term) > 0;
        EXPECT_TRUE(names_the_field) << r.field << " in: " << r.en;
    }
}

// Only the severity may differ, so a report shows the same id, field and texts whether the
// Leitweg-ID rule fires as an error or, for the test range, as a warning.
TEST(Catalogue, TestRangeLeitwegIdIsTheSameRowAsAWarning) {
    const rules::Rule& test_range = rules::BW_LEITWEG_01_TEST_RANGE;
    const rules::Rule& rule = rules::BW_LEITWEG_01;
    EXPECT_EQ(rule.severity, Severity::Error);
    EXPECT_EQ(test_range.severity, Severity::Warning);
    EXPECT_EQ(test_range.id, rule.id);
    EXPECT_EQ(test_range.field, rule.field);
    EXPECT_EQ(test_range.en, rule.en);
    EXPECT_EQ(test_range.de, rule.de);
}

// Read from the sources: the list above holds every row of the catalogue, and every row is
// named by at least one check.
TEST(Catalogue, EveryRowIsListedAndChecked) {
    const std::string catalogue = read_source(VALIDATION_SOURCES / "catalogue.hpp");
    // Group 2 captures the constant's name from a definition written as constexpr Rule NAME{ or
    // constexpr ItemRule NAME{.
    const std::regex definition("constexpr (Rule|ItemRule) ([A-Z0-9_]+)\\{");
    std::set<std::string> defined;
    for (std::sregex_iterator it(catalogue.begin(), catalogue.end(), definition), end; it != end;
         ++it) {
        defined.insert((*it)[2].str());
    }
    std::set<std::string> listed;
    for (const Row& r : all_rows()) listed.insert(r.name);
    EXPECT_EQ(defined, listed);

    std::string checks;
    for (const auto& entry : std::filesystem::directory_iterator(VALIDATION_SOURCES)) {
        if (entry.path().extension() == ".cpp") checks += read_source(entry.path());
    }
    for (const std::string& name : defined) {
        // \b on both sides keeps a name from being found inside a longer one, such as BR_DE_1
        // inside BR_DE_15 or BR_09 inside BR_09_DATE, since digits and underscores are word
        // characters.
        EXPECT_TRUE(std::regex_search(checks, std::regex("\\b" + name + "\\b")))
            << name << " is used by no check";
    }
}

}  // namespace
}  // namespace brenmoorwick
