#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Table-driven decoding of canonical Huffman codes, for inflate.
namespace brenmoorwick::flate_detail {

// The decoder peeks at the next 15 bits (least significant bit first, as DEFLATE packs them).
// The low ROOT_BITS of them index the root table; a code longer than that continues in a
// subtable indexed by the next SUB_BITS.
inline constexpr unsigned ROOT_BITS = 10;
inline constexpr unsigned SUB_BITS = 15 - ROOT_BITS;
inline constexpr unsigned MAX_CODE_BITS = 15;

// One table entry: bits 0-15 the symbol (or, for a link, the offset of its subtable), bits 16-23
// the number of bits the code takes, bits 24-31 the kind.
enum EntryKind : std::uint32_t { SYMBOL = 0, INVALID = 1, LINK = 2 };

constexpr std::uint32_t make_entry(EntryKind kind, unsigned length, unsigned value) {
    return (std::uint32_t{kind} << 24) | (std::uint32_t{length} << 16) | value;
}
constexpr EntryKind entry_kind(std::uint32_t entry) {
    return static_cast<EntryKind>(entry >> 24);
}
constexpr unsigned entry_length(std::uint32_t entry) {
    return (entry >> 16) & 0xFFu;
}
constexpr unsigned entry_value(std::uint32_t entry) {
    return entry & 0xFFFFu;
}

struct HuffmanTable {
    std::vector<std::uint32_t> entries;
};

// Builds the table for the given code lengths (one per symbol, 0 for an unused symbol). False
// when a length is above 15. Over-subscribed and incomplete codes are accepted: every bit
// pattern gets exactly the outcome of the bit-at-a-time canonical decoder, a symbol after some
// number of bits or an invalid code after 15.
bool build_huffman(std::span<const std::uint8_t> lengths, HuffmanTable& table);

}  // namespace brenmoorwick::flate_detail
