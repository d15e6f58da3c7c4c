// Feeds arbitrary bytes to the XML parser. A failure must be an Xml or Limit error; a tree that
// comes back must respect the limits, and written out again it must parse to the same tree.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "brenmoorwick/xml.hpp"

namespace {

using namespace brenmoorwick;

// True when xml_escape keeps the text as it is apart from markup: no character it replaces.
bool escapes_losslessly(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
        if (c == 0xEF && text.substr(i + 1, 2) == "\xBF\xBE") return false;
        if (c == 0xEF && text.substr(i + 1, 2) == "\xBF\xBF") return false;
    }
    return true;
}

// A compact form without indentation, so that no text is added: own text first, then children.
void write(const XmlElement& e, std::string& out) {
    out.append("<").append(e.name);
    for (const XmlAttribute& a : e.attributes) {
        out.append(" ").append(a.name).append("=\"").append(xml_escape(a.value)).append("\"");
    }
    out.append(">").append(xml_escape(e.text));
    for (const XmlElement& child : e.children) write(child, out);
    out.append("</").append(e.name).append(">");
}

void check(const XmlElement& e, std::size_t depth, std::size_t& count) {
    if (depth > MAX_XML_DEPTH || ++count > MAX_XML_NODES || e.name.empty()) std::abort();
    std::size_t colon = e.name.find(':');
    if (colon == std::string_view::npos) {
        if (e.prefix || e.local_name != e.name) std::abort();
    } else if (!e.prefix || *e.prefix != e.name.substr(0, colon) ||
               e.local_name != e.name.substr(colon + 1)) {
        std::abort();
    }
    for (const XmlElement& child : e.children) check(child, depth + 1, count);
}

// Equal apart from texts that the writer had to replace.
bool same(const XmlElement& a, const XmlElement& b) {
    if (a.name != b.name || a.attributes.size() != b.attributes.size() ||
        a.children.size() != b.children.size()) {
        return false;
    }
    if (escapes_losslessly(a.text) && a.text != b.text) return false;
    for (std::size_t i = 0; i < a.attributes.size(); ++i) {
        const std::string_view value = a.attributes[i].value;
        if (a.attributes[i].name != b.attributes[i].name) return false;
        if (escapes_losslessly(value) && value != b.attributes[i].value) return false;
    }
    for (std::size_t i = 0; i < a.children.size(); ++i) {
        if (!same(a.children[i], b.children[i])) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // The input lives only until the parse returns: every view must point into the document.
    Result<XmlDocument> parsed = parse_xml(std::string(text));
    if (!parsed.ok()) {
        Error::Kind kind = parsed.error().kind();
        if (kind != Error::Kind::Xml && kind != Error::Kind::Limit) std::abort();
        return 0;
    }
    std::size_t count = 0;
    check(parsed.value().root(), 0, count);
    std::string written;
    write(parsed.value().root(), written);
    Result<XmlDocument> again = parse_xml(written);
    if (!again.ok() || !same(parsed.value().root(), again.value().root())) std::abort();
    // A moved document keeps its tree where it was.
    const XmlDocument moved = std::move(parsed).value();
    if (!same(moved.root(), again.value().root())) std::abort();
    return 0;
}
