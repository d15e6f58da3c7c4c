#pragma once

#include <cstddef>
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

struct JsonMember;

struct JsonValue {
    enum class Type { Null, Bool, Number, String, Array, Object };

    Type type = Type::Null;
    bool boolean = false;
    // The number token as written, or the unescaped string.
    std::string text;
    std::vector<JsonValue> elements;
    std::vector<JsonMember> members;

    bool is_null() const { return type == Type::Null; }
    bool is_object() const { return type == Type::Object; }
    bool is_array() const { return type == Type::Array; }
};

struct JsonMember {
    std::string key;
    JsonValue value;
};

// A borrowed text and a byte position into it; messages report positions of this cursor.
struct JsonCursor {
    std::string_view text;
    std::size_t pos = 0;
};

// Reads one value at the given nesting depth (the root is depth 0); leaves what follows unread.
Result<JsonValue> parse_json_value(JsonCursor& cursor, std::size_t depth);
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
