/*
 * Pins report_to_json's output: keys in a fixed order, counts as bare numbers, findings in the
 * order check_rule recorded them, and escaped strings. Reports come from report_of, from
 * check_rule calls on such a report, or from validate_invoice, whose validity the JSON's first key
 * must follow. The last test parses the JSON with python3's json module and compares what it reads
 * with the report's own fields.
 */
#include <string>

#include <gtest/gtest.h>

#include "brenmoorwick/model.hpp"
#include "brenmoorwick/validation.hpp"
#include "support/test_support.hpp"
#include "validation/check_rule.hpp"

namespace brenmoorwick {
namespace {

// Only profile and rules_checked are set; valid and the three counts keep their defaults, which
// the first test shows to be true and zero.
ValidationReport report_of(std::size_t rules_checked) {
    ValidationReport report;
    report.profile = "EN16931";
    report.rules_checked = rules_checked;
    return report;
}

TEST(ReportToJson, ValidReportWithoutFindings) {
    const std::string json = report_to_json(report_of(40));
    EXPECT_EQ(json,
              "{\"valid\":true,\"profile\":\"EN16931\",\"rules_checked\":40,\"fatal_count\":0,"
              "\"error_count\":0,\"warning_count\":0,\"findings\":[]}");
    EXPECT_EQ(json.size(), 117u);
}

TEST(ReportToJson, FindingsInEvaluationOrderWithEscapes) {
    ValidationReport report = report_of(3);
    report.valid = false;
    // Set by hand: the expected output still shows 1 for each after the failing checks below, so
    // these counts are not raised by check_rule.
    report.warning_count = 1;
    report.fatal_count = 1;
    check_rule(report, false, "BW-BIC-01", Severity::Warning, "BG-16[1]/BT-86", "w \"q\" \\",
               "Käufer\x01");
    // A passing check is counted but adds no finding, so its texts never reach the output.
    check_rule(report, true, "BR-01", Severity::Fatal, "BT-24", "unused", "unused");
    check_rule(report, false, "BR-02", Severity::Fatal, "BT-1", "e", "d");
    // Each of the three calls adds one evaluation to the 3 set by report_of: 3 + 3 = 6.
    EXPECT_EQ(report.rules_checked, 6u);
    EXPECT_EQ(report_to_json(report),
              "{\"valid\":false,\"profile\":\"EN16931\",\"rules_checked\":6,\"fatal_count\":1,"
              "\"error_count\":0,\"warning_count\":1,\"findings\":["
              "{\"rule_id\":\"BW-BIC-01\",\"severity\":\"warning\",\"bt_field\":\"BG-16[1]/BT-86\","
              "\"message_en\":\"w \\\"q\\\" \\\\\",\"message_de\":\"Käufer\\u0001\"},"
              "{\"rule_id\":\"BR-02\",\"severity\":\"fatal\",\"bt_field\":\"BT-1\","
              "\"message_en\":\"e\",\"message_de\":\"d\"}]}");
}

TEST(ReportToJson, ValidityFollowsTheSeverities) {
    Invoice warned = preset_b2b_de();
    // A malformed BIC gives the single warning, and a warning alone leaves the report valid.
    warned.payment_means[0].bic = "NOBIC";
    ValidationReport warning_only = validate_invoice(warned);
    EXPECT_TRUE(warning_only.valid);
    EXPECT_EQ(warning_only.warning_count, 1u);
    EXPECT_EQ(report_to_json(warning_only).rfind("{\"valid\":true,", 0), 0u);

    // The BIC warning stays, and the bad IBAN adds one error, which makes the report invalid.
    warned.payment_means[0].iban = "DE00";
    ValidationReport with_error = validate_invoice(warned);
    EXPECT_FALSE(with_error.valid);
    EXPECT_EQ(with_error.error_count, 1u);
    EXPECT_EQ(report_to_json(with_error).rfind("{\"valid\":false,", 0), 0u);
}

// An independent JSON reader must see the same report: keys in order, bare numbers, the
// stored texts back unchanged.
TEST(ReportToJson, ReadsBackWithPython) {
    BRENMOORWICK_REQUIRE_TOOL("/usr/bin/python3 -c 'import json'", "python3");
    Invoice invoice = default_invoice();
    invoice.payment_means.resize(1);
    // The IBAN holds a quote, a backslash, a tab, DEL, non-ASCII bytes and a control byte, all of
    // which the JSON must carry through.
    invoice.payment_means[0].iban = "\"\\\t\x7f\xC3\xBC\x1f";
    const ValidationReport report = validate_invoice(invoice);
    // The script prints the top-level keys in order, the counts with the type name of
    // rules_checked, then each finding's five fields joined by spaces. It writes bytes as UTF-8 so
    // non-ASCII text reaches the comparison unchanged; its assert makes the status non-zero if a
    // finding's keys differ.
    const char* script =
        "import json,sys\n"
        "r=json.loads(sys.stdin.buffer.read().decode('utf-8'))\n"
        "print(','.join(r.keys()))\n"
        "print(r['valid'],r['rules_checked'],r['fatal_count'],r['error_count'],"
        "r['warning_count'],type(r['rules_checked']).__name__)\n"
        "for f in r['findings']:\n"
        "  assert list(f.keys())==['rule_id','severity','bt_field','message_en','message_de']\n"
        "  line=' "
        "'.join([f['rule_id'],f['severity'],f['bt_field'],f['message_en'],f['message_de']])\n"
        "  sys.stdout.buffer.write((line+'\\n').encode('utf-8'))\n";
    // The script goes to a file in a temporary folder; the JSON goes to its standard input.
    const testing::TempFolder folder("report-json");
    const std::string script_path = (folder.path() / "read.py").string();
    testing::write_file(script_path, script);
    int status = -1;
    const std::string out =
        testing::run_command("/usr/bin/python3 " + script_path, report_to_json(report), &status);
    ASSERT_EQ(status, 0) << out;

    std::string expected =
        "valid,profile,rules_checked,fatal_count,error_count,warning_count,findings\n";
    // Python prints a JSON false as False and the type of a bare number as int, so a quoted number
    // would show str instead.
    expected += "False " + std::to_string(report.rules_checked) + " " +
                std::to_string(report.fatal_count) + " " + std::to_string(report.error_count) +
                " " + std::to_string(report.warning_count) + " int\n";
    // Built from the report itself, so the test checks that the JSON carries each finding
    // unchanged, not which findings there are.
    for (const Finding& finding : report.findings) {
        expected += finding.rule_id + " " + std::string(severity_name(finding.severity)) + " " +
                    finding.bt_field + " " + finding.message_en + " " + finding.message_de + "\n";
    }
    EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace brenmoorwick
