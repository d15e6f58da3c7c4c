#include <string>
#include <string_view>

#include "brenmoorwick/model.hpp"
#include "brenmoorwick/validation.hpp"

namespace brenmoorwick {

namespace {

void append_number(std::string& out, std::string_view key, std::size_t value) {
    out += ",\"";
    out += key;
    out += "\":";
    out += std::to_string(value);
}

}  // namespace

std::string report_to_json(const ValidationReport& report) {
    std::string out;
    out.reserve(1024);
    out += "{\"valid\":";
    out += report.valid ? "true" : "false";
    write_json_field(out, "profile", report.profile, false);
    append_number(out, "rules_checked", report.rules_checked);
    append_number(out, "fatal_count", report.fatal_count);
    append_number(out, "error_count", report.error_count);
    append_number(out, "warning_count", report.warning_count);
    out += ",\"findings\":[";
    bool first = true;
    for (const Finding& finding : report.findings) {
        if (!first) out += ',';
        first = false;
        out += '{';
        write_json_field(out, "rule_id", finding.rule_id, true);
        write_json_field(out, "severity", severity_name(finding.severity), false);
        write_json_field(out, "bt_field", finding.bt_field, false);
        write_json_field(out, "message_en", finding.message_en, false);
        write_json_field(out, "message_de", finding.message_de, false);
        out += '}';
    }
    out += "]}";
    return out;
}

}  // namespace brenmoorwick
