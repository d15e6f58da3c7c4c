#include <bit>
#include <cstdint>
#include <cstring>

#include "brenmoorwick/md5.hpp"

namespace brenmoorwick {
namespace {

using u32 = std::uint32_t;

// The auxiliary functions F, H and I of RFC 1321, F in its equivalent form with one operation
// fewer; G is written into its steps.
constexpr u32 f(u32 x, u32 y, u32 z) {
    return z ^ (x & (y ^ z));
}
constexpr u32 h(u32 x, u32 y, u32 z) {
    return x ^ y ^ z;
}
constexpr u32 i(u32 x, u32 y, u32 z) {
    return y ^ (x | ~z);
}

template <u32 (*Fn)(u32, u32, u32), int Shift>
inline void step(u32& a, u32 b, u32 c, u32 d, u32 word, u32 constant) {
    a = b + std::rotl(a + word + constant + Fn(b, c, d), Shift);
}

// G as the sum of its two disjoint halves: the half without b can be computed before b, the
// result of the previous step, is ready.
template <int Shift>
inline void step_g(u32& a, u32 b, u32 c, u32 d, u32 word, u32 constant) {
    a = b + std::rotl(a + word + constant + (c & ~d) + (b & d), Shift);
}

u32 load_le(const unsigned char* p) {
    return u32{p[0]} | (u32{p[1]} << 8) | (u32{p[2]} << 16) | (u32{p[3]} << 24);
}

// The 64 steps written out, as the RFC lists them: the message-word order and the shift amounts
// are part of each step, and writing them out lets the compiler keep the state in registers.
void transform(u32 state[4], const unsigned char* block) {
    u32 x[16];
    for (int k = 0; k < 16; ++k) {
        x[k] = load_le(block + 4 * k);
    }
    u32 a = state[0];
    u32 b = state[1];
    u32 c = state[2];
    u32 d = state[3];

    step<f, 7>(a, b, c, d, x[0], 0xd76aa478);
    step<f, 12>(d, a, b, c, x[1], 0xe8c7b756);
    step<f, 17>(c, d, a, b, x[2], 0x242070db);
    step<f, 22>(b, c, d, a, x[3], 0xc1bdceee);
    step<f, 7>(a, b, c, d, x[4], 0xf57c0faf);
    step<f, 12>(d, a, b, c, x[5], 0x4787c62a);
    step<f, 17>(c, d, a, b, x[6], 0xa8304613);
    step<f, 22>(b, c, d, a, x[7], 0xfd469501);
    step<f, 7>(a, b, c, d, x[8], 0x698098d8);
    step<f, 12>(d, a, b, c, x[9], 0x8b44f7af);
    step<f, 17>(c, d, a, b, x[10], 0xffff5bb1);
    step<f, 22>(b, c, d, a, x[11], 0x895cd7be);
    step<f, 7>(a, b, c, d, x[12], 0x6b901122);
    step<f, 12>(d, a, b, c, x[13], 0xfd987193);
    step<f, 17>(c, d, a, b, x[14], 0xa679438e);
    step<f, 22>(b, c, d, a, x[15], 0x49b40821);

    step_g<5>(a, b, c, d, x[1], 0xf61e2562);
    step_g<9>(d, a, b, c, x[6], 0xc040b340);
    step_g<14>(c, d, a, b, x[11], 0x265e5a51);
    step_g<20>(b, c, d, a, x[0], 0xe9b6c7aa);
    step_g<5>(a, b, c, d, x[5], 0xd62f105d);
    step_g<9>(d, a, b, c, x[10], 0x02441453);
    step_g<14>(c, d, a, b, x[15], 0xd8a1e681);
    step_g<20>(b, c, d, a, x[4], 0xe7d3fbc8);
    step_g<5>(a, b, c, d, x[9], 0x21e1cde6);
    step_g<9>(d, a, b, c, x[14], 0xc33707d6);
    step_g<14>(c, d, a, b, x[3], 0xf4d50d87);
    step_g<20>(b, c, d, a, x[8], 0x455a14ed);
    step_g<5>(a, b, c, d, x[13], 0xa9e3e905);
    step_g<9>(d, a, b, c, x[2], 0xfcefa3f8);
    step_g<14>(c, d, a, b, x[7], 0x676f02d9);
    step_g<20>(b, c, d, a, x[12], 0x8d2a4c8a);

    step<h, 4>(a, b, c, d, x[5], 0xfffa3942);
    step<h, 11>(d, a, b, c, x[8], 0x8771f681);
    step<h, 16>(c, d, a, b, x[11], 0x6d9d6122);
    step<h, 23>(b, c, d, a, x[14], 0xfde5380c);
    step<h, 4>(a, b, c, d, x[1], 0xa4beea44);
    step<h, 11>(d, a, b, c, x[4], 0x4bdecfa9);
    step<h, 16>(c, d, a, b, x[7], 0xf6bb4b60);
    step<h, 23>(b, c, d, a, x[10], 0xbebfbc70);
    step<h, 4>(a, b, c, d, x[13], 0x289b7ec6);
    step<h, 11>(d, a, b, c, x[0], 0xeaa127fa);
    step<h, 16>(c, d, a, b, x[3], 0xd4ef3085);
    step<h, 23>(b, c, d, a, x[6], 0x04881d05);
    step<h, 4>(a, b, c, d, x[9], 0xd9d4d039);
    step<h, 11>(d, a, b, c, x[12], 0xe6db99e5);
    step<h, 16>(c, d, a, b, x[15], 0x1fa27cf8);
    step<h, 23>(b, c, d, a, x[2], 0xc4ac5665);

    step<i, 6>(a, b, c, d, x[0], 0xf4292244);
    step<i, 10>(d, a, b, c, x[7], 0x432aff97);
    step<i, 15>(c, d, a, b, x[14], 0xab9423a7);
    step<i, 21>(b, c, d, a, x[5], 0xfc93a039);
    step<i, 6>(a, b, c, d, x[12], 0x655b59c3);
    step<i, 10>(d, a, b, c, x[3], 0x8f0ccc92);
    step<i, 15>(c, d, a, b, x[10], 0xffeff47d);
    step<i, 21>(b, c, d, a, x[1], 0x85845dd1);
    step<i, 6>(a, b, c, d, x[8], 0x6fa87e4f);
    step<i, 10>(d, a, b, c, x[15], 0xfe2ce6e0);
    step<i, 15>(c, d, a, b, x[6], 0xa3014314);
    step<i, 21>(b, c, d, a, x[13], 0x4e0811a1);
    step<i, 6>(a, b, c, d, x[4], 0xf7537e82);
    step<i, 10>(d, a, b, c, x[11], 0xbd3af235);
    step<i, 15>(c, d, a, b, x[2], 0x2ad7d2bb);
    step<i, 21>(b, c, d, a, x[9], 0xeb86d391);

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

}  // namespace

// Whole blocks are hashed where they lie; only the tail is copied, to add the padding, so the
// input is never copied as a whole.
std::array<std::uint8_t, 16> md5(std::string_view data) {
    u32 state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    const std::size_t whole = data.size() / 64 * 64;
    for (std::size_t offset = 0; offset < whole; offset += 64) {
        transform(state, bytes + offset);
    }

    unsigned char tail[128] = {};
    const std::size_t rest = data.size() - whole;
    if (rest != 0) {
        std::memcpy(tail, bytes + whole, rest);
    }
    tail[rest] = 0x80;
    const std::size_t tail_size = rest < 56 ? 64 : 128;
    const std::uint64_t bit_length = static_cast<std::uint64_t>(data.size()) * 8;
    for (int k = 0; k < 8; ++k) {
        tail[tail_size - 8 + static_cast<std::size_t>(k)] =
            static_cast<unsigned char>(bit_length >> (8 * k));
    }
    transform(state, tail);
    if (tail_size == 128) {
        transform(state, tail + 64);
    }

    std::array<std::uint8_t, 16> digest{};
    for (int word = 0; word < 4; ++word) {
        for (int k = 0; k < 4; ++k) {
            digest[static_cast<std::size_t>(4 * word + k)] =
                static_cast<std::uint8_t>(state[word] >> (8 * k));
        }
    }
    return digest;
}

}  // namespace brenmoorwick
