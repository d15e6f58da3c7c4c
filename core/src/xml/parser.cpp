// A small non-validating XML reader: one forward pass over UTF-8 text into a document that owns
// a copy of the text and an arena for the tree. It knows only what the invoice readers need and
// guards against hostile input with hard limits on size, depth and element count, and by
// refusing every entity declaration.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "arena.hpp"
#include "brenmoorwick/text.hpp"
#include "brenmoorwick/xml.hpp"
#include "xml/doctype.hpp"

namespace brenmoorwick {

namespace {

constexpr bool is_xml_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Every non-ASCII byte counts as a name byte, so names in any script pass without decoding.
struct NameTable {
    bool name[256] = {};
    constexpr NameTable() {
        for (int c = 0; c < 256; ++c) {
            char ch = static_cast<char>(c);
            name[c] =
                c >= 0x80 || is_ascii_alnum(ch) || ch == '_' || ch == '-' || ch == '.' || ch == ':';
        }
    }
};
constexpr NameTable NAMES{};

constexpr bool is_name_byte(char c) {
    return NAMES.name[static_cast<unsigned char>(c)];
}

// Marks with its high bit each byte of `word` that equals `c`. A byte above a true match may be
// marked falsely (the borrow runs upwards), never one below it.
constexpr std::uint64_t bytes_equal(std::uint64_t word, char c) {
    constexpr std::uint64_t ONES = 0x0101010101010101u;
    std::uint64_t x = word ^ (ONES * static_cast<unsigned char>(c));
    return (x - ONES) & ~x & (ONES << 7);
}

// Equality of two short byte runs, eight bytes a step: an end tag repeats its start tag's name,
// and a library call would cost more than the comparison itself.
inline bool same_bytes(const char* a, const char* b, std::size_t size) {
    while (size >= 8) {
        std::uint64_t x;
        std::uint64_t y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        if (x != y) return false;
        a += 8;
        b += 8;
        size -= 8;
    }
    while (size > 0) {
        if (*a != *b) return false;
        ++a;
        ++b;
        --size;
    }
    return true;
}

Error xml_error(std::string message) {
    return Error(Error::Kind::Xml, std::move(message));
}

// Parses the digits of a numeric reference as an unsigned 32-bit number: digits only, at least
// one, no sign.
std::optional<std::uint32_t> parse_reference_number(std::string_view digits, unsigned base) {
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        unsigned digit;
        if (is_ascii_digit(c)) {
            digit = static_cast<unsigned>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        value = value * base + digit;
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// Where decoded text goes: the end of a string, or the same bytes it is decoded from. No
// reference is shorter in UTF-8 than as written ("&lt;" is one byte, "&#x10000;" four), so a
// text decoded over itself never overtakes the bytes still to be read.
struct StringSink {
    std::string& out;
    void append(std::string_view piece) { out.append(piece); }
    void put(char c) { out += c; }
    void put_code(char32_t code) { append_utf8(out, code); }
};

struct InPlaceSink {
    char* out;
    void append(std::string_view piece) {
        std::memmove(out, piece.data(), piece.size());
        out += piece.size();
    }
    void put(char c) { *out++ = c; }
    void put_code(char32_t code) {
        auto byte = [](char32_t b) { return static_cast<char>(static_cast<unsigned char>(b)); };
        if (code < 0x80) {
            *out++ = byte(code);
        } else if (code < 0x800) {
            *out++ = byte(0xC0 | (code >> 6));
            *out++ = byte(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            *out++ = byte(0xE0 | (code >> 12));
            *out++ = byte(0x80 | ((code >> 6) & 0x3F));
            *out++ = byte(0x80 | (code & 0x3F));
        } else {
            *out++ = byte(0xF0 | (code >> 18));
            *out++ = byte(0x80 | ((code >> 12) & 0x3F));
            *out++ = byte(0x80 | ((code >> 6) & 0x3F));
            *out++ = byte(0x80 | (code & 0x3F));
        }
    }
};

// Copies a short run without a library call; most runs are indentation or a value of a few
// bytes. The two ranges never overlap.
inline void copy_bytes(char* to, const char* from, std::size_t size) {
    if (size > 16) {
        std::memcpy(to, from, size);
    } else if (size >= 8) {
        std::uint64_t head;
        std::uint64_t tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + size - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + size - 8, &tail, 8);
    } else if (size >= 4) {
        std::uint32_t head;
        std::uint32_t tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + size - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + size - 4, &tail, 4);
    } else {
        for (std::size_t i = 0; i < size; ++i) to[i] = from[i];
    }
}

// The stack on which texts of several pieces are joined. Pieces are mostly the indentation
// between children, a few bytes each: appending one is a bounds test and a short copy.
class TextStack {
  public:
    explicit TextStack(std::size_t capacity)
        : data_(std::make_unique<char[]>(capacity)), capacity_(capacity) {}

    std::size_t size() const { return size_; }
    std::string_view from(std::size_t begin) const {
        return std::string_view(data_.get() + begin, size_ - begin);
    }
    void truncate(std::size_t size) { size_ = size; }

    void append(std::string_view piece) {
        make_room(piece.size());
        copy_bytes(data_.get() + size_, piece.data(), piece.size());
        size_ += piece.size();
    }
    void put(char c) {
        make_room(1);
        data_[size_++] = c;
    }
    void put_code(char32_t code) {
        make_room(4);
        InPlaceSink sink{data_.get() + size_};
        sink.put_code(code);
        size_ = static_cast<std::size_t>(sink.out - data_.get());
    }

  private:
    void make_room(std::size_t more) {
        if (capacity_ - size_ < more) grow(more);
    }
    void grow(std::size_t more) {
        const std::size_t capacity = std::max(capacity_ * 2, size_ + more);
        auto data = std::make_unique<char[]>(capacity);
        std::memcpy(data.get(), data_.get(), size_);
        data_ = std::move(data);
        capacity_ = capacity;
    }

    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_;
};

// Appends one reference's replacement; `entity` is the text between '&' and ';'.
template <class Sink>
std::optional<Error> append_reference(Sink& out, std::string_view entity) {
    if (entity == "amp") {
        out.put('&');
    } else if (entity == "lt") {
        out.put('<');
    } else if (entity == "gt") {
        out.put('>');
    } else if (entity == "quot") {
        out.put('"');
    } else if (entity == "apos") {
        out.put('\'');
    } else if (!entity.empty() && entity[0] == '#') {
        bool hex = entity.size() >= 2 && (entity[1] == 'x' || entity[1] == 'X');
        std::optional<std::uint32_t> code = hex ? parse_reference_number(entity.substr(2), 16)
                                                : parse_reference_number(entity.substr(1), 10);
        if (!code) {
            return xml_error((hex ? "Invalid hex entity &" : "Invalid decimal entity &") +
                             std::string(entity) + ";");
        }
        if (*code > 0x10FFFF || (*code >= 0xD800 && *code <= 0xDFFF)) {
            return xml_error("Invalid unicode &" + std::string(entity) + ";");
        }
        out.put_code(static_cast<char32_t>(*code));
    } else {
        return xml_error("Unsupported custom XML entity '&" + std::string(entity) + ";'");
    }
    return std::nullopt;
}

// Appends `raw`, which holds an '&' at `amp`, with its references replaced. An '&' with no ';'
// after it stays literal; since then no later '&' has one either, the rest is copied whole,
// keeping the scan linear.
template <class Sink>
std::optional<Error> append_entities(Sink& out, std::string_view raw, std::size_t amp) {
    std::size_t pos = 0;
    while (amp != std::string_view::npos) {
        out.append(raw.substr(pos, amp - pos));
        std::size_t semicolon = raw.find(';', amp + 1);
        if (semicolon == std::string_view::npos) {
            pos = amp;
            break;
        }
        if (std::optional<Error> failure =
                append_reference(out, raw.substr(amp + 1, semicolon - amp - 1))) {
            return failure;
        }
        pos = semicolon + 1;
        amp = raw.find('&', pos);
    }
    out.append(raw.substr(pos));
    return std::nullopt;
}

// The state of one parse. Failures are stored here rather than returned through every level,
// so the hot path passes a bool. Names, runs and values are views of the text: the document's
// own copy, over which references are decoded in place, or a borrowed text, which is never
// written and whose decoded runs go to the arena.
class XmlParser {
  public:
    // The working buffers start at sizes that invoices seldom outgrow, so that they are
    // allocated once rather than regrown element by element.
    // `buffer` is the document's own copy of `text`, over which references are decoded, or
    // null for a borrowed text, which is never written.
    XmlParser(std::string_view text, char* buffer, XmlArena& arena)
        : buffer_(buffer), text_(text), arena_(arena), joined_(512) {
        finished_.reserve(64);
        attributes_.reserve(16);
    }

    bool parse_document(XmlElement& root);
    Error take_error() { return std::move(*error_); }

  private:
    bool parse_element(std::size_t depth);
    bool parse_start_tag(XmlElement& element, bool& self_closing);
    bool parse_content(std::size_t index, std::size_t depth);
    std::size_t scan_text_run(std::size_t from, bool& has_reference) const;
    bool parse_name(std::string_view& name);
    bool skip_comment();
    bool skip_processing_instruction();
    bool skip_doctype();
    // Decodes the references of the run or value at [begin, begin + size): over itself in the
    // document's own copy, into the arena for a borrowed text.
    bool decode_run(std::size_t begin, std::size_t size, std::size_t amp,
                    std::string_view& decoded);
    bool append_decoded(TextStack& out, std::string_view raw) {
        std::optional<Error> failure = append_entities(out, raw, raw.find('&'));
        return !failure || fail(std::move(*failure));
    }
    std::string_view copy_to_arena(std::string_view piece) {
        if (piece.empty()) return {};
        char* p = arena_.allocate(piece.size(), 1);
        copy_bytes(p, piece.data(), piece.size());
        return std::string_view(p, piece.size());
    }

    // Compared for equality at a length known here, so that no library call is made for the
    // few bytes a markup test looks at.
    template <std::size_t N>
    bool starts_with(const char (&literal)[N]) const {
        constexpr std::size_t size = N - 1;
        return text_.size() - pos_ >= size && std::memcmp(text_.data() + pos_, literal, size) == 0;
    }
    bool at_end() const { return pos_ >= text_.size(); }
    void skip_white_space() {
        while (pos_ < text_.size() && is_xml_space(text_[pos_])) ++pos_;
    }
    bool fail(Error error) {
        error_.emplace(std::move(error));
        return false;
    }
    bool fail_xml(std::string message) { return fail(xml_error(std::move(message))); }
    // Moves past the first `terminator` at or after `from`; fails with `message` when none.
    bool skip_past(std::size_t from, std::string_view terminator, const char* message) {
        std::size_t found = text_.find(terminator, from);
        if (found == std::string_view::npos) return fail_xml(message);
        pos_ = found + terminator.size();
        return true;
    }

    char* buffer_;
    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t node_count_ = 0;
    std::optional<Error> error_;
    XmlArena& arena_;
    // Every element still open, each followed by its finished children, outermost first: an
    // element's children are the top of this stack when it ends, and move into the arena as one
    // array of their exact size. It grows only as deep and as wide as the document goes.
    std::vector<XmlElement> finished_;
    // The texts that came in several pieces, of the open elements that have one, innermost
    // last: an element's own text is always the top, since its children end before it goes on.
    TextStack joined_;
    // The attributes of the start tag being read, moved into the arena at their exact count.
    std::vector<XmlAttribute> attributes_;
};

bool XmlParser::parse_document(XmlElement& root) {
    bool have_root = false;
    for (;;) {
        skip_white_space();
        if (at_end()) {
            if (!have_root) return fail_xml("Empty XML document");
            return true;
        }
        if (starts_with("<!--")) {
            if (!skip_comment()) return false;
        } else if (starts_with("<?")) {
            if (!skip_processing_instruction()) return false;
        } else if (starts_with("<!DOCTYPE") || starts_with("<!doctype")) {
            if (!skip_doctype()) return false;
        } else if (starts_with("<!ENTITY") || starts_with("<!entity")) {
            return fail_xml("DOCTYPE ENTITY declarations are forbidden for XXE security");
        } else if (text_[pos_] != '<') {
            return fail_xml("Unexpected character outside root at byte " + std::to_string(pos_));
        } else if (!have_root) {
            if (!parse_element(0)) return false;
            root = finished_.back();
            finished_.clear();
            have_root = true;
        } else {
            return fail_xml("Multiple root elements");
        }
    }
}

// The declaration is skipped whole; only its entity declarations matter, and they are refused
// in any letter case because an entity is how a document makes a parser expand or fetch.
bool XmlParser::skip_doctype() {
    const std::size_t end = doctype_end(text_, pos_);
    if (end == std::string_view::npos) return fail_xml("Unterminated DOCTYPE");
    constexpr std::string_view ENTITY = "<!ENTITY";
    std::string_view declaration = text_.substr(pos_, end - pos_);
    if (ascii_upper(declaration).find(ENTITY) != std::string::npos) {
        return fail_xml("External/internal XML ENTITY declarations are rejected (XXE guard)");
    }
    pos_ = end;
    return true;
}

bool XmlParser::skip_comment() {
    return skip_past(pos_ + 4, "-->", "Unterminated XML comment");
}

bool XmlParser::skip_processing_instruction() {
    return skip_past(pos_ + 2, "?>", "Unterminated processing instruction");
}

bool XmlParser::parse_name(std::string_view& name) {
    const char* const start = text_.data() + pos_;
    const char* const end = text_.data() + text_.size();
    const char* p = start;
    // Eight bytes a step, tested together without a branch each: names run to a dozen bytes
    // and more, and the end of one is found byte by byte only within its last eight.
    auto bit = [](char c) { return static_cast<unsigned>(is_name_byte(c)); };
    while (end - p >= 8 && (bit(p[0]) & bit(p[1]) & bit(p[2]) & bit(p[3]) & bit(p[4]) & bit(p[5]) &
                            bit(p[6]) & bit(p[7])) != 0) {
        p += 8;
    }
    while (p != end && is_name_byte(*p)) ++p;
    if (p == start) return fail_xml("Expected XML name at byte " + std::to_string(pos_));
    name = std::string_view(start, static_cast<std::size_t>(p - start));
    pos_ += name.size();
    return true;
}

bool XmlParser::decode_run(std::size_t begin, std::size_t size, std::size_t amp,
                           std::string_view& decoded) {
    char* const out = buffer_ != nullptr ? buffer_ + begin : arena_.allocate(size, 1);
    InPlaceSink sink{out};
    if (std::optional<Error> failure = append_entities(sink, text_.substr(begin, size), amp)) {
        return fail(std::move(*failure));
    }
    decoded = std::string_view(out, static_cast<std::size_t>(sink.out - out));
    return true;
}

// Parses the element at '<' and pushes it, finished, onto `finished_`. The element is built in
// its place there: copied in whole just after being written field by field, it would be read
// back before its stores had landed.
bool XmlParser::parse_element(std::size_t depth) {
    // Depth comes first so that the refused element is not counted.
    if (depth > MAX_XML_DEPTH) {
        return fail(Error(Error::Kind::Limit,
                          "XML nesting depth exceeds " + std::to_string(MAX_XML_DEPTH)));
    }
    if (++node_count_ > MAX_XML_NODES) {
        return fail(
            Error(Error::Kind::Limit, "XML node count exceeds " + std::to_string(MAX_XML_NODES)));
    }
    ++pos_;  // the '<'
    const std::size_t index = finished_.size();
    XmlElement& element = finished_.emplace_back();
    if (!parse_name(element.name)) return false;
    std::size_t colon = 0;
    while (colon < element.name.size() && element.name[colon] != ':') ++colon;
    if (colon == element.name.size()) {
        element.local_name = element.name;
    } else {
        element.prefix.emplace(element.name.substr(0, colon));
        element.local_name = element.name.substr(colon + 1);
    }
    bool self_closing = false;
    if (!parse_start_tag(element, self_closing)) return false;
    // The content pushes the children after the element, which may move it: from here on it is
    // reached by its index.
    return self_closing || parse_content(index, depth);
}

// Reads the attributes up to '>' or "/>".
bool XmlParser::parse_start_tag(XmlElement& element, bool& self_closing) {
    attributes_.clear();
    for (;;) {
        skip_white_space();
        if (starts_with("/>")) {
            pos_ += 2;
            self_closing = true;
            break;
        }
        if (at_end()) {
            return fail_xml("Unexpected EOF inside start tag <" + std::string(element.name) + ">");
        }
        if (text_[pos_] == '>') {
            ++pos_;
            break;
        }
        std::string_view attr;
        if (!parse_name(attr)) return false;
        skip_white_space();
        if (at_end() || text_[pos_] != '=') {
            return fail_xml("Expected '=' after attribute '" + std::string(attr) + "'");
        }
        ++pos_;
        skip_white_space();
        if (at_end() || (text_[pos_] != '"' && text_[pos_] != '\'')) {
            return fail_xml("Expected quoted value for attribute '" + std::string(attr) + "'");
        }
        char quote = text_[pos_];
        const char* close = static_cast<const char*>(
            std::memchr(text_.data() + pos_ + 1, quote, text_.size() - pos_ - 1));
        if (close == nullptr) {
            return fail_xml("Unterminated attribute value for '" + std::string(attr) + "'");
        }
        const auto begin = pos_ + 1;
        const auto size = static_cast<std::size_t>(close - text_.data()) - begin;
        pos_ = begin + size + 1;
        XmlAttribute attribute{attr, text_.substr(begin, size)};
        if (const void* amp = std::memchr(text_.data() + begin, '&', size)) {
            const auto at = static_cast<std::size_t>(static_cast<const char*>(amp) - text_.data());
            if (!decode_run(begin, size, at - begin, attribute.value)) return false;
        }
        attributes_.push_back(attribute);
    }
    if (const std::size_t count = attributes_.size(); count > 0) {
        auto* stored = arena_.allocate_array<XmlAttribute>(count);
        std::copy_n(attributes_.begin(), count, stored);
        element.attributes = std::span<const XmlAttribute>(stored, count);
    }
    return true;
}

// Finds the end of the text run at `from`, the next '<' or the end of the text, and tells
// whether an '&' lies before it.
std::size_t XmlParser::scan_text_run(std::size_t from, bool& has_reference) const {
    const char* p = text_.data() + from;
    const char* const end = text_.data() + text_.size();
    // Most runs are indentation or a short value: eight bytes a step end them sooner than a
    // library call would begin. Longer runs go to memchr, which takes many more a step.
    if constexpr (std::endian::native == std::endian::little) {
        const char* const words_end = end - p > 64 ? p + 64 : end;
        while (words_end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            std::uint64_t lt = bytes_equal(word, '<');
            std::uint64_t amp = bytes_equal(word, '&');
            if (lt != 0) {
                // A match can only be reported falsely above a true one, so the lowest '<' is
                // the first, and an '&' below it is a true one or has a true one below it.
                std::uint64_t below = (lt & (~lt + 1)) - 1;
                has_reference = (amp & below) != 0;
                return static_cast<std::size_t>(p - text_.data()) +
                       static_cast<std::size_t>(std::countr_zero(lt)) / 8;
            }
            if (amp != 0) {
                has_reference = true;
                p += 8;
                const void* lt_at = std::memchr(p, '<', static_cast<std::size_t>(end - p));
                return lt_at ? static_cast<std::size_t>(static_cast<const char*>(lt_at) -
                                                        text_.data())
                             : text_.size();
            }
            p += 8;
        }
    }
    const char* const short_end = end - p > 8 ? p + 8 : end;
    bool reference = false;
    while (p != short_end && *p != '<') {
        reference |= *p == '&';
        ++p;
    }
    if (p == short_end && p != end) {
        const char* rest = p;
        p = static_cast<const char*>(std::memchr(rest, '<', static_cast<std::size_t>(end - rest)));
        if (p == nullptr) p = end;
        reference = reference || std::memchr(rest, '&', static_cast<std::size_t>(p - rest));
    }
    has_reference = reference;
    return static_cast<std::size_t>(p - text_.data());
}

bool XmlParser::parse_content(std::size_t index, std::size_t depth) {
    const std::string_view name = finished_[index].name;
    const std::size_t first_child = index + 1;
    // The text is kept as a view while it is one piece, as most texts are, and is joined on top
    // of `joined_` only once a second piece comes.
    const std::size_t joined_from = joined_.size();
    std::string_view single;
    bool joined = false;
    auto join = [&]() -> TextStack& {
        if (!joined) {
            joined_.append(single);
            joined = true;
        }
        return joined_;
    };
    auto add_verbatim = [&](std::string_view piece) {
        if (!joined && single.empty()) {
            single = piece;
        } else {
            join().append(piece);
        }
    };
    while (!at_end()) {
        if (text_[pos_] != '<') {
            bool has_reference = false;
            std::size_t end = scan_text_run(pos_, has_reference);
            std::string_view run = text_.substr(pos_, end - pos_);
            if (!has_reference) {
                add_verbatim(run);
            } else if (!joined && single.empty()) {
                if (!decode_run(pos_, run.size(), run.find('&'), single)) return false;
            } else if (!append_decoded(join(), run)) {
                return false;
            }
            pos_ = end;
            continue;
        }
        // Markup, told apart by the byte after '<' so that most tags cost one comparison.
        char kind = pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\0';
        if (kind == '/') {
            pos_ += 2;
            std::string_view closing;
            // Most end tags repeat the name: one comparison finds the same run parse_name would.
            std::size_t after = pos_ + name.size();
            bool same = false;
            if (text_.size() >= after &&
                same_bytes(text_.data() + pos_, name.data(), name.size()) &&
                (after == text_.size() || !is_name_byte(text_[after]))) {
                closing = name;
                pos_ = after;
                same = true;
            } else if (!parse_name(closing)) {
                return false;
            }
            skip_white_space();
            if (at_end() || text_[pos_] != '>') {
                return fail_xml("Expected '>' in closing tag </" + std::string(closing) + ">");
            }
            ++pos_;
            if (!same && closing != name) {
                return fail_xml("Mismatched closing tag: expected </" + std::string(name) +
                                ">, found </" + std::string(closing) + ">");
            }
            XmlElement& element = finished_[index];
            if (joined) {
                element.text = copy_to_arena(joined_.from(joined_from));
                joined_.truncate(joined_from);
            } else {
                element.text = single;
            }
            if (const std::size_t count = finished_.size() - first_child; count > 0) {
                auto* children = arena_.allocate_array<XmlElement>(count);
                std::copy_n(finished_.begin() + static_cast<std::ptrdiff_t>(first_child), count,
                            children);
                element.children = std::span<const XmlElement>(children, count);
                finished_.resize(first_child);
            }
            return true;
        } else if (kind == '!' && starts_with("<!--")) {
            if (!skip_comment()) return false;
        } else if (kind == '!' && starts_with("<![CDATA[")) {
            std::size_t begin = pos_ + 9;
            std::size_t end = text_.find("]]>", begin);
            if (end == std::string_view::npos) return fail_xml("Unterminated CDATA section");
            add_verbatim(text_.substr(begin, end - begin));
            pos_ = end + 3;
        } else if (kind == '?') {
            if (!skip_processing_instruction()) return false;
        } else if (!parse_element(depth + 1)) {
            return false;
        }
    }
    return fail_xml("Unclosed XML element <" + std::string(name) + ">");
}

}  // namespace

// Room for the tree beside the copy of the text: invoices, indented and element-dense, take
// about twice their size; larger trees add blocks.
constexpr std::size_t TREE_BYTES_PER_TEXT_BYTE = 2;
constexpr std::size_t MINIMUM_TREE_BYTES = 1024;

namespace {

Result<XmlDocument> parse_text(std::string_view text, bool copy) {
    if (text.size() > MAX_XML_BYTES) {
        return Error(Error::Kind::Limit,
                     "XML input exceeds " + std::to_string(MAX_XML_BYTES) + " bytes");
    }
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    XmlArena arena((copy ? text.size() : 0) + text.size() * TREE_BYTES_PER_TEXT_BYTE +
                   MINIMUM_TREE_BYTES);
    char* buffer = nullptr;
    if (copy) {
        buffer = arena.allocate(text.size(), 1);
        if (!text.empty()) std::memcpy(buffer, text.data(), text.size());
        text = std::string_view(buffer, text.size());
    }
    XmlParser parser(text, buffer, arena);
    XmlElement root;
    if (!parser.parse_document(root)) return parser.take_error();
    return XmlDocumentBuilder::make(root, arena);
}

}  // namespace

Result<XmlDocument> parse_xml(std::string_view text) {
    return parse_text(text, true);
}

Result<XmlDocument> parse_xml_borrowing(std::string_view text) {
    return parse_text(text, false);
}

Result<std::string> decode_entities(std::string_view raw) {
    std::string out;
    const std::size_t amp = raw.find('&');
    if (amp == std::string_view::npos) return std::string(raw);
    out.reserve(raw.size());
    StringSink sink{out};
    if (std::optional<Error> failure = append_entities(sink, raw, amp)) {
        return std::move(*failure);
    }
    return out;
}

}  // namespace brenmoorwick
