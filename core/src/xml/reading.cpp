// The queries of the lenient format readers.

#include <optional>
#include <string>
#include <string_view>

#include "brenmoorwick/decimal.hpp"
#include "brenmoorwick/text.hpp"
#include "brenmoorwick/xml.hpp"

namespace brenmoorwick {

const XmlElement* first_child(const XmlElement& element, std::string_view local_name) {
    for (const XmlElement& child : element.children) {
        if (child.local_name == local_name) return &child;
    }
    return nullptr;
}

std::string text_or_empty(const XmlElement& element, XmlPath path) {
    return element.path_text(path).value_or(std::string());
}

std::optional<Decimal> number_at(const XmlElement& element, XmlPath path) {
    const std::optional<std::string> text = element.path_text(path);
    if (!text) return std::nullopt;
    Result<Decimal> number = parse_decimal(*text);
    // Its error is of no use to anyone: the field keeps its fallback.
    if (!number.ok()) return std::nullopt;
    return number.value();
}

Decimal number_or(const XmlElement& element, XmlPath path, Decimal fallback) {
    return number_at(element, path).value_or(fallback);
}

bool indicator_at(const XmlElement& element, XmlPath path) {
    const std::optional<std::string> text = element.path_text(path);
    return text && ascii_lower(*text) == "true";
}

}  // namespace brenmoorwick
