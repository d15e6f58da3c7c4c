#include <array>

#include "flate/huffman.hpp"

namespace brenmoorwick::flate_detail {
namespace {

// The canonical decoder reads one bit per step and keeps d, the code so far less the first code
// of the current length. With c[l] codes of length l, the code resolves at length l when
// d < c[l], to the symbol at position index[l] + d (index[l] counting the codes shorter than l);
// otherwise the next step has d' = 2 * (d - c[l]) + bit. Walking this over every bit prefix
// fills the tables with exactly that decoder's outcomes.
//
// A state with d at least the number of codes of length l and longer can never resolve (d only
// grows from there), so its whole subtree is one invalid entry: this bounds the walk, and the
// number of subtables, by the number of codes even for hostile lengths.
class TableBuilder {
  public:
    TableBuilder(std::span<const std::uint8_t> lengths, HuffmanTable& table) : table_(table) {
        for (std::uint8_t length : lengths) {
            ++counts_[length];
        }
        counts_[0] = 0;
        std::array<unsigned, MAX_CODE_BITS + 2> next{};
        for (unsigned l = 1; l <= MAX_CODE_BITS; ++l) {
            index_[l + 1] = index_[l] + counts_[l];
            next[l] = index_[l];
        }
        symbols_.resize(index_[MAX_CODE_BITS + 1]);
        for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
            if (lengths[symbol] != 0) {
                symbols_[next[lengths[symbol]]++] = static_cast<std::uint16_t>(symbol);
            }
        }
        for (unsigned l = MAX_CODE_BITS; l >= 1; --l) {
            longer_or_equal_[l] = longer_or_equal_[l + 1] + counts_[l];
        }
    }

    void build() {
        table_.entries.assign(std::size_t{1} << ROOT_BITS, 0);
        walk(1, 0, 0, 0, 0);
        walk(1, 1, 1, 0, 0);
    }

  private:
    // l: bits read so far (this one included); d: the walk state after them; pattern: those bits
    // of the current table level, first bit lowest; base and depth: the table level being filled
    // (offset in entries, and the code length at which it starts).
    void walk(unsigned l, unsigned d, unsigned pattern, std::size_t base, unsigned depth) {
        const unsigned level_bits = depth == 0 ? ROOT_BITS : SUB_BITS;
        const unsigned used = l - depth;
        if (d < counts_[l]) {
            fill(base, level_bits, pattern, used, make_entry(SYMBOL, l, symbols_[index_[l] + d]));
            return;
        }
        const unsigned rest = d - counts_[l];
        if (l == MAX_CODE_BITS || rest >= longer_or_equal_[l + 1]) {
            fill(base, level_bits, pattern, used, make_entry(INVALID, MAX_CODE_BITS, 0));
            return;
        }
        if (used == level_bits) {
            // Only the root level can end before 15 bits, so this is a link to a new subtable.
            const std::size_t sub = table_.entries.size();
            table_.entries.resize(sub + (std::size_t{1} << SUB_BITS), 0);
            table_.entries[base + pattern] = make_entry(LINK, 0, static_cast<unsigned>(sub));
            walk(l + 1, 2 * rest, 0, sub, l);
            walk(l + 1, 2 * rest + 1, 1, sub, l);
            return;
        }
        walk(l + 1, 2 * rest, pattern, base, depth);
        walk(l + 1, 2 * rest + 1, pattern | (1u << used), base, depth);
    }

    // Every index of the level whose low `used` bits are the pattern gets the entry.
    void fill(std::size_t base, unsigned level_bits, unsigned pattern, unsigned used,
              std::uint32_t entry) {
        for (std::size_t i = pattern; i < (std::size_t{1} << level_bits);
             i += std::size_t{1} << used) {
            table_.entries[base + i] = entry;
        }
    }

    HuffmanTable& table_;
    std::array<unsigned, 256> counts_{};
    std::array<unsigned, MAX_CODE_BITS + 2> index_{};
    std::array<unsigned, MAX_CODE_BITS + 2> longer_or_equal_{};
    std::vector<std::uint16_t> symbols_;
};

}  // namespace

bool build_huffman(std::span<const std::uint8_t> lengths, HuffmanTable& table) {
    for (std::uint8_t length : lengths) {
        if (length > MAX_CODE_BITS) {
            return false;
        }
    }
    TableBuilder(lengths, table).build();
    return true;
}

}  // namespace brenmoorwick::flate_detail
