#pragma once

#include <cstddef>
#include <string_view>

namespace brenmoorwick {

// The offset just after the DOCTYPE declaration whose '<' stands at `start`, or npos when it
// does not end. Every '<' opens a level and every '>' closes one; the declaration ends with the
// '>' that closes its own '<'. Quoted literals and comments are not told apart, so a '>' inside
// one counts like any other. The parser skips a declaration by this rule and the prolog rule of
// format detection measures one by it, so the two always agree where the root element starts.
inline std::size_t doctype_end(std::string_view text, std::size_t start) {
    std::size_t nesting = 0;
    for (std::size_t i = start; i < text.size(); ++i) {
        if (text[i] == '<') {
            ++nesting;
        } else if (text[i] == '>') {
            if (nesting == 1) return i + 1;
            --nesting;
        }
    }
    return std::string_view::npos;
}

}  // namespace brenmoorwick
