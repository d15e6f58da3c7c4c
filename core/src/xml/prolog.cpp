// The prolog rule of the marker windows: where the first element of an XML text starts, found
// by the same constructs, and the same DOCTYPE scan, as the parser skips before its root.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>

#include "brenmoorwick/xml.hpp"
#include "xml/doctype.hpp"

namespace brenmoorwick {
namespace {

constexpr std::size_t NOT_FOUND = std::string_view::npos;

bool is_xml_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// True when the text ends with a proper start of `opener`, so that more text could complete it.
bool ends_inside(std::string_view rest, std::string_view opener) {
    return rest.size() < opener.size() && opener.substr(0, rest.size()) == rest;
}

}  // namespace

std::optional<std::size_t> xml_prolog_length(std::string_view text, bool complete) {
    std::size_t pos = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    for (;;) {
        while (pos < text.size() && is_xml_space(text[pos])) {
            ++pos;
        }
        const std::string_view rest = text.substr(pos);
        std::size_t end = NOT_FOUND;
        if (rest.starts_with("<?")) {
            end = text.find("?>", pos + 2);
            end = end == NOT_FOUND ? end : end + 2;
        } else if (rest.starts_with("<!--")) {
            end = text.find("-->", pos + 4);
            end = end == NOT_FOUND ? end : end + 3;
        } else if (rest.starts_with("<!DOCTYPE") || rest.starts_with("<!doctype")) {
            // The two spellings the parser accepts.
            end = doctype_end(text, pos);
        } else if (!complete &&
                   (rest.empty() || ends_inside(rest, "<!--") || ends_inside(rest, "<!DOCTYPE") ||
                    ends_inside(rest, "<!doctype"))) {
            return std::nullopt;
        } else {
            return pos;
        }
        if (end == NOT_FOUND) {
            if (!complete) {
                return std::nullopt;
            }
            return pos;
        }
        pos = end;
    }
}

std::optional<std::size_t> marker_window_start(std::string_view text, bool complete) {
    // A few bytes past the cap, so that an opener cut by the cap ("<!DOCTYPE" is the longest)
    // is still told from the start of an element.
    constexpr std::size_t HEAD = MAX_PROLOG_ALLOWANCE_BYTES + 9;
    if (text.size() > HEAD) {
        // Still open at the end of the head means still open at the cap: the rest of the text
        // is not looked at.
        return std::min(
            xml_prolog_length(text.substr(0, HEAD), false).value_or(MAX_PROLOG_ALLOWANCE_BYTES),
            MAX_PROLOG_ALLOWANCE_BYTES);
    }
    const auto prolog = xml_prolog_length(text, complete);
    if (!prolog) {
        return std::nullopt;
    }
    return std::min(*prolog, MAX_PROLOG_ALLOWANCE_BYTES);
}

}  // namespace brenmoorwick
