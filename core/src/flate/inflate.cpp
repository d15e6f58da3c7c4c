#include "flate/inflate.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

#include "flate/huffman.hpp"

namespace brenmoorwick {
namespace flate_detail {
namespace {

enum class Fault {
    None,
    Eof,
    BlockType3,
    StoredLength,
    StoredTruncated,
    RepeatWithoutPrevious,
    LengthOvershoot,
    CodeLength,
    InvalidCode,
    LiteralLengthSymbol,
    DistanceSymbol,
    DistanceRange,
    Limit,
};

Error fault_error(Fault fault) {
    switch (fault) {
        case Fault::Eof:
            return Error(Error::Kind::Pdf, "Unexpected EOF in DEFLATE stream");
        case Fault::BlockType3:
            return Error(Error::Kind::Pdf, "Invalid DEFLATE block type 3");
        case Fault::StoredLength:
            return Error(Error::Kind::Pdf, "Corrupt DEFLATE stored block length");
        case Fault::StoredTruncated:
            return Error(Error::Kind::Pdf, "Truncated DEFLATE stored block");
        case Fault::RepeatWithoutPrevious:
            return Error(Error::Kind::Pdf, "Invalid repeat in dynamic Huffman");
        case Fault::LengthOvershoot:
            return Error(Error::Kind::Pdf, "Dynamic Huffman length overshoot");
        case Fault::CodeLength:
            return Error(Error::Kind::Pdf, "Invalid Huffman code length");
        case Fault::InvalidCode:
            return Error(Error::Kind::Pdf, "Invalid Huffman code in DEFLATE stream");
        case Fault::LiteralLengthSymbol:
            return Error(Error::Kind::Pdf, "Invalid DEFLATE literal/length symbol");
        case Fault::DistanceSymbol:
            return Error(Error::Kind::Pdf, "Invalid DEFLATE distance symbol");
        case Fault::DistanceRange:
            return Error(Error::Kind::Pdf, "DEFLATE distance out of range");
        case Fault::Limit:
        case Fault::None:
            break;
    }
    return Error(Error::Kind::Limit, "Inflate output exceeds limit");
}

constexpr std::array<std::uint16_t, 29> LENGTH_BASE = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                       67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> LENGTH_EXTRA = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> DISTANCE_BASE = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> DISTANCE_EXTRA = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                         4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                         9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::array<std::uint8_t, 19> CODE_LENGTH_ORDER = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                            11, 4,  12, 3, 13, 2, 14, 1, 15};

// Room kept behind the output end, so that a back-reference (at most 258 bytes) can be copied
// in 8-byte steps without checking the end on every step.
constexpr std::size_t SLACK = 258 + 8;

class Inflater {
  public:
    Inflater(std::string_view data, std::size_t want)
        : in_(reinterpret_cast<const unsigned char*>(data.data())),
          size_(data.size()),
          want_(want) {
        // A first guess at the output size; grown by doubling.
        const std::size_t guess =
            std::min(MAX_INFLATE_OUTPUT, std::max<std::size_t>(4096, size_ * 4));
        reserve(std::min(guess, want_));
    }

    Result<InflatedPrefix> run() {
        bool complete = false;
        for (;;) {
            if (len_ >= want_) {
                break;
            }
            std::uint32_t header = 0;
            if (!read_bits(3, header)) {
                return fail();
            }
            const bool final = (header & 1u) != 0;
            bool ok = false;
            switch (header >> 1) {
                case 0:
                    ok = stored_block();
                    break;
                case 1:
                    ok = fixed_block();
                    break;
                case 2:
                    ok = dynamic_block();
                    break;
                default:
                    fault_ = Fault::BlockType3;
                    break;
            }
            if (!ok) {
                if (fault_ != Fault::None) {
                    return fail();
                }
                break;  // stopped with enough output
            }
            if (final) {
                complete = true;
                break;
            }
        }
        out_.resize(len_);
        return InflatedPrefix{std::move(out_), complete};
    }

  private:
    Error fail() const { return fault_error(fault_); }

    // Tops the bit buffer up to at least 56 bits while input lasts. The fast form loads eight
    // bytes at once; the bits it loads beyond the counted ones are the very bits the next load
    // places there, so or-ing them in twice is harmless.
    void refill() {
        if (pos_ + 8 <= size_) {
            std::uint64_t word;
            std::memcpy(&word, in_ + pos_, 8);
            if constexpr (std::endian::native == std::endian::big) {
                word = byteswap(word);
            }
            bits_ |= word << count_;
            pos_ += (63 - count_) >> 3;
            count_ |= 56;
            return;
        }
        while (count_ <= 56 && pos_ < size_) {
            bits_ |= std::uint64_t{in_[pos_++]} << count_;
            count_ += 8;
        }
    }

    static std::uint64_t byteswap(std::uint64_t v) {
        std::uint64_t r = 0;
        for (int i = 0; i < 8; ++i) {
            r = (r << 8) | (v & 0xFFu);
            v >>= 8;
        }
        return r;
    }

    void consume(unsigned n) {
        bits_ >>= n;
        count_ -= n;
    }

    bool read_bits(unsigned n, std::uint32_t& value) {
        if (count_ < n) {
            refill();
            if (count_ < n) {
                fault_ = Fault::Eof;
                return false;
            }
        }
        value = static_cast<std::uint32_t>(bits_ & ((std::uint64_t{1} << n) - 1));
        consume(n);
        return true;
    }

    // After a refill fewer than 15 bits are held only at the end of the input, so a code longer
    // than the bits held runs out of input, exactly where the bit-at-a-time decoder would.
    bool decode(const HuffmanTable& table, unsigned& symbol) {
        if (count_ < MAX_CODE_BITS) {
            refill();
        }
        std::uint32_t entry = table.entries[bits_ & ((1u << ROOT_BITS) - 1)];
        if (entry_kind(entry) == LINK) {
            entry =
                table.entries[entry_value(entry) + ((bits_ >> ROOT_BITS) & ((1u << SUB_BITS) - 1))];
        }
        const unsigned length = entry_length(entry);
        if (length > count_) {
            fault_ = Fault::Eof;
            return false;
        }
        if (entry_kind(entry) == INVALID) {
            fault_ = Fault::InvalidCode;
            return false;
        }
        consume(length);
        symbol = entry_value(entry);
        return true;
    }

    void reserve(std::size_t bytes) {
        const std::size_t size = std::max(bytes, out_.size() * 2) + SLACK;
        out_.resize(std::min(size, MAX_INFLATE_OUTPUT + SLACK));
        room_end_ = std::min({want_, MAX_INFLATE_OUTPUT, out_.size() - SLACK});
    }

    // Called when n more bytes do not fit below room_end_: either stop (enough output), fail at
    // the limit, or grow. True when the bytes may be written.
    bool make_room(std::size_t n) {
        if (len_ >= want_) {
            return false;
        }
        if (n > MAX_INFLATE_OUTPUT - len_) {
            fault_ = Fault::Limit;
            return false;
        }
        reserve(len_ + n);
        return true;
    }

    bool stored_block() {
        consume(count_ & 7u);
        std::uint32_t length = 0;
        std::uint32_t complement = 0;
        if (!read_bits(16, length) || !read_bits(16, complement)) {
            return false;
        }
        if ((length ^ 0xFFFFu) != complement) {
            fault_ = Fault::StoredLength;
            return false;
        }
        if (length > MAX_INFLATE_OUTPUT - len_) {
            fault_ = Fault::Limit;
            return false;
        }
        // The buffer holds whole bytes only now; hand them back to the input.
        pos_ -= count_ / 8;
        bits_ = 0;
        count_ = 0;
        if (length > size_ - pos_) {
            fault_ = Fault::StoredTruncated;
            return false;
        }
        if (len_ + length > room_end_) {
            reserve(len_ + length);
        }
        std::memcpy(out_.data() + len_, in_ + pos_, length);
        len_ += length;
        pos_ += length;
        return true;
    }

    bool fixed_block() {
        if (!fixed_built_) {
            std::array<std::uint8_t, 288> literal_lengths{};
            std::fill(literal_lengths.begin(), literal_lengths.begin() + 144, 8);
            std::fill(literal_lengths.begin() + 144, literal_lengths.begin() + 256, 9);
            std::fill(literal_lengths.begin() + 256, literal_lengths.begin() + 280, 7);
            std::fill(literal_lengths.begin() + 280, literal_lengths.end(), 8);
            std::array<std::uint8_t, 32> distance_lengths{};
            distance_lengths.fill(5);
            build_huffman(literal_lengths, fixed_literal_);
            build_huffman(distance_lengths, fixed_distance_);
            fixed_built_ = true;
        }
        return huffman_block(fixed_literal_, fixed_distance_);
    }

    bool dynamic_block() {
        std::uint32_t hlit = 0;
        std::uint32_t hdist = 0;
        std::uint32_t hclen = 0;
        if (!read_bits(5, hlit) || !read_bits(5, hdist) || !read_bits(4, hclen)) {
            return false;
        }
        hlit += 257;
        hdist += 1;
        hclen += 4;
        std::array<std::uint8_t, 19> code_length_lengths{};
        for (std::uint32_t i = 0; i < hclen; ++i) {
            std::uint32_t length = 0;
            if (!read_bits(3, length)) {
                return false;
            }
            code_length_lengths[CODE_LENGTH_ORDER[i]] = static_cast<std::uint8_t>(length);
        }
        build_huffman(code_length_lengths, code_length_table_);

        // A repeat may run past the announced total by up to 137 lengths; that is an error, but
        // only once the loop has ended.
        const std::size_t total = hlit + hdist;
        std::array<std::uint8_t, 288 + 32 + 138> lengths{};
        std::size_t held = 0;
        while (held < total) {
            unsigned symbol = 0;
            if (!decode(code_length_table_, symbol)) {
                return false;
            }
            if (symbol < 16) {
                lengths[held++] = static_cast<std::uint8_t>(symbol);
                continue;
            }
            std::uint8_t value = 0;
            std::uint32_t repeat = 0;
            if (symbol == 16) {
                if (held == 0) {
                    fault_ = Fault::RepeatWithoutPrevious;
                    return false;
                }
                value = lengths[held - 1];
                if (!read_bits(2, repeat)) {
                    return false;
                }
                repeat += 3;
            } else if (symbol == 17) {
                if (!read_bits(3, repeat)) {
                    return false;
                }
                repeat += 3;
            } else {
                if (!read_bits(7, repeat)) {
                    return false;
                }
                repeat += 11;
            }
            std::fill_n(lengths.begin() + static_cast<std::ptrdiff_t>(held), repeat, value);
            held += repeat;
        }
        if (held > total) {
            fault_ = Fault::LengthOvershoot;
            return false;
        }
        // Lengths come from symbols 0-15 only, so neither build can see a length above 15.
        build_huffman(std::span(lengths.data(), hlit), literal_table_);
        build_huffman(std::span(lengths.data() + hlit, hdist), distance_table_);
        return huffman_block(literal_table_, distance_table_);
    }

    bool huffman_block(const HuffmanTable& literals, const HuffmanTable& distances) {
        unsigned char* out = reinterpret_cast<unsigned char*>(out_.data());
        for (;;) {
            // One refill covers a whole length/distance pair (at most 48 bits) while input lasts.
            if (count_ < 48) {
                refill();
            }
            unsigned symbol = 0;
            if (!decode(literals, symbol)) {
                return false;
            }
            if (symbol < 256) {
                if (len_ >= room_end_) {
                    if (!make_room(1)) {
                        return false;
                    }
                    out = reinterpret_cast<unsigned char*>(out_.data());
                }
                out[len_++] = static_cast<unsigned char>(symbol);
                continue;
            }
            if (symbol == 256) {
                return true;
            }
            if (symbol >= 286) {
                fault_ = Fault::LiteralLengthSymbol;
                return false;
            }
            std::uint32_t extra = 0;
            if (!read_bits(LENGTH_EXTRA[symbol - 257], extra)) {
                return false;
            }
            const std::size_t length = LENGTH_BASE[symbol - 257] + extra;
            if (!decode(distances, symbol)) {
                return false;
            }
            if (symbol >= 30) {
                fault_ = Fault::DistanceSymbol;
                return false;
            }
            if (!read_bits(DISTANCE_EXTRA[symbol], extra)) {
                return false;
            }
            const std::size_t distance = DISTANCE_BASE[symbol] + extra;
            if (distance > len_) {
                fault_ = Fault::DistanceRange;
                return false;
            }
            if (len_ + length > room_end_) {
                if (!make_room(length)) {
                    return false;
                }
                out = reinterpret_cast<unsigned char*>(out_.data());
            }
            copy_match(out + len_, distance, length);
            len_ += length;
        }
    }

    static void copy_match(unsigned char* to, std::size_t distance, std::size_t length) {
        const unsigned char* from = to - distance;
        if (distance >= 8) {
            // Each 8-byte step reads only bytes already written; the slack takes the overrun.
            for (std::size_t i = 0; i < length; i += 8) {
                std::memcpy(to + i, from + i, 8);
            }
        } else if (distance == 1) {
            std::memset(to, *from, length);
        } else {
            for (std::size_t i = 0; i < length; ++i) {
                to[i] = from[i];
            }
        }
    }

    const unsigned char* in_;
    std::size_t size_;
    std::size_t pos_ = 0;
    std::uint64_t bits_ = 0;
    unsigned count_ = 0;
    Fault fault_ = Fault::None;

    std::size_t want_;
    std::string out_;
    std::size_t len_ = 0;
    std::size_t room_end_ = 0;

    bool fixed_built_ = false;
    HuffmanTable fixed_literal_;
    HuffmanTable fixed_distance_;
    HuffmanTable literal_table_;
    HuffmanTable distance_table_;
    HuffmanTable code_length_table_;
};

}  // namespace

Result<InflatedPrefix> inflate_until(std::string_view data, std::size_t want) {
    return Inflater(data, want).run();
}

}  // namespace flate_detail

Result<std::string> inflate(std::string_view data) {
    auto result = flate_detail::inflate_until(data, std::numeric_limits<std::size_t>::max());
    if (!result.ok()) {
        return result.take_error();
    }
    return std::move(result.value().data);
}

}  // namespace brenmoorwick
