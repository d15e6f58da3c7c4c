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

static Error fault_error(Fault fault) {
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

// The decoder keeps its place between calls: it stops exactly at the wanted output size, in
// the middle of a block or of a back-reference if need be, and goes on from there when asked
// for more.
class Inflater {
  public:
    explicit Inflater(std::string_view data)
        : in_(reinterpret_cast<const unsigned char*>(data.data())), size_(data.size()) {}

    // Inflates until `want` bytes are out in all or the final block has ended. False once a
    // fault is met; the fault stays.
    bool run_to(std::size_t want) {
        if (fault_ != Fault::None) {
            return false;
        }
        want_ = want;
        if (out_.empty()) {
            // A first guess at the output size; grown by doubling.
            const std::size_t guess =
                std::min(MAX_INFLATE_OUTPUT, std::max<std::size_t>(4096, size_ * 4));
            reserve(std::min(guess, want_));
        }
        while (!complete_) {
            if (block_ == Block::None && (len_ >= want_ || !begin_block())) {
                break;
            }
            bool ended = false;
            switch (block_) {
                case Block::Stored:
                    ended = stored_block();
                    break;
                case Block::Fixed:
                    ended = huffman_block(fixed_literal_, fixed_distance_);
                    break;
                case Block::Dynamic:
                    ended = huffman_block(literal_table_, distance_table_);
                    break;
                case Block::None:
                    break;
            }
            if (!ended) {
                break;  // a fault, or enough output
            }
            block_ = Block::None;
            complete_ = final_;
        }
        return fault_ == Fault::None;
    }

    Error error() const { return fault_error(fault_); }
    bool complete() const { return complete_; }
    std::string_view output() const { return {out_.data(), len_}; }
    std::string take() {
        out_.resize(len_);
        return std::move(out_);
    }

  private:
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
        room_end_ = std::min(MAX_INFLATE_OUTPUT, out_.size() - SLACK);
    }

    // Called when n more bytes do not fit below room_end_: fails at the limit, else grows.
    bool make_room(std::size_t n) {
        if (n > MAX_INFLATE_OUTPUT - len_) {
            fault_ = Fault::Limit;
            return false;
        }
        reserve(len_ + n);
        return true;
    }

    // Reads a block header and whatever the block has before its data. False at a fault.
    bool begin_block() {
        std::uint32_t header = 0;
        if (!read_bits(3, header)) {
            return false;
        }
        final_ = (header & 1u) != 0;
        switch (header >> 1) {
            case 0:
                block_ = Block::Stored;
                return begin_stored_block();
            case 1:
                block_ = Block::Fixed;
                build_fixed_tables();
                return true;
            case 2:
                block_ = Block::Dynamic;
                return read_dynamic_tables();
            default:
                fault_ = Fault::BlockType3;
                return false;
        }
    }

    bool begin_stored_block() {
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
        stored_left_ = length;
        return true;
    }

    // True when the block has ended; false when enough output is out.
    bool stored_block() {
        if (stored_left_ == 0) {
            return true;
        }
        if (len_ >= want_) {
            return false;
        }
        const std::size_t n = std::min(stored_left_, want_ - len_);
        if (len_ + n > room_end_) {
            reserve(len_ + n);
        }
        std::memcpy(out_.data() + len_, in_ + pos_, n);
        len_ += n;
        pos_ += n;
        stored_left_ -= n;
        return stored_left_ == 0;
    }

    void build_fixed_tables() {
        if (fixed_built_) {
            return;
        }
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

    bool read_dynamic_tables() {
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
        return true;
    }

    // True when the block has ended; false at a fault or when enough output is out.
    bool huffman_block(const HuffmanTable& literals, const HuffmanTable& distances) {
        if (pending_length_ > 0 &&
            (len_ >= want_ || !copy_back_reference(pending_distance_, pending_length_))) {
            return false;
        }
        unsigned char* out = reinterpret_cast<unsigned char*>(out_.data());
        for (;;) {
            if (len_ >= want_) {
                return false;
            }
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
            if (!copy_back_reference(distance, length)) {
                return false;
            }
            out = reinterpret_cast<unsigned char*>(out_.data());
        }
    }

    // Copies as much of a back-reference as the wanted size allows and keeps the rest pending.
    // True when all of it is out.
    bool copy_back_reference(std::size_t distance, std::size_t length) {
        if (len_ + length > room_end_ && !make_room(length)) {
            return false;
        }
        const std::size_t now = std::min(length, want_ - len_);
        copy_match(reinterpret_cast<unsigned char*>(out_.data()) + len_, distance, now);
        len_ += now;
        pending_distance_ = distance;
        pending_length_ = length - now;
        return pending_length_ == 0;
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

    enum class Block { None, Stored, Fixed, Dynamic };
    Block block_ = Block::None;
    bool final_ = false;
    bool complete_ = false;
    std::size_t stored_left_ = 0;
    std::size_t pending_distance_ = 0;
    std::size_t pending_length_ = 0;

    std::size_t want_ = 0;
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

Result<InflatedPrefix> inflate_until(std::string_view data, std::size_t want) {
    Inflater inflater(data);
    if (!inflater.run_to(want)) {
        return inflater.error();
    }
    const bool complete = inflater.complete();
    return InflatedPrefix{inflater.take(), complete};
}

}  // namespace flate_detail

Result<std::string> inflate(std::string_view data) {
    auto result = flate_detail::inflate_until(data, std::numeric_limits<std::size_t>::max());
    if (!result.ok()) {
        return result.take_error();
    }
    return std::move(result.value().data);
}

ZlibReader::ZlibReader(std::string_view data) {
    auto offset = flate_detail::zlib_deflate_offset(data);
    if (!offset.ok()) {
        error_ = offset.take_error();
        return;
    }
    inflater_ = std::make_unique<flate_detail::Inflater>(data.substr(offset.value()));
}

ZlibReader::~ZlibReader() = default;
ZlibReader::ZlibReader(ZlibReader&&) noexcept = default;
ZlibReader& ZlibReader::operator=(ZlibReader&&) noexcept = default;

Result<std::string_view> ZlibReader::inflate_to(std::size_t want) {
    if (!error_ && !inflater_->run_to(want)) {
        error_ = inflater_->error();
    }
    if (error_) {
        return *error_;
    }
    return inflater_->output();
}

bool ZlibReader::complete() const {
    return !error_ && inflater_->complete();
}

std::string ZlibReader::take() {
    return error_ ? std::string() : inflater_->take();
}

}  // namespace brenmoorwick
