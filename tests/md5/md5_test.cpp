/*
 * Checks md5 against the RFC 1321 test vectors and, when OpenSSL is available, against OpenSSL's
 * EVP MD5 on pseudo-random data of many lengths. hex renders the 16-byte digest as lowercase hex,
 * so both results compare as text. Without OpenSSL the comparison test is skipped, unless
 * testing::tools_required() reports that the tools are mandatory, in which case it fails.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "brenmoorwick/md5.hpp"
#include "support/test_support.hpp"

#if BRENMOORWICK_HAVE_OPENSSL
#include <openssl/evp.h>
#endif

namespace brenmoorwick {
namespace {

// Each byte gives its high nibble first, so 0x0c becomes "0c".
std::string hex(const std::array<std::uint8_t, 16>& digest) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (auto b : digest) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

TEST(Md5, TestSuiteOfRfc1321) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [input, digest] : cases) {
        EXPECT_EQ(hex(md5(input)), digest) << '"' << input << '"';
    }
}

// Every length up to 1100 passes the padding boundaries (55/56, 63/64/65 bytes and their
// multiples) many times over; the long inputs cover many blocks.
TEST(Md5, EqualsOpenSslForEveryLengthTo1100AndSomeMegabytes) {
#if BRENMOORWICK_HAVE_OPENSSL
    // A fixed seed gives the same data on every run, so a failing length can be repeated.
    std::mt19937 rng(1321);
    // 5 MiB is a multiple of 64, so the extra 17 bytes leave a partial last block in the
    // full-length digest.
    std::string data(5 * 1024 * 1024 + 17, '\0');
    for (char& c : data) {
        c = static_cast<char>(rng() & 0xFFu);
    }
    auto reference = [](std::string_view s) {
        std::array<std::uint8_t, 16> out{};
        unsigned int size = 0;
        // EVP_Digest is a one-shot digest. The nullptr engine selects the default implementation,
        // and size receives the digest length, which is not used.
        EVP_Digest(s.data(), s.size(), out.data(), &size, EVP_md5(), nullptr);
        return out;
    };
    for (std::size_t n = 0; n <= 1100; ++n) {
        const std::string_view s(data.data(), n);
        // ASSERT stops at the first length that differs, rather than reporting every later one.
        ASSERT_EQ(hex(md5(s)), hex(reference(s))) << "length " << n;
    }
    for (std::size_t n : {std::size_t{1} << 20, data.size()}) {
        const std::string_view s(data.data(), n);
        EXPECT_EQ(hex(md5(s)), hex(reference(s))) << "length " << n;
    }
#else
    // Whether a missing OpenSSL is an error or only a skip depends on testing::tools_required().
    if (testing::tools_required()) {
        FAIL() << "OpenSSL (libssl-dev) missing";
    }
    GTEST_SKIP() << "OpenSSL (libssl-dev) missing";
#endif
}

}  // namespace
}  // namespace brenmoorwick
