/*
 * Writes a ValidationReport as one JSON object: the valid flag, profile and counters first, then a
 * findings array with one object per finding, in report order. Each severity is written through
 * severity_name as its lower-case name. The three close calls end, in nesting order, each finding
 * object, the array and the outer object.
 */
#include <string>

#include "brenmoorwick/json.hpp"
#include "brenmoorwick/validation.hpp"

namespace brenmoorwick {

std::string report_to_json(const ValidationReport& report) {
    JsonWriter out(1024);
    out.open_object();
    out.key("valid").boolean(report.valid);
    out.key("profile").string(report.profile);
    out.key("rules_checked").number(report.rules_checked);
    out.key("fatal_count").number(report.fatal_count);
    out.key("error_count").number(report.error_count);
    out.key("warning_count").number(report.warning_count);
    out.key("findings").open_array();
    for (const Finding& finding : report.findings) {
        out.open_object();
        out.key("rule_id").string(finding.rule_id);
        out.key("severity").string(severity_name(finding.severity));
        out.key("bt_field").string(finding.bt_field);
        out.key("message_en").string(finding.message_en);
        out.key("message_de").string(finding.message_de);
        out.close();
    }
    out.close();
    out.close();
    return out.take();
}

}  // namespace brenmoorwick
