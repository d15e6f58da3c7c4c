// What a document is beyond its root element: the owner of the storage its views point into.

#include <algorithm>
#include <utility>

#include "arena.hpp"
#include "brenmoorwick/xml.hpp"

namespace brenmoorwick {

// The moved-from document is left empty, so that no view into storage it no longer owns can be
// reached through it.
XmlDocument::XmlDocument(XmlDocument&& other) noexcept
    : XmlElement(std::exchange(static_cast<XmlElement&>(other), XmlElement{})),
      blocks_(std::exchange(other.blocks_, nullptr)) {}

XmlDocument& XmlDocument::operator=(XmlDocument&& other) noexcept {
    if (this != &other) {
        free_xml_blocks(blocks_);
        static_cast<XmlElement&>(*this) =
            std::exchange(static_cast<XmlElement&>(other), XmlElement{});
        blocks_ = std::exchange(other.blocks_, nullptr);
    }
    return *this;
}

XmlDocument::~XmlDocument() {
    free_xml_blocks(blocks_);
}

bool operator==(const XmlElement& a, const XmlElement& b) {
    return a.name == b.name && a.prefix == b.prefix && a.local_name == b.local_name &&
           std::ranges::equal(a.attributes, b.attributes) && a.text == b.text &&
           std::ranges::equal(a.children, b.children);
}

}  // namespace brenmoorwick
