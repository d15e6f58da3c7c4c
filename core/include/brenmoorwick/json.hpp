#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "brenmoorwick/error.hpp"

// JSON as the system reads and writes it: a value tree and its parser, the escaping of texts, and
// a writer of compact JSON.
namespace brenmoorwick {

// ---------------------------------------------------------------------------------------------
// Values and reading.

inline constexpr std::size_t MAX_JSON_DEPTH = 64;
// The largest JSON text read, as for XML.
inline constexpr std::size_t MAX_JSON_BYTES = 33554432;

class JsonValue;
struct JsonMember;

namespace json_detail {

// One value of a tree, eight bytes: the type in the low three bits of `head` and above them the
// length of a text, the number of elements or members of a container, or a boolean; `ref` is
// where a text starts in the tree's text store, or for a container the index just past its
// last descendant. Values lie in document order, each container followed by its contents (an
// object's as key and value in turn), so an empty array or object costs one node and nothing
// more.
struct Node {
    std::uint32_t head = 0;
    std::uint32_t ref = 0;
};

struct Tree {
    std::deque<Node> nodes;  // grows in blocks: no copy of what is there, little slack
    std::string texts;       // every number token, string and key, one after the other
};

// Forward iteration over the values (and keys) that follow one another inside a container.
class Cursor {
  public:
    Cursor(const Tree* tree, std::uint32_t index) : tree_(tree), index_(index) {}
    bool operator==(const Cursor&) const = default;
    JsonValue value() const;
    // The index just past the value here and everything in it.
    std::uint32_t next() const;

    const Tree* tree_;
    std::uint32_t index_;
};

}  // namespace json_detail

class JsonArray;
class JsonObject;

// A value inside a JsonDocument, valid as long as the document is; cheap to copy.
class JsonValue {
  public:
    enum class Type : std::uint8_t { Null, Bool, Number, String, Array, Object };

    JsonValue(const json_detail::Tree* tree, std::uint32_t index) : tree_(tree), index_(index) {}

    Type type() const { return static_cast<Type>(node().head & 7u); }
    bool is_null() const { return type() == Type::Null; }
    bool is_object() const { return type() == Type::Object; }
    bool is_array() const { return type() == Type::Array; }
    bool boolean() const { return type() == Type::Bool && (node().head >> 3) != 0; }
    // The number token as written, or the unescaped string; empty for any other type.
    std::string_view text() const;
    // Empty unless the value is of that type.
    JsonArray elements() const;
    JsonObject members() const;

  private:
    const json_detail::Node& node() const { return tree_->nodes[index_]; }
    std::uint32_t count() const { return node().head >> 3; }

    const json_detail::Tree* tree_;
    std::uint32_t index_;
};

struct JsonMember {
    std::string_view key;
    JsonValue value;
};

namespace json_detail {

// The values that follow one another inside a container. `Step` says what the value at a
// cursor reads as and where the next one begins, the only things in which an array's elements
// and an object's members differ.
template <class Step>
class Range {
  public:
    class iterator {
      public:
        using value_type = typename Step::value_type;
        using difference_type = std::ptrdiff_t;
        explicit iterator(Cursor at) : at_(at) {}
        value_type operator*() const { return Step::read(at_); }
        iterator& operator++() {
            at_.index_ = Step::next(at_);
            return *this;
        }
        bool operator==(const iterator&) const = default;

      private:
        Cursor at_;
    };

    Range(const Tree* tree, std::uint32_t first, std::uint32_t end, std::uint32_t size)
        : tree_(tree), first_(first), end_(end), size_(size) {}
    iterator begin() const { return iterator({tree_, first_}); }
    iterator end() const { return iterator({tree_, end_}); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

  private:
    const Tree* tree_;
    std::uint32_t first_;
    std::uint32_t end_;
    std::uint32_t size_;
};

struct ElementStep {
    using value_type = JsonValue;
    static JsonValue read(Cursor at) { return at.value(); }
    static std::uint32_t next(Cursor at) { return at.next(); }
};

// An object's nodes are its keys and values in turn: a member starts at its key, and the next
// one after its value.
struct MemberStep {
    using value_type = JsonMember;
    static JsonMember read(Cursor at) {
        return JsonMember{at.value().text(), Cursor{at.tree_, at.index_ + 1}.value()};
    }
    static std::uint32_t next(Cursor at) { return Cursor{at.tree_, at.index_ + 1}.next(); }
};

}  // namespace json_detail

// The elements of an array, in document order.
class JsonArray : public json_detail::Range<json_detail::ElementStep> {
  public:
    using Range::Range;
};

// The members of an object, in document order, repeated keys included.
class JsonObject : public json_detail::Range<json_detail::MemberStep> {
  public:
    using Range::Range;
};

inline JsonValue json_detail::Cursor::value() const {
    return JsonValue(tree_, index_);
}

inline std::uint32_t json_detail::Cursor::next() const {
    const Node& node = tree_->nodes[index_];
    const auto type = static_cast<JsonValue::Type>(node.head & 7u);
    return type == JsonValue::Type::Array || type == JsonValue::Type::Object ? node.ref
                                                                             : index_ + 1;
}

inline std::string_view JsonValue::text() const {
    if (type() != Type::Number && type() != Type::String) return {};
    return std::string_view(tree_->texts).substr(node().ref, count());
}

inline JsonArray JsonValue::elements() const {
    if (!is_array()) return JsonArray(tree_, 0, 0, 0);
    return JsonArray(tree_, index_ + 1, node().ref, count());
}

inline JsonObject JsonValue::members() const {
    if (!is_object()) return JsonObject(tree_, 0, 0, 0);
    return JsonObject(tree_, index_ + 1, node().ref, count());
}

// A parsed JSON value and everything in it. It owns all its texts and children; the values and
// texts it hands out stay valid while it lives, wherever it is moved.
class JsonDocument {
  public:
    explicit JsonDocument(std::unique_ptr<json_detail::Tree> tree) : tree_(std::move(tree)) {}
    JsonValue root() const { return JsonValue(tree_.get(), 0); }

  private:
    std::unique_ptr<json_detail::Tree> tree_;
};

// A borrowed text and a byte position into it; messages report positions of this cursor.
struct JsonCursor {
    std::string_view text;
    std::size_t pos = 0;
};

// Reads one value at the given nesting depth (the root is depth 0); leaves what follows unread.
// A text longer than MAX_JSON_BYTES is refused before it is read.
Result<JsonDocument> parse_json_value(JsonCursor& cursor, std::size_t depth);
// Reads one string token; the cursor must stand on its opening quotation mark.
Result<std::string> parse_json_string(JsonCursor& cursor);

// ---------------------------------------------------------------------------------------------
// Writing.

// The escaped content of a JSON string, without the surrounding quotation marks.
std::string json_escape(std::string_view text);

// Builds one compact JSON text. It keeps, for every object and array still open, whether a
// member has been written, so that commas and closing brackets are never placed by hand: a
// member is `key(...)` followed by one value, and `close()` ends whatever was opened last.
class JsonWriter {
  public:
    explicit JsonWriter(std::size_t capacity = 0) { out_.reserve(capacity); }

    JsonWriter& open_object();
    JsonWriter& open_array();
    JsonWriter& close();

    // The key of the next member of the open object.
    JsonWriter& key(std::string_view name);

    JsonWriter& string(std::string_view text);
    // The text, or null when there is none.
    JsonWriter& string_or_null(const std::optional<std::string>& text);
    JsonWriter& boolean(bool value);
    JsonWriter& number(std::size_t value);
    JsonWriter& null();

    const std::string& text() const { return out_; }
    std::string take() { return std::move(out_); }

  private:
    struct Level {
        char closer;
        bool empty;
    };

    // The comma between two values of one array, or nothing after a key.
    void start_value();

    std::string out_;
    std::vector<Level> levels_;
    bool after_key_ = false;
};

}  // namespace brenmoorwick
