// The queries of the lenient format readers. They read the texts of the tree as views: a value
// is copied only into the field that keeps it, and a number or an indicator not at all.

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

std::string_view text_view_at(const XmlElement& element, XmlPath path) {
    const XmlElement* reached =
        element.child_by_path(std::span<const std::string_view>(path.begin(), path.size()));
    return reached ? trim(reached->text) : std::string_view();
}

std::string text_or_empty(const XmlElement& element, XmlPath path) {
    return std::string(text_view_at(element, path));
}

std::optional<Decimal> number_at(const XmlElement& element, XmlPath path) {
    const std::string_view text = text_view_at(element, path);
    if (text.empty()) return std::nullopt;
    Result<Decimal> number = parse_decimal(text);
    // Its error is of no use to anyone: the field keeps its fallback.
    if (!number.ok()) return std::nullopt;
    return number.value();
}

Decimal number_or(const XmlElement& element, XmlPath path, Decimal fallback) {
    return number_at(element, path).value_or(fallback);
}

bool indicator_at(const XmlElement& element, XmlPath path) {
    return ascii_equal_ignoring_case(text_view_at(element, path), "true");
}

}  // namespace brenmoorwick
