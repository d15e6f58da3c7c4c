// Escaping and the indenting builder with which the CII and UBL writers produce their documents.

#include <optional>
#include <string>
#include <string_view>

#include "brenmoorwick/xml.hpp"

namespace brenmoorwick {

namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";  // U+FFFD

// XML 1.0 cannot carry the C0 controls other than tab, line feed and carriage return, nor the
// noncharacters U+FFFE and U+FFFF; a document holding one is refused by every conforming
// parser, so such a character is written as U+FFFD instead.
constexpr bool is_forbidden_control(unsigned char c) {
    return c < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

bool is_forbidden_noncharacter(std::string_view text, std::size_t i) {
    return static_cast<unsigned char>(text[i]) == 0xEF && i + 2 < text.size() &&
           static_cast<unsigned char>(text[i + 1]) == 0xBF &&
           (static_cast<unsigned char>(text[i + 2]) == 0xBE ||
            static_cast<unsigned char>(text[i + 2]) == 0xBF);
}

// Everything of a start tag but its closing '>' or "/>"; returns where the name stands in the
// buffer.
std::size_t append_start_tag(XmlWriter& writer, std::string_view name,
                             XmlWriter::Attributes attributes) {
    writer.indent();
    std::string& buf = writer.buf;
    buf += '<';
    const std::size_t name_offset = buf.size();
    buf += name;
    for (const auto& [attr_name, value] : attributes) {
        buf += ' ';
        buf += attr_name;
        buf += "=\"";
        buf += xml_escape(value);
        buf += '"';
    }
    return name_offset;
}

}  // namespace

std::string xml_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                if (is_forbidden_control(static_cast<unsigned char>(c))) {
                    out += REPLACEMENT;
                } else if (is_forbidden_noncharacter(text, i)) {
                    out += REPLACEMENT;
                    i += 2;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

XmlWriter::XmlWriter() : buf("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") {}

void XmlWriter::indent() {
    buf.append(2 * depth(), ' ');
}

void XmlWriter::open(std::string_view name, Attributes attributes) {
    const std::size_t name_offset = append_start_tag(*this, name, attributes);
    buf += ">\n";
    open_.push_back(OpenName{name_offset, name.size()});
}

void XmlWriter::close() {
    if (open_.empty()) return;
    const OpenName name = open_.back();
    open_.pop_back();
    indent();
    // Room first: the name is copied from the buffer it is appended to.
    buf.reserve(buf.size() + name.size + 4);
    buf += "</";
    buf.append(buf, name.offset, name.size);
    buf += ">\n";
}

void XmlWriter::optional_wrapped(std::string_view outer, std::string_view inner,
                                 const std::optional<std::string>& text) {
    if (!text) return;
    open(outer);
    text_element(inner, *text);
    close();
}

void XmlWriter::empty(std::string_view name, Attributes attributes) {
    append_start_tag(*this, name, attributes);
    buf += "/>\n";
}

void XmlWriter::text_element(std::string_view name, Attributes attributes, std::string_view text) {
    append_start_tag(*this, name, attributes);
    buf += '>';
    buf += xml_escape(text);
    buf += "</";
    buf += name;
    buf += ">\n";
}

}  // namespace brenmoorwick
