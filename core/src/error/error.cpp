#include "brenmoorwick/error.hpp"

#include <array>
#include <cstddef>

namespace brenmoorwick {

namespace {

struct KindText {
    std::string_view name;
    std::string_view prefix;
};

constexpr std::array<KindText, 7> KIND_TEXTS{{
    {"Xml", "XML error: "},
    {"Json", "JSON error: "},
    {"Parse", "Invoice parse error: "},
    {"Decimal", "Decimal error: "},
    {"Pdf", "PDF/A-3b error: "},
    {"Format", "Format error: "},
    {"Limit", "Limit exceeded: "},
}};

const KindText& kind_text(Error::Kind kind) {
    return KIND_TEXTS[static_cast<std::size_t>(kind)];
}

std::string_view error_kind_name(Error::Kind kind) {
    return kind_text(kind).name;
}

void append_escaped_code(std::string& out, unsigned code) {
    static constexpr char HEX[] = "0123456789abcdef";
    out += "\\u{";
    if (code >= 0x10) out += HEX[(code >> 4) & 0xF];
    out += HEX[code & 0xF];
    out += '}';
}

}  // namespace

std::string_view error_kind_prefix(Error::Kind kind) {
    return kind_text(kind).prefix;
}

std::string Error::to_string() const {
    std::string out(error_kind_prefix(kind_));
    out += message_;
    return out;
}

// The error module stands below the text helpers, so the quoting reads the bytes itself. Every
// control character lies in two places of UTF-8: C0 and DEL are single bytes, and C1 is the lead
// byte C2 followed by 80 to 9F, a pair that is always one whole character. Every other byte is
// copied, which keeps any other character, valid or not, as it was.
std::string Error::debug_string() const {
    std::string out(error_kind_name(kind_));
    out += "(\"";
    for (std::size_t pos = 0; pos < message_.size(); ++pos) {
        auto byte = static_cast<unsigned char>(message_[pos]);
        switch (byte) {
            case '"':
                out += "\\\"";
                continue;
            case '\\':
                out += "\\\\";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\t':
                out += "\\t";
                continue;
            case '\0':
                out += "\\0";
                continue;
            default:
                break;
        }
        if (byte < 0x20 || byte == 0x7F) {
            append_escaped_code(out, byte);
        } else if (byte == 0xC2 && pos + 1 < message_.size() &&
                   static_cast<unsigned char>(message_[pos + 1]) >= 0x80 &&
                   static_cast<unsigned char>(message_[pos + 1]) <= 0x9F) {
            append_escaped_code(out, static_cast<unsigned char>(message_[pos + 1]));
            ++pos;
        } else {
            out += message_[pos];
        }
    }
    out += "\")";
    return out;
}

}  // namespace brenmoorwick
