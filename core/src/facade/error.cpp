#include "brenmoorwick/error.hpp"

#include <array>

namespace brenmoorwick {

namespace {

struct KindText {
    std::string_view name;
    std::string_view prefix;
};

constexpr std::array<KindText, 7> kKindTexts{{
    {"Xml", "XML error: "},
    {"Json", "JSON error: "},
    {"Parse", "Invoice parse error: "},
    {"Decimal", "Decimal error: "},
    {"Pdf", "PDF/A-3b error: "},
    {"Format", "Format error: "},
    {"Limit", "Limit exceeded: "},
}};

const KindText& kind_text(Error::Kind kind) { return kKindTexts[static_cast<std::size_t>(kind)]; }

}  // namespace

std::string_view error_kind_prefix(Error::Kind kind) { return kind_text(kind).prefix; }
std::string_view error_kind_name(Error::Kind kind) { return kind_text(kind).name; }

std::string Error::to_string() const {
    std::string out(error_kind_prefix(kind_));
    out += message_;
    return out;
}

std::string Error::debug_string() const {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(error_kind_name(kind_));
    out += "(\"";
    for (char c : message_) {
        auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default:
                if (byte < 0x20 || byte == 0x7f) {
                    out += "\\u{";
                    if (byte >= 0x10) out += kHex[byte >> 4];
                    out += kHex[byte & 0xf];
                    out += '}';
                } else {
                    out += c;
                }
        }
    }
    out += "\")";
    return out;
}

}  // namespace brenmoorwick
