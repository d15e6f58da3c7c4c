/*
 * Maps each Error::Kind to a display name and a message prefix through one table indexed by the
 * enum's value. It builds two text forms of an error: the prefix followed by the message, and a
 * debug form Name("message") whose message is escaped. The escaping walks the message one UTF-8
 * character at a time using decode_utf8.
 */
#include "brenmoorwick/error.hpp"

#include "brenmoorwick/text.hpp"

#include <array>

namespace brenmoorwick {

namespace {

struct KindText {
    std::string_view name;
    std::string_view prefix;
};

// Indexed by the numeric value of Error::Kind, so the entries must stay in the order of the
// enumerators, one per kind.
constexpr std::array<KindText, 7> kKindTexts{{
    {"Xml", "XML error: "},
    {"Json", "JSON error: "},
    {"Parse", "Invoice parse error: "},
    {"Decimal", "Decimal error: "},
    {"Pdf", "PDF/A-3b error: "},
    {"Format", "Format error: "},
    {"Limit", "Limit exceeded: "},
}};

const KindText& kind_text(Error::Kind kind) {
    return kKindTexts[static_cast<std::size_t>(kind)];
}

}  // namespace

std::string_view error_kind_prefix(Error::Kind kind) {
    return kind_text(kind).prefix;
}
std::string_view error_kind_name(Error::Kind kind) {
    return kind_text(kind).name;
}

std::string Error::to_string() const {
    std::string out(error_kind_prefix(kind_));
    out += message_;
    return out;
}

std::string Error::debug_string() const {
    static constexpr char kHex[] = "0123456789abcdef";
    auto append_code = [&](std::string& out, char32_t code) {
        out += "\\u{";
        if (code >= 0x10) out += kHex[(code >> 4) & 0xF];
        out += kHex[code & 0xF];
        out += '}';
    };
    std::string out(error_kind_name(kind_));
    out += "(\"";
    std::size_t pos = 0;
    while (pos < message_.size()) {
        // The switch looks only at the first byte; the quote, the backslash and the four named
        // controls are single bytes in UTF-8.
        char c = message_[pos];
        Utf8Char decoded = decode_utf8(message_, pos);
        // C0 and C1 controls and DEL are escaped; every other character is written as it is.
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\0':
                out += "\\0";
                break;
            default:
                if (decoded.valid &&
                    (decoded.code < 0x20 || (decoded.code >= 0x7F && decoded.code <= 0x9F))) {
                    append_code(out, decoded.code);
                } else {
                    out.append(message_, pos, decoded.length);
                }
        }
        // Each step consumes the whole decoded sequence, so a multi-byte character is copied once
        // rather than byte by byte.
        pos += decoded.length;
    }
    out += "\")";
    return out;
}

}  // namespace brenmoorwick
