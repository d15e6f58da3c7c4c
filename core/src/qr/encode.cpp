#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "brenmoorwick/qr.hpp"

namespace brenmoorwick {

namespace {

// ---------------------------------------------------------------------------------------------
// Symbol parameters at level M, one row per version 1 to 15 (ISO/IEC 18004 error-correction
// characteristics). Each group-2 block holds one data codeword more than a group-1 block.

struct LevelM {
    int data_codewords;
    int ecc_per_block;
    int group1_blocks;
    int group1_data;
    int group2_blocks;
    int group2_data;
};

constexpr std::array<LevelM, 15> LEVEL_M{{
    {16, 10, 1, 16, 0, 0},
    {28, 16, 1, 28, 0, 0},
    {44, 26, 1, 44, 0, 0},
    {64, 18, 2, 32, 0, 0},
    {86, 24, 2, 43, 0, 0},
    {108, 16, 4, 27, 0, 0},
    {124, 18, 4, 31, 0, 0},
    {154, 22, 2, 38, 2, 39},
    {182, 22, 3, 36, 2, 37},
    {216, 26, 4, 43, 1, 44},
    {254, 30, 1, 50, 4, 51},
    {290, 22, 6, 36, 2, 37},
    {334, 22, 8, 37, 1, 38},
    {365, 24, 4, 40, 5, 41},
    {415, 24, 5, 41, 5, 42},
}};

struct AlignmentCentres {
    int count;
    std::array<int, 4> at;
};

constexpr std::array<AlignmentCentres, 15> ALIGNMENT{{
    {0, {}},
    {2, {6, 18}},
    {2, {6, 22}},
    {2, {6, 26}},
    {2, {6, 30}},
    {2, {6, 34}},
    {3, {6, 22, 38}},
    {3, {6, 24, 42}},
    {3, {6, 26, 46}},
    {3, {6, 28, 50}},
    {3, {6, 30, 54}},
    {3, {6, 32, 58}},
    {3, {6, 34, 62}},
    {4, {6, 26, 46, 66}},
    {4, {6, 26, 48, 70}},
}};

constexpr int MAX_ECC = 30;

// ---------------------------------------------------------------------------------------------
// GF(256) with the field polynomial x^8 + x^4 + x^3 + x^2 + 1, multiplied through logarithms.

struct GaloisTables {
    std::array<std::uint8_t, 512> exp{};
    std::array<int, 256> log{};
};

constexpr GaloisTables make_galois_tables() {
    GaloisTables t;
    unsigned value = 1;
    for (int i = 0; i < 255; ++i) {
        t.exp[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value);
        t.log[value] = i;
        value <<= 1;
        if (value & 0x100u) value ^= 0x11Du;
    }
    // Doubling the table spares a modulo on every product.
    for (std::size_t i = 255; i < t.exp.size(); ++i) t.exp[i] = t.exp[i - 255];
    return t;
}

constexpr GaloisTables GALOIS = make_galois_tables();

constexpr std::uint8_t gf_multiply(std::uint8_t a, std::uint8_t b) {
    if (a == 0 || b == 0) return 0;
    return GALOIS.exp[static_cast<std::size_t>(GALOIS.log[a] + GALOIS.log[b])];
}

// The generator of degree e without its leading 1, highest degree first: the product of
// (x - 2^i) for i from 0 to e - 1.
std::vector<std::uint8_t> rs_divisor(int degree) {
    std::vector<std::uint8_t> result(static_cast<std::size_t>(degree), 0);
    result.back() = 1;
    std::uint8_t root = 1;
    for (int i = 0; i < degree; ++i) {
        for (std::size_t j = 0; j < result.size(); ++j) {
            result[j] = gf_multiply(result[j], root);
            if (j + 1 < result.size()) result[j] ^= result[j + 1];
        }
        root = gf_multiply(root, 2);
    }
    return result;
}

void rs_remainder(const std::uint8_t* data, std::size_t length,
                  const std::vector<std::uint8_t>& divisor, std::uint8_t* out) {
    const std::size_t e = divisor.size();
    std::fill(out, out + e, std::uint8_t{0});
    for (std::size_t k = 0; k < length; ++k) {
        const std::uint8_t factor = static_cast<std::uint8_t>(data[k] ^ out[0]);
        std::copy(out + 1, out + e, out);
        out[e - 1] = 0;
        if (factor == 0) continue;
        const int log_factor = GALOIS.log[factor];
        for (std::size_t i = 0; i < e; ++i) {
            if (divisor[i] != 0) {
                out[i] ^= GALOIS.exp[static_cast<std::size_t>(GALOIS.log[divisor[i]] + log_factor)];
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The bit stream: byte mode, character count, data, terminator, padding.

void append_bits(std::vector<std::uint8_t>& bits, std::uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i)
        bits.push_back(static_cast<std::uint8_t>((value >> i) & 1u));
}

int count_bits(int version) {
    return version <= 9 ? 8 : 16;
}

std::optional<int> choose_version(std::size_t n) {
    for (int v = 1; v <= 15; ++v) {
        const std::size_t needed = 4 + static_cast<std::size_t>(count_bits(v)) + 8 * n;
        if (needed <=
            8 * static_cast<std::size_t>(LEVEL_M[static_cast<std::size_t>(v - 1)].data_codewords))
            return v;
    }
    return std::nullopt;
}

std::vector<std::uint8_t> data_codewords(std::string_view bytes, int version) {
    const std::size_t capacity =
        8 * static_cast<std::size_t>(LEVEL_M[static_cast<std::size_t>(version - 1)].data_codewords);
    std::vector<std::uint8_t> bits;
    bits.reserve(capacity);
    append_bits(bits, 0x4, 4);
    append_bits(bits, static_cast<std::uint32_t>(bytes.size()), count_bits(version));
    for (char c : bytes) append_bits(bits, static_cast<unsigned char>(c), 8);
    append_bits(bits, 0, static_cast<int>(std::min<std::size_t>(4, capacity - bits.size())));
    append_bits(bits, 0, static_cast<int>((8 - bits.size() % 8) % 8));

    std::vector<std::uint8_t> codewords(bits.size() / 8, 0);
    for (std::size_t i = 0; i < bits.size(); ++i) {
        codewords[i / 8] = static_cast<std::uint8_t>(codewords[i / 8] | (bits[i] << (7 - i % 8)));
    }
    for (std::uint8_t pad = 0xEC; codewords.size() < capacity / 8; pad ^= 0xEC ^ 0x11) {
        codewords.push_back(pad);
    }
    return codewords;
}

// Blocks in order, each with its error-correction codewords, then read out column by column.
std::vector<std::uint8_t> interleave(const std::vector<std::uint8_t>& data, int version) {
    const LevelM& p = LEVEL_M[static_cast<std::size_t>(version - 1)];
    const std::vector<std::uint8_t> divisor = rs_divisor(p.ecc_per_block);
    const int blocks = p.group1_blocks + p.group2_blocks;
    const std::size_t e = static_cast<std::size_t>(p.ecc_per_block);

    std::array<std::size_t, 16> start{};
    std::array<std::size_t, 16> length{};
    std::vector<std::array<std::uint8_t, MAX_ECC>> ecc(static_cast<std::size_t>(blocks));
    std::size_t offset = 0;
    for (int b = 0; b < blocks; ++b) {
        const std::size_t i = static_cast<std::size_t>(b);
        start[i] = offset;
        length[i] = static_cast<std::size_t>(b < p.group1_blocks ? p.group1_data : p.group2_data);
        rs_remainder(data.data() + offset, length[i], divisor, ecc[i].data());
        offset += length[i];
    }

    std::vector<std::uint8_t> out;
    out.reserve(data.size() + e * static_cast<std::size_t>(blocks));
    const std::size_t longest = static_cast<std::size_t>(std::max(p.group1_data, p.group2_data));
    for (std::size_t column = 0; column < longest; ++column) {
        for (std::size_t b = 0; b < static_cast<std::size_t>(blocks); ++b) {
            if (column < length[b]) out.push_back(data[start[b] + column]);
        }
    }
    for (std::size_t column = 0; column < e; ++column) {
        for (std::size_t b = 0; b < static_cast<std::size_t>(blocks); ++b)
            out.push_back(ecc[b][column]);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// The module matrix with a parallel mark for every function module.

struct Matrix {
    int size = 0;
    std::vector<std::uint8_t> dark;
    std::vector<std::uint8_t> function;

    explicit Matrix(int n)
        : size(n),
          dark(static_cast<std::size_t>(n * n), 0),
          function(static_cast<std::size_t>(n * n), 0) {}

    std::size_t at(int x, int y) const { return static_cast<std::size_t>(y * size + x); }
};

void set_function_module(Matrix& m, int x, int y, bool dark) {
    m.dark[m.at(x, y)] = dark ? 1 : 0;
    m.function[m.at(x, y)] = 1;
}

// The 7 x 7 finder around (cx, cy) with its light separator, clipped to the symbol.
void draw_finder_pattern(Matrix& m, int cx, int cy) {
    for (int dy = -4; dy <= 4; ++dy) {
        for (int dx = -4; dx <= 4; ++dx) {
            const int x = cx + dx;
            const int y = cy + dy;
            if (x < 0 || y < 0 || x >= m.size || y >= m.size) continue;
            const int ring = std::max(std::abs(dx), std::abs(dy));
            set_function_module(m, x, y, ring != 2 && ring != 4);
        }
    }
}

void draw_alignment_pattern(Matrix& m, int cx, int cy) {
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            set_function_module(m, cx + dx, cy + dy, std::max(std::abs(dx), std::abs(dy)) != 1);
        }
    }
}

// Level M is 00, so the five data bits are the mask number itself.
int format_bits(int mask) {
    int remainder = mask;
    for (int i = 0; i < 10; ++i) remainder = (remainder << 1) ^ ((remainder >> 9) * 0x537);
    return ((mask << 10) | remainder) ^ 0x5412;
}

void draw_format_bits(Matrix& m, int mask) {
    const int bits = format_bits(mask);
    auto bit = [&](int i) { return ((bits >> i) & 1) != 0; };
    const int n = m.size;
    for (int i = 0; i <= 5; ++i) set_function_module(m, 8, i, bit(i));
    set_function_module(m, 8, 7, bit(6));
    set_function_module(m, 8, 8, bit(7));
    set_function_module(m, 7, 8, bit(8));
    for (int i = 9; i < 15; ++i) set_function_module(m, 14 - i, 8, bit(i));
    for (int i = 0; i < 8; ++i) set_function_module(m, n - 1 - i, 8, bit(i));
    for (int i = 8; i < 15; ++i) set_function_module(m, 8, n - 15 + i, bit(i));
    set_function_module(m, 8, n - 8, true);
}

void draw_version_bits(Matrix& m, int version) {
    int remainder = version;
    for (int i = 0; i < 12; ++i) remainder = (remainder << 1) ^ ((remainder >> 11) * 0x1F25);
    const int bits = (version << 12) | remainder;
    for (int i = 0; i < 18; ++i) {
        const bool dark = ((bits >> i) & 1) != 0;
        const int a = m.size - 11 + i % 3;
        const int b = i / 3;
        set_function_module(m, a, b, dark);
        set_function_module(m, b, a, dark);
    }
}

void draw_function_patterns(Matrix& m, int version) {
    const int n = m.size;
    for (int i = 0; i < n; ++i) {
        set_function_module(m, 6, i, i % 2 == 0);
        set_function_module(m, i, 6, i % 2 == 0);
    }
    draw_finder_pattern(m, 3, 3);
    draw_finder_pattern(m, n - 4, 3);
    draw_finder_pattern(m, 3, n - 4);

    const AlignmentCentres& centres = ALIGNMENT[static_cast<std::size_t>(version - 1)];
    const int last = centres.count - 1;
    for (int i = 0; i < centres.count; ++i) {
        for (int j = 0; j < centres.count; ++j) {
            const bool on_finder =
                (i == 0 && j == 0) || (i == 0 && j == last) || (i == last && j == 0);
            if (!on_finder) {
                draw_alignment_pattern(m, centres.at[static_cast<std::size_t>(i)],
                                       centres.at[static_cast<std::size_t>(j)]);
            }
        }
    }
    // Reserves the format areas and sets the dark module; the real bits come with the mask.
    draw_format_bits(m, 0);
    if (version >= 7) draw_version_bits(m, version);
}

// The zigzag from the bottom-right corner, two columns at a time, skipping the timing column.
void place_codewords(Matrix& m, const std::vector<std::uint8_t>& codewords) {
    const std::size_t total_bits = codewords.size() * 8;
    std::size_t i = 0;
    bool upward = true;
    for (int right = m.size - 1; right >= 1; right -= 2) {
        if (right == 6) right = 5;
        for (int step = 0; step < m.size; ++step) {
            const int y = upward ? m.size - 1 - step : step;
            for (int x = right; x >= right - 1; --x) {
                const std::size_t k = m.at(x, y);
                if (m.function[k] || i >= total_bits) continue;
                m.dark[k] = static_cast<std::uint8_t>((codewords[i / 8] >> (7 - i % 8)) & 1);
                ++i;
            }
        }
        upward = !upward;
    }
}

// Inverts every data module where the condition holds; without branches, so it vectorises.
template <class Condition>
void invert_where(Matrix& m, Condition condition) {
    for (int y = 0; y < m.size; ++y) {
        std::uint8_t* dark = m.dark.data() + y * m.size;
        const std::uint8_t* function = m.function.data() + y * m.size;
        for (int x = 0; x < m.size; ++x) {
            dark[x] ^= static_cast<std::uint8_t>((function[x] ^ 1) & (condition(x, y) ? 1 : 0));
        }
    }
}

void apply_mask(Matrix& m, int mask) {
    switch (mask) {
        case 0:
            return invert_where(m, [](int x, int y) { return (x + y) % 2 == 0; });
        case 1:
            return invert_where(m, [](int, int y) { return y % 2 == 0; });
        case 2:
            return invert_where(m, [](int x, int) { return x % 3 == 0; });
        case 3:
            return invert_where(m, [](int x, int y) { return (x + y) % 3 == 0; });
        case 4:
            return invert_where(m, [](int x, int y) { return (y / 2 + x / 3) % 2 == 0; });
        case 5:
            return invert_where(m, [](int x, int y) { return x * y % 2 + x * y % 3 == 0; });
        case 6:
            return invert_where(m, [](int x, int y) { return (x * y % 2 + x * y % 3) % 2 == 0; });
        default:
            return invert_where(m, [](int x, int y) { return ((x + y) % 2 + x * y % 3) % 2 == 0; });
    }
}

constexpr int MAX_SIZE = 17 + 4 * 15;

// Only two of the standard's rules: a run of L >= 5 modules of one colour in a row or column
// scores L - 2, and every 2 x 2 square of one colour scores 3. The finder-like and balance rules
// are left out on purpose.
//
// A run of L >= 5 holds L - 4 positions that close five equal modules, and one of them opens it,
// so L - 2 is their count plus two per opening. Counted that way every loop is free of branches.
long penalty(const Matrix& m) {
    const int n = m.size;
    const std::uint8_t* d = m.dark.data();
    long score = 0;

    // Along each row: same[x] tells whether module x equals module x - 1.
    std::array<std::uint8_t, MAX_SIZE> same{};
    for (int y = 0; y < n; ++y) {
        const std::uint8_t* row = d + y * n;
        for (int x = 1; x < n; ++x) same[static_cast<std::size_t>(x)] = row[x] == row[x - 1];
        int closes = 0;
        int opens = same[1] & same[2] & same[3] & same[4];
        for (int x = 4; x < n; ++x) {
            const auto i = static_cast<std::size_t>(x);
            const int five = same[i] & same[i - 1] & same[i - 2] & same[i - 3];
            closes += five;
            if (x > 4) opens += five & (same[i - 4] ^ 1);
        }
        score += closes + 2 * opens;
    }

    // Down the columns, a row at a time: above[k][x] tells whether row y - k equals the row above
    // it at column x. The 2 x 2 squares between row y - 1 and row y come from the same tests.
    std::array<std::array<std::uint8_t, MAX_SIZE>, 5> above{};
    std::array<int, MAX_SIZE> closes{};
    std::array<int, MAX_SIZE> opens{};
    int squares = 0;
    for (int y = 1; y < n; ++y) {
        for (std::size_t k = 4; k > 0; --k) above[k] = above[k - 1];
        const std::uint8_t* row = d + y * n;
        const std::uint8_t* prev = row - n;
        for (int x = 0; x < n; ++x) above[0][static_cast<std::size_t>(x)] = row[x] == prev[x];
        for (int x = 0; x + 1 < n; ++x) {
            const auto i = static_cast<std::size_t>(x);
            squares += above[0][i] & above[0][i + 1] & (row[x] == row[x + 1]);
        }
        if (y < 4) continue;
        for (int x = 0; x < n; ++x) {
            const auto i = static_cast<std::size_t>(x);
            const int five = above[0][i] & above[1][i] & above[2][i] & above[3][i];
            closes[i] += five;
            opens[i] += five & (y == 4 ? 1 : above[4][i] ^ 1);
        }
    }
    for (int x = 0; x < n; ++x) {
        score += closes[static_cast<std::size_t>(x)] + 2 * opens[static_cast<std::size_t>(x)];
    }
    return score + 3 * squares;
}

}  // namespace

std::optional<QrCode> qr_encode(std::string_view bytes) {
    const std::optional<int> version = choose_version(bytes.size());
    if (!version) return std::nullopt;

    const std::vector<std::uint8_t> codewords =
        interleave(data_codewords(bytes, *version), *version);
    Matrix base(17 + 4 * *version);
    draw_function_patterns(base, *version);
    place_codewords(base, codewords);

    std::optional<Matrix> best;
    long best_penalty = 0;
    for (int mask = 0; mask < 8; ++mask) {
        Matrix candidate = base;
        apply_mask(candidate, mask);
        draw_format_bits(candidate, mask);
        const long score = penalty(candidate);
        // Strictly lower only: on a tie the lower mask number stays.
        if (!best || score < best_penalty) {
            best_penalty = score;
            best = std::move(candidate);
        }
    }
    QrCode code;
    code.size = static_cast<std::size_t>(best->size);
    code.modules = std::move(best->dark);
    return code;
}

bool qr_module(const QrCode& code, std::ptrdiff_t x, std::ptrdiff_t y) {
    const auto n = static_cast<std::ptrdiff_t>(code.size);
    if (x < 0 || y < 0 || x >= n || y >= n) return false;
    return code.modules[static_cast<std::size_t>(y * n + x)] != 0;
}

}  // namespace brenmoorwick
