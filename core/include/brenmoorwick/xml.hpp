#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "brenmoorwick/decimal.hpp"
#include "brenmoorwick/error.hpp"

namespace brenmoorwick {

inline constexpr std::size_t MAX_XML_BYTES = 33554432;
inline constexpr std::size_t MAX_XML_DEPTH = 64;
inline constexpr std::size_t MAX_XML_NODES = 100000;

// Every name and text of a parsed document is a view into the document's own storage (its copy
// of the input, or its arena where a text was decoded or joined from several pieces): the views
// stay valid while the document lives, wherever it is moved, and never longer.
struct XmlAttribute {
    std::string_view name;   // as written, prefix included
    std::string_view value;  // entities decoded, white space kept

    bool operator==(const XmlAttribute&) const = default;
};

// One element of a parsed document. Names are kept as written: namespaces are not resolved, and
// the readers select by local name.
struct XmlElement {
    std::string_view name;
    std::optional<std::string_view> prefix;  // before the first ':'; absent without a ':'
    std::string_view local_name;             // after the first ':', or the whole name
    std::span<const XmlAttribute> attributes;
    std::string_view text;  // own character data and CDATA, joined, untrimmed
    std::span<const XmlElement> children;

    // Value of the first attribute whose name, or whose part after the first ':', equals `name`.
    const std::string_view* attribute(std::string_view name) const;
    // Follows the first child of each local name in turn; the element itself for an empty path.
    const XmlElement* child_by_path(std::span<const std::string_view> path) const;
    const XmlElement* child_by_path(std::initializer_list<std::string_view> path) const {
        return child_by_path(std::span<const std::string_view>(path.begin(), path.size()));
    }
    // Trimmed text of the first child of that local name; none when missing or blank.
    std::optional<std::string> child_text(std::string_view local_name) const;
    // Trimmed text of the element the path reaches; none when it fails or the text is blank.
    std::optional<std::string> path_text(std::span<const std::string_view> path) const;
    std::optional<std::string> path_text(std::initializer_list<std::string_view> path) const {
        return path_text(std::span<const std::string_view>(path.begin(), path.size()));
    }

    // Equal names, attributes and texts, and equal children in order, all the way down.
    friend bool operator==(const XmlElement& a, const XmlElement& b);
};

// The queries the lenient format readers share: a missing element, a blank text or a number
// parse_decimal refuses all read as absent, so the validation rules, not the reader, judge them.
using XmlPath = std::initializer_list<std::string_view>;

// The first child of that local name, or null.
const XmlElement* first_child(const XmlElement& element, std::string_view local_name);
// Calls `visit` for every child of that local name, in document order.
template <class Visit>
void for_each_child(const XmlElement& element, std::string_view local_name, Visit&& visit) {
    for (const XmlElement& child : element.children) {
        if (child.local_name == local_name) visit(child);
    }
}
// The trimmed text the path reaches, as a view into the tree; empty when the path fails.
std::string_view text_view_at(const XmlElement& element, XmlPath path);
// The trimmed text the path reaches, or an empty text.
std::string text_or_empty(const XmlElement& element, XmlPath path);
// The number the path reaches; an empty path reads the element's own text.
std::optional<Decimal> number_at(const XmlElement& element, XmlPath path);
Decimal number_or(const XmlElement& element, XmlPath path, Decimal fallback);
// An indicator the path reaches: true only for the text "true", in any ASCII case.
bool indicator_at(const XmlElement& element, XmlPath path);

// A parsed document: its root element, and the memory that every view of the tree points into.
// Move-only; a move keeps every view valid, since the storage itself does not move. The root is
// read through the document's own members or `root()`; the document does not convert to an
// XmlElement by itself, so that no copy of the root can silently outlive it.
class XmlDocument : private XmlElement {
  public:
    XmlDocument() = default;
    XmlDocument(XmlDocument&& other) noexcept;
    XmlDocument& operator=(XmlDocument&& other) noexcept;
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;
    ~XmlDocument();

    const XmlElement& root() const { return *this; }

    using XmlElement::attribute;
    using XmlElement::attributes;
    using XmlElement::child_by_path;
    using XmlElement::child_text;
    using XmlElement::children;
    using XmlElement::local_name;
    using XmlElement::name;
    using XmlElement::path_text;
    using XmlElement::prefix;
    using XmlElement::text;

    // One block of the document's storage; blocks form a list freed with the document.
    struct Block;

  private:
    friend class XmlDocumentBuilder;
    Block* blocks_ = nullptr;
};

// Parses a whole document (valid UTF-8, optional byte order mark). The text is copied once into
// the document, so it need not outlive the call.
Result<XmlDocument> parse_xml(std::string_view text);
// The same tree without the copy: its views may point into `text`, which must outlive the
// document. For a reader that is done with the tree before it returns, so that a large input is
// not held twice while it is read.
Result<XmlDocument> parse_xml_borrowing(std::string_view text);

// The number of bytes before the first element of an XML text: a UTF-8 byte order mark, then
// white space, the XML declaration, processing instructions, comments and a DOCTYPE in any
// order, each ending where the parser ends it (a DOCTYPE at the '>' that closes its own '<',
// quotes and comments inside it not told apart). The marker windows of format detection start
// counting after it, since real files open with long licence or generator comments. An
// unterminated construct is not part of it. With `complete` false the text may be only the start
// of a document: none is returned when it ends before the prolog does.
std::optional<std::size_t> xml_prolog_length(std::string_view text, bool complete = true);

// The marker windows of format detection and of the PDF candidate test start counting after the
// XML prolog, since real files open with long licence comments; a prolog longer than this counts
// as if it ended here, so that a construct left open cannot make a window, or the inflation of a
// stream to test it, grow without bound.
inline constexpr std::size_t MAX_PROLOG_ALLOWANCE_BYTES = 16384;

// Where a marker window starts: at the end of the prolog, or at MAX_PROLOG_ALLOWANCE_BYTES when
// the prolog ends later or, an unterminated construct included, is still open there. Only the
// first MAX_PROLOG_ALLOWANCE_BYTES + 10 bytes decide it, so a text inflated only that far gets
// the answer of the whole text. With `complete` false, none when the text ends too soon to tell.
std::optional<std::size_t> marker_window_start(std::string_view text, bool complete = true);

// Replaces the five predefined entities and numeric character references in one text run or
// attribute value.
Result<std::string> decode_entities(std::string_view raw);

// Escapes text for element content and attribute values alike. Characters that XML 1.0 cannot
// carry (C0 controls but tab, line feed and carriage return; U+FFFE, U+FFFF) become U+FFFD.
std::string xml_escape(std::string_view text);

using XmlWriterAttribute = std::pair<std::string_view, std::string_view>;

// An indenting builder for the documents this system writes: two spaces per open element. It
// remembers what it opened, so every end tag it writes matches its start tag.
class XmlWriter {
  public:
    using Attributes = std::span<const XmlWriterAttribute>;

    XmlWriter();  // buf starts with the XML declaration line

    void indent();
    void open(std::string_view name, Attributes attributes = {});
    void open(std::string_view name, std::initializer_list<XmlWriterAttribute> attributes) {
        open(name, Attributes(attributes.begin(), attributes.size()));
    }
    // Ends the element opened last; with none open, writes nothing.
    void close();
    void empty(std::string_view name, Attributes attributes = {});
    void empty(std::string_view name, std::initializer_list<XmlWriterAttribute> attributes) {
        empty(name, Attributes(attributes.begin(), attributes.size()));
    }
    void text_element(std::string_view name, Attributes attributes, std::string_view text);
    void text_element(std::string_view name, std::initializer_list<XmlWriterAttribute> attributes,
                      std::string_view text) {
        text_element(name, Attributes(attributes.begin(), attributes.size()), text);
    }
    void text_element(std::string_view name, std::string_view text) {
        text_element(name, Attributes{}, text);
    }
    // Nothing for an absent text.
    void optional_element(std::string_view name, const std::optional<std::string>& text) {
        if (text) text_element(name, *text);
    }
    // Nothing for an empty text.
    void nonempty_element(std::string_view name, std::string_view text) {
        if (!text.empty()) text_element(name, text);
    }
    // The text element `inner` inside an element `outer` of its own, as both formats wrap an
    // identifier in its aggregate; nothing for an absent text.
    void optional_wrapped(std::string_view outer, std::string_view inner,
                          const std::optional<std::string>& text);

    std::size_t depth() const { return open_.size(); }

    // The document so far. Append to it only: end tags copy their names back out of it.
    std::string buf;

  private:
    // Where the name of each open element stands in `buf`: its end tag copies it from there.
    struct OpenName {
        std::size_t offset;
        std::size_t size;
    };
    std::vector<OpenName> open_;
};

}  // namespace brenmoorwick
