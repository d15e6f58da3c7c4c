// Encodes arbitrary bytes. Every input of at most 412 bytes gives a symbol whose size matches
// the smallest version that holds it, whose two format copies name level M and one mask, and
// whose dark module is set; longer inputs give none.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "../tests/qr/qr_test_support.hpp"
#include "brenmoorwick/qr.hpp"

namespace {

// Data codewords at level M of versions 1 to 15.
constexpr int DATA_CODEWORDS[15] = {16,  28,  44,  64,  86,  108, 124, 154,
                                    182, 216, 254, 290, 334, 365, 415};

std::size_t expected_size(std::size_t n) {
    for (int v = 1; v <= 15; ++v) {
        const std::size_t count_bits = v <= 9 ? 8 : 16;
        if (4 + count_bits + 8 * n <= 8 * static_cast<std::size_t>(DATA_CODEWORDS[v - 1])) {
            return static_cast<std::size_t>(17 + 4 * v);
        }
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brenmoorwick;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto code = qr_encode(bytes);
    const std::size_t want = expected_size(size);
    if (want == 0) {
        if (code || size <= QR_MAX_BYTES) std::abort();
        return 0;
    }
    if (!code || code->size != want || code->modules.size() != want * want) std::abort();
    if (!testing::level_m_mask(*code)) std::abort();
    if (!qr_module(*code, 8, static_cast<std::ptrdiff_t>(want) - 8)) std::abort();
    return 0;
}
