/*
 * Checks zlib_store, which wraps its input in a zlib stream of uncompressed stored blocks. The
 * empty input and the block-boundary cases are checked byte for byte. Fixed and pseudo-random
 * sizes are round-tripped through both the system zlib and the library's own zlib_decompress.
 * Without zlib the round trip is skipped, or it fails when tools are required.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "brenmoorwick/flate.hpp"
#include "support/test_support.hpp"

#if BRENMOORWICK_HAVE_ZLIB
#include <zlib.h>
#endif

namespace brenmoorwick {
namespace {

// The same seed always gives the same bytes, so any failing size can be reproduced.
std::string random_bytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) {
        c = static_cast<char>(rng() & 0xFFu);
    }
    return s;
}

TEST(ZlibStore, EmptyInputIsOneEmptyFinalBlock) {
    EXPECT_EQ(zlib_store(""), std::string("\x78\x01\x01\x00\x00\xFF\xFF\x00\x00\x00\x01", 11));
}

// 65535 bytes fill exactly one block; one byte more needs a second, and only that one is final.
TEST(ZlibStore, BlocksAreCutAt65535Bytes) {
    const std::string one = zlib_store(std::string(65535, 'x'));
    // Six bytes of framing surround the data: two header bytes before it and four Adler-32 bytes
    // after it. One five-byte block header is added for the single block.
    ASSERT_EQ(one.size(), 6u + 5u + 65535u);
    EXPECT_EQ(one.substr(2, 5), std::string("\x01\xFF\xFF\x00\x00", 5));

    const std::string two = zlib_store(std::string(65536, 'x'));
    ASSERT_EQ(two.size(), 6u + 10u + 65536u);
    EXPECT_EQ(two.substr(2, 5), std::string("\x00\xFF\xFF\x00\x00", 5));
    // The second block header starts after the two header bytes, the first five-byte block header
    // and the full 65535-byte payload.
    EXPECT_EQ(two.substr(2 + 5 + 65535, 5), std::string("\x01\x01\x00\xFE\xFF", 5));
}

// zlib checks the Adler-32 trailer, so this also checks ours.
TEST(ZlibStore, SystemZlibInflatesItBackToTheInput) {
#if BRENMOORWICK_HAVE_ZLIB
    std::mt19937 rng(7);
    std::vector<std::size_t> sizes = {0, 1, 65535, 65536, 65537, 3 * 65535, 1 << 20};
    for (int i = 0; i < 10; ++i) {
        // Seed 7 makes these ten extra sizes, each below 300000, the same on every run.
        sizes.push_back(rng() % 300000);
    }
    for (std::size_t n : sizes) {
        const std::string input = random_bytes(n, static_cast<unsigned>(n));
        const std::string stored = zlib_store(input);
        // The output buffer holds exactly n bytes, so uncompress can only succeed if the stream
        // inflates to no more than the input size.
        std::string back(n, '\0');
        uLongf back_size = static_cast<uLongf>(n);
        const int rc = uncompress(reinterpret_cast<Bytef*>(back.data()), &back_size,
                                  reinterpret_cast<const Bytef*>(stored.data()),
                                  static_cast<uLong>(stored.size()));
        ASSERT_EQ(rc, Z_OK) << "size " << n;
        EXPECT_EQ(back_size, n);
        EXPECT_TRUE(back == input) << "size " << n;
        auto ours = zlib_decompress(stored);
        ASSERT_TRUE(ours.ok()) << ours.error().to_string();
        EXPECT_TRUE(ours.value() == input) << "size " << n;
    }
#else
    if (testing::tools_required()) {
        FAIL() << "zlib (zlib1g-dev) missing";
    }
    GTEST_SKIP() << "zlib (zlib1g-dev) missing";
#endif
}

}  // namespace
}  // namespace brenmoorwick
