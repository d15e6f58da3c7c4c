/*
 * Escapes text for JSON string literals and builds JSON output step by step through a JsonWriter
 * that tracks its open containers. Each value method calls start_value first, which writes a comma
 * between siblings using the innermost level's empty flag, or writes nothing right after a key.
 * open_object and open_array push a level holding its closing character, and close pops it, so
 * opens and closes must pair up. Keys and strings go through append_quoted, which uses the same
 * escaping as json_escape.
 */
#include <string>
#include <string_view>

#include "brenmoorwick/json.hpp"
#include "brenmoorwick/text.hpp"

namespace brenmoorwick {

namespace {

// Plain runs are copied whole: most texts need no escape at all.
void append_escaped(std::string& out, std::string_view text) {
    static constexpr char HEX[] = "0123456789abcdef";
    // run is where the pending stretch of unescaped bytes starts; that stretch is copied in one
    // append when an escape is needed or when the text ends.
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        auto byte = static_cast<unsigned char>(c);
        // Every non-ASCII character passes through as its UTF-8 bytes.
        if (byte >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text, run, i - run);
        run = i + 1;
        if (const char* escape = backslash_escape(c)) {
            out += escape;
        } else {
            out += "\\u00";
            out += HEX[byte >> 4];
            out += HEX[byte & 0xF];
        }
    }
    out.append(text, run, text.size() - run);
}

void append_quoted(std::string& out, std::string_view text) {
    out += '"';
    append_escaped(out, text);
    out += '"';
}

}  // namespace

std::string json_escape(std::string_view text) {
    std::string out;
    // Leaves room for a few escapes; more than that only grows the string.
    out.reserve(text.size() + 8);
    append_escaped(out, text);
    return out;
}

void JsonWriter::start_value() {
    // The value completes a key, so it takes no comma; clearing the flag lets the next sibling
    // take one.
    if (after_key_) {
        after_key_ = false;
        return;
    }
    // At top level there is no container, so no separator is written.
    if (levels_.empty()) return;
    if (!levels_.back().empty) out_ += ',';
    levels_.back().empty = false;
}

JsonWriter& JsonWriter::open_object() {
    start_value();
    out_ += '{';
    levels_.push_back({'}', true});
    return *this;
}

JsonWriter& JsonWriter::open_array() {
    start_value();
    out_ += '[';
    levels_.push_back({']', true});
    return *this;
}

JsonWriter& JsonWriter::close() {
    // Needs an open level and writes the closer that its matching open call recorded.
    out_ += levels_.back().closer;
    levels_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
    start_value();
    append_quoted(out_, name);
    out_ += ':';
    after_key_ = true;
    return *this;
}

JsonWriter& JsonWriter::string(std::string_view text) {
    start_value();
    append_quoted(out_, text);
    return *this;
}

JsonWriter& JsonWriter::string_or_null(const std::optional<std::string>& text) {
    // An absent text is written as null rather than as an empty string.
    if (!text) return null();
    return string(*text);
}

JsonWriter& JsonWriter::boolean(bool value) {
    start_value();
    out_ += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::number(std::size_t value) {
    start_value();
    out_ += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::null() {
    start_value();
    out_ += "null";
    return *this;
}

}  // namespace brenmoorwick
