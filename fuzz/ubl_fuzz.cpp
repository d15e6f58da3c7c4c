// Feeds arbitrary bytes to the UBL reader. A failure must come back as one of the reader's
// errors; an invoice that comes back must be written and read again without an error, and after
// that one pass the written text must be a fixed point.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "brenmoorwick/ubl.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brenmoorwick;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Result<Invoice> first = read_ubl(text);
    if (!first.ok()) {
        Error::Kind kind = first.error().kind();
        if (kind != Error::Kind::Xml && kind != Error::Kind::Limit && kind != Error::Kind::Parse) {
            std::abort();
        }
        return 0;
    }
    const std::string written = write_ubl(first.value());
    Result<Invoice> second = read_ubl(written);
    if (!second.ok()) std::abort();
    // The first pass settles what the reader and writer take differently (a missing endpoint
    // scheme, a name from the trading name, trimmed texts); after it nothing may change.
    const std::string rewritten = write_ubl(second.value());
    Result<Invoice> third = read_ubl(rewritten);
    if (!third.ok() || write_ubl(third.value()) != rewritten) std::abort();
    return 0;
}
