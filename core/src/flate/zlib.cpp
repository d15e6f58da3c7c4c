/*
 * Wraps raw DEFLATE in the zlib container in both directions. zlib_store writes the two-byte
 * header, then the data as uncompressed stored blocks of at most 65535 bytes each, then an
 * Adler-32 trailer. On the reading side, zlib_deflate_offset checks only the header and returns
 * where the DEFLATE data begins. zlib_decompress and zlib_decompress_prefix pass everything from
 * that offset onward to the inflater.
 */
#include <algorithm>
#include <cstdint>
#include <limits>

#include "brenmoorwick/flate.hpp"
#include "flate/inflate.hpp"

namespace brenmoorwick {
namespace {

// A stored block's length field is 16 bits wide, so no single block can hold more than this.
constexpr std::size_t STORED_BLOCK_MAX = 65535;

std::uint32_t adler32(std::string_view data) {
    constexpr std::uint32_t MOD = 65521;
    // 5552 is the most bytes after which b cannot yet have overflowed 32 bits, so the modulo is
    // taken once per run instead of once per byte.
    constexpr std::size_t RUN = 5552;
    // Starting from a = 1 and b = 0, the one-byte input "a" (0x61) gives a = 0x62 and b = 0x62, so
    // the result is 0x00620062.
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    std::size_t i = 0;
    while (i < data.size()) {
        const std::size_t end = std::min(data.size(), i + RUN);
        for (; i < end; ++i) {
            a += static_cast<unsigned char>(data[i]);
            b += a;
        }
        a %= MOD;
        b %= MOD;
    }
    return (b << 16) | a;
}

void append_u16_le(std::string& out, std::size_t value) {
    out.push_back(static_cast<char>(value & 0xFFu));
    out.push_back(static_cast<char>((value >> 8) & 0xFFu));
}

}  // namespace

namespace flate_detail {

// The checks of the two-byte zlib header; the offset of the DEFLATE data, or an error.
Result<std::size_t> zlib_deflate_offset(std::string_view data) {
    // Six bytes is the least this accepts: the two header bytes plus a four-byte trailer.
    if (data.size() <= 5) {
        return Error(Error::Kind::Pdf, "ZLIB stream too short");
    }
    const auto cmf = static_cast<unsigned char>(data[0]);
    const auto flg = static_cast<unsigned char>(data[1]);
    // The low four bits of CMF hold the compression method, and only 8 (DEFLATE) is accepted.
    if ((cmf & 0x0Fu) != 8) {
        return Error(Error::Kind::Pdf, "Unsupported ZLIB compression method");
    }
    // For example, the header 0x78 0x01 gives 0x7801 = 30721 = 31 * 991, so it passes.
    if ((cmf * 256u + flg) % 31u != 0) {
        return Error(Error::Kind::Pdf, "Invalid ZLIB header checksum");
    }
    // When the FDICT bit (0x20) is clear, data starts right after the header; when it is set, a
    // four-byte dictionary identifier sits in between, giving offset 6.
    if ((flg & 0x20u) == 0) {
        return std::size_t{2};
    }
    // A preset dictionary is never used; its identifier is only skipped.
    if (data.size() <= 9) {
        return Error(Error::Kind::Pdf, "Truncated ZLIB FDICT header");
    }
    return std::size_t{6};
}

}  // namespace flate_detail

std::string zlib_store(std::string_view data) {
    // There is always at least one block, so empty input still gets a final block; 70000 bytes
    // give two blocks of 65535 and 4465.
    const std::size_t blocks =
        std::max<std::size_t>(1, (data.size() + STORED_BLOCK_MAX - 1) / STORED_BLOCK_MAX);
    std::string out;
    // The reserve is 2 header bytes plus 4 trailer bytes, plus 5 bytes per block (one header byte,
    // then LEN and NLEN).
    out.reserve(6 + 5 * blocks + data.size());
    out.push_back(static_cast<char>(0x78));
    out.push_back(static_cast<char>(0x01));
    std::size_t offset = 0;
    for (std::size_t block = 0; block < blocks; ++block) {
        const std::size_t length = std::min(STORED_BLOCK_MAX, data.size() - offset);
        // Stored blocks start on a byte boundary, so one byte carries the three header bits
        // (BFINAL set only on the last block, type 00) together with the padding.
        out.push_back(block + 1 == blocks ? '\x01' : '\x00');
        append_u16_le(out, length);
        append_u16_le(out, length ^ 0xFFFFu);
        out.append(data.substr(offset, length));
        offset += length;
    }
    // The checksum covers the uncompressed data and is written most significant byte first.
    const std::uint32_t check = adler32(data);
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((check >> shift) & 0xFFu));
    }
    return out;
}

Result<InflatedPrefix> zlib_decompress_prefix(std::string_view data, std::size_t want) {
    auto offset = flate_detail::zlib_deflate_offset(data);
    if (!offset.ok()) {
        return offset.take_error();
    }
    return flate_detail::inflate_until(data.substr(offset.value()), want);
}

Result<std::string> zlib_decompress(std::string_view data) {
    auto offset = flate_detail::zlib_deflate_offset(data);
    if (!offset.ok()) {
        return offset.take_error();
    }
    return inflate(data.substr(offset.value()));
}

}  // namespace brenmoorwick
