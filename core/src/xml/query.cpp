// The queries by which the invoice readers pick values out of a parsed tree. They select by
// local name only, so a document reads the same whatever namespace prefixes it uses.

#include <optional>
#include <string>
#include <string_view>

#include "brenmoorwick/text.hpp"
#include "brenmoorwick/xml.hpp"

namespace brenmoorwick {

namespace {

std::optional<std::string> trimmed_text(const XmlElement* element) {
    if (element == nullptr) return std::nullopt;
    std::string_view text = trim(element->text);
    if (text.empty()) return std::nullopt;
    return std::string(text);
}

}  // namespace

const std::string_view* XmlElement::attribute(std::string_view wanted) const {
    for (const XmlAttribute& attr : attributes) {
        const std::string_view attr_name = attr.name;
        if (attr_name == wanted) return &attr.value;
        std::size_t colon = attr_name.find(':');
        if (colon != std::string_view::npos && attr_name.substr(colon + 1) == wanted) {
            return &attr.value;
        }
    }
    return nullptr;
}

// Only the first child of each name is followed: readers want the first occurrence, and
// trying later siblings would make a path's meaning depend on what lies below it.
const XmlElement* XmlElement::child_by_path(std::span<const std::string_view> path) const {
    const XmlElement* current = this;
    for (std::string_view step : path) {
        const XmlElement* next = nullptr;
        for (const XmlElement& child : current->children) {
            if (child.local_name == step) {
                next = &child;
                break;
            }
        }
        if (next == nullptr) return nullptr;
        current = next;
    }
    return current;
}

std::optional<std::string> XmlElement::child_text(std::string_view wanted) const {
    std::string_view step = wanted;
    return trimmed_text(child_by_path(std::span<const std::string_view>(&step, 1)));
}

std::optional<std::string> XmlElement::path_text(std::span<const std::string_view> path) const {
    return trimmed_text(child_by_path(path));
}

}  // namespace brenmoorwick
