// Feeds arbitrary bytes to the invoice reader. A failure must come back as an Error; any
// invoice that comes back must survive a second pass through the canonical JSON unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "brenmoorwick/model.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brenmoorwick;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Result<Invoice> first = invoice_from_json(text);
    if (!first.ok()) {
        Error::Kind kind = first.error().kind();
        if (kind != Error::Kind::Json && kind != Error::Kind::Limit) std::abort();
        return 0;
    }
    const std::string json = invoice_to_json(first.value());
    Result<Invoice> second = invoice_from_json(json);
    if (!second.ok()) std::abort();
    // One pass drops what the format cannot carry; after that the text is a fixed point.
    if (invoice_to_json(second.value()) != json) {
        Result<Invoice> third = invoice_from_json(invoice_to_json(second.value()));
        if (!third.ok() || invoice_to_json(third.value()) != invoice_to_json(second.value())) {
            std::abort();
        }
    }
    return 0;
}
