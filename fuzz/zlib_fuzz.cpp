// Feeds arbitrary bytes to the zlib reader and the DEFLATE decoder. Every input must come back
// as output or as an Error of the decoder's kinds, and the table-driven decoder must give what
// the plain bit-at-a-time decoder gives: the same bytes or the same error. Inflating only a
// prefix, at once or in steps, must agree with inflating the whole, and stop at the wanted size.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "../tests/flate/inflate_oracle.hpp"
#include "brenmoorwick/flate.hpp"

namespace {

using namespace brenmoorwick;

bool decoder_kind(const Error& e) {
    return e.kind() == Error::Kind::Pdf || e.kind() == Error::Kind::Limit;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // Seeds are zlib streams: their DEFLATE data starts after the two header bytes.
    const bool zlib_like = size >= 2 && (data[0] & 0x0F) == 8;
    const std::string_view raw = zlib_like ? bytes.substr(2) : bytes;
    auto ours = inflate(raw);
    auto plain = oracle::inflate(raw);
    if (ours.ok() != plain.ok()) std::abort();
    if (ours.ok() ? ours.value() != plain.value() : ours.error() != plain.error()) std::abort();
    if (!ours.ok() && !decoder_kind(ours.error())) std::abort();

    auto whole = zlib_decompress(bytes);
    const std::size_t want = size == 0 ? 0 : std::size_t{data[0]} * 37;
    auto prefix = zlib_decompress_prefix(bytes, want);
    if (whole.ok()) {
        if (!prefix.ok()) std::abort();
        const auto& part = prefix.value();
        if (part.data.size() > want || (part.data.size() < want && !part.complete)) std::abort();
        if (part.complete ? part.data != whole.value()
                          : whole.value().compare(0, part.data.size(), part.data) != 0) {
            std::abort();
        }
        // Two steps give what one does.
        ZlibReader reader(bytes);
        (void)reader.inflate_to(want / 2);
        auto stepped = reader.inflate_to(want);
        if (!stepped.ok() || stepped.value() != part.data || reader.complete() != part.complete) {
            std::abort();
        }
    } else {
        if (!decoder_kind(whole.error())) std::abort();
        if (!prefix.ok() && prefix.error() != whole.error()) std::abort();
        if (prefix.ok() && prefix.value().complete) std::abort();
    }
    return 0;
}
