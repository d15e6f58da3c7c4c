// Recursive descent over the bytes of a JSON text into a JsonValue tree.
//
// The depth is checked before a nested value is entered, not inside it, so no input can take
// the recursion deeper than MAX_JSON_DEPTH + 1 levels (one Parser::value frame and one
// container frame each). Values are appended to the tree in document order as they are read,
// and a container's node is filled in when it closes.

#include <optional>
#include <string>
#include <utility>

#include "brenmoorwick/json.hpp"
#include "brenmoorwick/text.hpp"

namespace brenmoorwick {
namespace {

Error depth_error() {
    return Error(Error::Kind::Limit, "JSON nesting depth > " + std::to_string(MAX_JSON_DEPTH));
}

Error json_error(std::string message) {
    return Error(Error::Kind::Json, std::move(message));
}

Error unexpected_token(std::size_t pos) {
    return json_error("Unexpected JSON token at byte " + std::to_string(pos));
}

constexpr bool is_json_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

constexpr bool is_number_byte(char c) {
    return is_ascii_digit(c) || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

constexpr int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// True when a multi-byte character that starts in [begin, end) runs on past end. Decoding
// instead of looking at text[end] alone keeps a stray continuation byte after four ASCII hex
// digits from failing the escape: the writer escapes control bytes one by one, so text that
// was not valid UTF-8 must still read back as it was written.
bool cuts_character(std::string_view text, std::size_t begin, std::size_t end) {
    std::size_t pos = begin;
    while (pos < end) pos += decode_utf8(text, pos).length;
    return pos != end;
}

constexpr bool is_high_surrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
constexpr bool is_low_surrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

using json_detail::Node;
using Type = JsonValue::Type;

constexpr Node node(Type type, std::size_t size, std::size_t ref) {
    return Node{static_cast<std::uint32_t>(size << 3) | static_cast<std::uint32_t>(type),
                static_cast<std::uint32_t>(ref)};
}

class Parser {
  public:
    Parser(JsonCursor& cursor, json_detail::Tree& tree)
        : text_(cursor.text), pos_(cursor.pos), tree_(tree) {}

    // Each returns false after storing the error; the caller then unwinds without looking at
    // the partial result. `value` appends the value's nodes to the tree.
    bool value(std::size_t depth);
    bool string(std::string& out);

    Error take_error() { return std::move(*error_); }

  private:
    bool fail(Error error) {
        error_ = std::move(error);
        return false;
    }

    bool at_end() const { return pos_ >= text_.size(); }

    void skip_space() {
        while (pos_ < text_.size() && is_json_space(text_[pos_])) ++pos_;
    }

    bool literal(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word) return fail(unexpected_token(pos_));
        pos_ += word.size();
        return true;
    }

    void number() {
        std::size_t start = pos_;
        while (pos_ < text_.size() && is_number_byte(text_[pos_])) ++pos_;
        tree_.nodes.push_back(node(Type::Number, pos_ - start, tree_.texts.size()));
        tree_.texts.append(text_.substr(start, pos_ - start));
    }

    // A string value or an object key.
    bool string_node() {
        const std::size_t start = tree_.texts.size();
        if (!string(tree_.texts)) return false;
        tree_.nodes.push_back(node(Type::String, tree_.texts.size() - start, start));
        return true;
    }

    // Closes the container whose node is at `self`: its contents are the nodes after it.
    void finish(std::size_t self, Type type, std::size_t count) {
        tree_.nodes[self] = node(type, count, tree_.nodes.size());
    }

    bool array(std::size_t depth);
    bool object(std::size_t depth);
    bool escape(std::string& out, char32_t& pending_high);
    bool unicode_escape(char32_t& code);

    std::string_view text_;
    std::size_t& pos_;
    json_detail::Tree& tree_;
    std::optional<Error> error_;
};

// The caller has checked the depth.
bool Parser::value(std::size_t depth) {
    skip_space();
    if (at_end()) return fail(unexpected_token(pos_));
    char c = text_[pos_];
    switch (c) {
        case '"':
            return string_node();
        case '{':
            return object(depth);
        case '[':
            return array(depth);
        case 't':
            tree_.nodes.push_back(node(Type::Bool, 1, 0));
            return literal("true");
        case 'f':
            tree_.nodes.push_back(node(Type::Bool, 0, 0));
            return literal("false");
        case 'n':
            tree_.nodes.push_back(node(Type::Null, 0, 0));
            return literal("null");
        default:
            if (c == '-' || is_ascii_digit(c)) {
                number();
                return true;
            }
            return fail(unexpected_token(pos_));
    }
}

bool Parser::array(std::size_t depth) {
    const std::size_t self = tree_.nodes.size();
    tree_.nodes.emplace_back();
    ++pos_;
    skip_space();
    if (!at_end() && text_[pos_] == ']') {
        ++pos_;
        finish(self, Type::Array, 0);
        return true;
    }
    // Checked here rather than by the element itself so that the recursion stops one frame
    // short of the limit; the element's text is not looked at either way.
    if (depth + 1 > MAX_JSON_DEPTH) return fail(depth_error());
    for (std::size_t count = 1;; ++count) {
        if (!value(depth + 1)) return false;
        skip_space();
        if (at_end()) return fail(json_error("Expected ',' or ']'"));
        char c = text_[pos_++];
        if (c == ']') {
            finish(self, Type::Array, count);
            return true;
        }
        if (c != ',') return fail(json_error("Expected ',' or ']'"));
    }
}

bool Parser::object(std::size_t depth) {
    const std::size_t self = tree_.nodes.size();
    tree_.nodes.emplace_back();
    ++pos_;
    skip_space();
    if (!at_end() && text_[pos_] == '}') {
        ++pos_;
        finish(self, Type::Object, 0);
        return true;
    }
    for (std::size_t count = 1;; ++count) {
        skip_space();
        if (!string_node()) return false;
        skip_space();
        if (at_end() || text_[pos_] != ':') return fail(json_error("Expected ':' in object"));
        ++pos_;
        if (depth + 1 > MAX_JSON_DEPTH) return fail(depth_error());
        if (!value(depth + 1)) return false;
        skip_space();
        if (at_end()) return fail(json_error("Expected ',' or '}'"));
        char c = text_[pos_++];
        if (c == '}') {
            finish(self, Type::Object, count);
            return true;
        }
        if (c != ',') return fail(json_error("Expected ',' or '}'"));
    }
}

bool Parser::string(std::string& out) {
    if (at_end() || text_[pos_] != '"') return fail(json_error("Expected '\"'"));
    ++pos_;
    // A high surrogate escape waits here for the low one that may follow it; whatever else
    // comes next turns it into U+FFFD.
    char32_t pending_high = 0;
    auto flush_pending = [&] {
        if (pending_high != 0) {
            append_utf8(out, 0xFFFD);
            pending_high = 0;
        }
    };
    for (;;) {
        std::size_t run = pos_;
        while (run < text_.size() && text_[run] != '"' && text_[run] != '\\') ++run;
        if (run > pos_) {
            flush_pending();
            out.append(text_.substr(pos_, run - pos_));
            pos_ = run;
        }
        if (at_end()) return fail(json_error("Unterminated JSON string"));
        if (text_[pos_] == '"') {
            flush_pending();
            ++pos_;
            return true;
        }
        if (!escape(out, pending_high)) return false;
    }
}

bool Parser::escape(std::string& out, char32_t& pending_high) {
    ++pos_;
    if (at_end()) return fail(json_error("Unterminated escape"));
    char c = text_[pos_];
    if (c == 'u') {
        char32_t code = 0;
        if (!unicode_escape(code)) return false;
        if (pending_high != 0) {
            if (is_low_surrogate(code)) {
                append_utf8(out, 0x10000 + ((pending_high - 0xD800) << 10) + (code - 0xDC00));
                pending_high = 0;
                return true;
            }
            append_utf8(out, 0xFFFD);
            pending_high = 0;
        }
        if (is_high_surrogate(code)) {
            pending_high = code;
        } else {
            // A lone low surrogate comes out as U+FFFD through append_utf8.
            append_utf8(out, code);
        }
        return true;
    }
    if (pending_high != 0) {
        append_utf8(out, 0xFFFD);
        pending_high = 0;
    }
    switch (c) {
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        default: {
            // Quotation mark, backslash, solidus and any unknown letter stand for themselves;
            // a multi-byte character is kept whole, a byte that is not valid UTF-8 on its own.
            std::size_t length = decode_utf8(text_, pos_).length;
            out.append(text_.substr(pos_, length));
            pos_ += length;
            return true;
        }
    }
    ++pos_;
    return true;
}

// On entry pos_ stands on the letter u; on success it is moved past the four digits.
bool Parser::unicode_escape(char32_t& code) {
    std::size_t digits = pos_ + 1;
    std::size_t end = digits + 4;
    if (end > text_.size() || cuts_character(text_, digits, end)) {
        return fail(json_error("Invalid \\u escape"));
    }
    code = 0;
    for (std::size_t i = digits; i < end; ++i) {
        int digit = hex_value(text_[i]);
        if (digit < 0) return fail(json_error("Invalid \\u hex"));
        code = (code << 4) | static_cast<char32_t>(digit);
    }
    pos_ = end;
    return true;
}

}  // namespace

Result<JsonDocument> parse_json_value(JsonCursor& cursor, std::size_t depth) {
    if (depth > MAX_JSON_DEPTH) return depth_error();
    // Also what keeps every length, count and offset of the tree within its 29 and 32 bits.
    if (cursor.text.size() > MAX_JSON_BYTES) {
        return Error(Error::Kind::Limit,
                     "JSON input exceeds " + std::to_string(MAX_JSON_BYTES) + " bytes");
    }
    auto tree = std::make_unique<json_detail::Tree>();
    Parser parser(cursor, *tree);
    if (!parser.value(depth)) return parser.take_error();
    return JsonDocument(std::move(tree));
}

Result<std::string> parse_json_string(JsonCursor& cursor) {
    json_detail::Tree unused;
    Parser parser(cursor, unused);
    std::string text;
    if (!parser.string(text)) return parser.take_error();
    return text;
}

}  // namespace brenmoorwick
