#include "brenmoorwick/error.hpp"

#include "brenmoorwick/text.hpp"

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
    std::string out(error_kind_name(kind_));
    out += "(\"";
    std::size_t pos = 0;
    while (pos < message_.size()) {
        char c = message_[pos];
        Utf8Char decoded = decode_utf8(message_, pos);
        if (const char* escape = backslash_escape(c)) {
            out += escape;
        } else if (c == '\0') {
            out += "\\0";
        } else if (decoded.valid &&
                   (decoded.code < 0x20 || (decoded.code >= 0x7F && decoded.code <= 0x9F))) {
            // C0 and C1 controls and DEL by code point; every other character as it is.
            out += "\\u{";
            if (decoded.code >= 0x10) out += kHex[(decoded.code >> 4) & 0xF];
            out += kHex[decoded.code & 0xF];
            out += '}';
        } else {
            out.append(message_, pos, decoded.length);
        }
        pos += decoded.length;
    }
    out += "\")";
    return out;
}

}  // namespace brenmoorwick
