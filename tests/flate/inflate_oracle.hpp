/*
 * Decodes raw DEFLATE for comparison with the library's table-driven decoder. Decoder reads block
 * headers through BitReader, builds a canonical code with build_huffman for every fixed or dynamic
 * block, and decodes each symbol one bit at a time in decode. Every block appends to one output
 * string, so a back-reference may reach into earlier blocks. Failures are kind Pdf, except output
 * past MAX_INFLATE_OUTPUT, which is kind Limit. Which check runs first decides the message for a
 * stream that breaks several rules, and the tests compare those messages.
 */
#pragma once

// The plain DEFLATE decoder: one bit at a time, canonical decoding by counts, fixed tables built
// for every fixed block. Slow and obviously right; the table-driven decoder of the library must
// give the same output or the same error for every input.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "brenmoorwick/error.hpp"
#include "brenmoorwick/flate.hpp"

namespace brenmoorwick::oracle {

class BitReader {
  public:
    explicit BitReader(std::string_view data) : data_(data) {}

    // Bits arrive least significant first from each byte. When fewer than n bits remain, it fails,
    // leaves value unchanged and keeps the bytes already read in the buffer. At most n + 7 bits
    // are ever buffered, which is 23 for n = 16.
    bool bits(unsigned n, std::uint32_t& value) {
        while (count_ < n && pos_ < data_.size()) {
            buffer_ |= std::uint64_t{static_cast<unsigned char>(data_[pos_++])} << count_;
            count_ += 8;
        }
        if (count_ < n) {
            return false;
        }
        // Reading byte 0x07 with bits(1) and then bits(2) gives 1 and then 3, which is a final
        // block of type 3.
        value = static_cast<std::uint32_t>(buffer_ & ((std::uint64_t{1} << n) - 1));
        buffer_ >>= n;
        count_ -= n;
        return true;
    }
    void align() {
        buffer_ >>= count_ % 8;
        count_ -= count_ % 8;
    }
    bool u16(std::uint32_t& value) { return bits(16, value); }
    // The whole bytes still in the buffer go back to the input before raw bytes are taken.
    bool raw(std::size_t n, std::string& out) {
        // Whole bytes read ahead are handed back, so pos_ becomes the first byte after the
        // consumed bits. count_ holds only whole bytes once align has run.
        pos_ -= count_ / 8;
        buffer_ = 0;
        count_ = 0;
        if (n > data_.size() - pos_) {
            return false;
        }
        out.append(data_.substr(pos_, n));
        pos_ += n;
        return true;
    }

  private:
    std::string_view data_;
    std::size_t pos_ = 0;
    std::uint64_t buffer_ = 0;
    unsigned count_ = 0;
};

// A canonical code in the form decode reads it. counts[l] is the number of symbols whose code
// length is l, and counts[0] stays 0. symbols lists those symbols ordered by length, then by
// symbol value.
struct Huffman {
    std::vector<std::uint16_t> symbols;
    std::array<std::uint16_t, 16> counts{};
};

// Over-subscribed and incomplete length sets are not rejected here; decode copes with both. For
// example, lengths A=2, B=1, C=3, D=3 give counts[1..3] = 1, 1, 2 and symbols B, A, C, D.
inline Result<Huffman> build_huffman(const std::vector<std::uint8_t>& lengths) {
    Huffman h;
    for (auto l : lengths) {
        if (l > 15) {
            return Error(Error::Kind::Pdf, "Invalid Huffman code length");
        }
        if (l != 0) {
            ++h.counts[l];
        }
    }
    // offsets[l] is the number of codes shorter than l, which is where the first symbol of length
    // l goes.
    std::array<std::uint16_t, 16> offsets{};
    for (int l = 1; l < 15; ++l) {
        offsets[l + 1] = static_cast<std::uint16_t>(offsets[l] + h.counts[l]);
    }
    std::size_t total = 0;
    for (int l = 1; l < 16; ++l) {
        total += h.counts[l];
    }
    h.symbols.resize(total);
    for (std::size_t s = 0; s < lengths.size(); ++s) {
        if (lengths[s] != 0) {
            h.symbols[offsets[lengths[s]]++] = static_cast<std::uint16_t>(s);
        }
    }
    return h;
}

class Decoder {
  public:
    explicit Decoder(std::string_view data) : in_(data) {}

    // Reads blocks until one has BFINAL set, then returns all output so far. No byte after that
    // block is read.
    Result<std::string> run() {
        for (;;) {
            std::uint32_t final = 0, type = 0;
            if (!in_.bits(1, final) || !in_.bits(2, type)) {
                return eof();
            }
            if (type == 0) {
                in_.align();
                std::uint32_t len = 0, nlen = 0;
                if (!in_.u16(len) || !in_.u16(nlen)) {
                    return eof();
                }
                // NLEN must be the one's complement of LEN, so LEN 5 needs NLEN 0xFFFA.
                if ((len ^ 0xFFFFu) != nlen) {
                    return pdf("Corrupt DEFLATE stored block length");
                }
                // The limit is checked before truncation, so a stored block too big for the limit
                // gives a Limit error even when its bytes are missing.
                if (out_.size() + len > MAX_INFLATE_OUTPUT) {
                    return limit();
                }
                if (!in_.raw(len, out_)) {
                    return pdf("Truncated DEFLATE stored block");
                }
            } else if (type == 1) {
                // These are the fixed code lengths of RFC 1951: 8, 9, 7 and 8 bits over 0–143,
                // 144–255, 256–279 and 280–287, plus 32 distance codes of 5 bits. Symbols 286,
                // 287, 30 and 31 can therefore be decoded, and block rejects them.
                std::vector<std::uint8_t> lit(288), dist(32, 5);
                for (int s = 0; s < 288; ++s) {
                    lit[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
                }
                auto ok = block(build_huffman(lit).value(), build_huffman(dist).value());
                if (!ok.ok()) {
                    return ok.take_error();
                }
            } else if (type == 2) {
                auto ok = dynamic();
                if (!ok.ok()) {
                    return ok.take_error();
                }
            } else {
                return pdf("Invalid DEFLATE block type 3");
            }
            if (final) {
                return out_;
            }
        }
    }

  private:
    static Error pdf(const char* message) { return Error(Error::Kind::Pdf, message); }
    static Error eof() { return pdf("Unexpected EOF in DEFLATE stream"); }
    static Error limit() { return Error(Error::Kind::Limit, "Inflate output exceeds limit"); }

    // Reads one code, most significant bit first. code holds the bits so far, first is the
    // smallest code of length len, and index is where that length's symbols start. A code below
    // first + count is symbols[index + code - first]. With the A, B, C, D code above, bits 1, 0
    // miss at length 1, because 1 is not below 0 + 1. At length 2, code 2 is below 2 + 1, which
    // gives symbols[1] = A.
    Result<int> decode(const Huffman& h) {
        int code = 0, first = 0, index = 0;
        for (int len = 1; len <= 15; ++len) {
            std::uint32_t bit = 0;
            if (!in_.bits(1, bit)) {
                return eof();
            }
            code |= static_cast<int>(bit);
            const int count = h.counts[len];
            if (code - count < first) {
                return static_cast<int>(h.symbols[index + (code - first)]);
            }
            index += count;
            first = (first + count) * 2;
            code *= 2;
        }
        return pdf("Invalid Huffman code in DEFLATE stream");
    }

    // HLIT, HDIST and HCLEN give 257–288 literal/length lengths, 1–32 distance lengths and 4–19
    // code-length lengths. Code-length lengths arrive in the permuted order below, and any past
    // HCLEN stay 0.
    Result<bool> dynamic() {
        std::uint32_t hlit = 0, hdist = 0, hclen = 0;
        if (!in_.bits(5, hlit) || !in_.bits(5, hdist) || !in_.bits(4, hclen)) {
            return eof();
        }
        hlit += 257;
        hdist += 1;
        hclen += 4;
        static constexpr int order[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                          11, 4,  12, 3, 13, 2, 14, 1, 15};
        std::vector<std::uint8_t> cl(19, 0);
        for (std::uint32_t i = 0; i < hclen; ++i) {
            std::uint32_t v = 0;
            if (!in_.bits(3, v)) {
                return eof();
            }
            cl[order[i]] = static_cast<std::uint8_t>(v);
        }
        auto clh = build_huffman(cl);
        if (!clh.ok()) {
            return clh.take_error();
        }
        std::vector<std::uint8_t> lengths;
        // The two length lists form one sequence, so a repeat may run from literal lengths into
        // distance lengths. Symbol 16 repeats the previous length 3–6 times, 17 writes 3–10 zeros
        // and 18 writes 11–138 zeros. A run past the total is caught after the loop.
        while (lengths.size() < hlit + hdist) {
            auto sym = decode(clh.value());
            if (!sym.ok()) {
                return sym.take_error();
            }
            const int s = sym.value();
            std::uint32_t rep = 0;
            if (s < 16) {
                lengths.push_back(static_cast<std::uint8_t>(s));
            } else if (s == 16) {
                if (lengths.empty()) {
                    return pdf("Invalid repeat in dynamic Huffman");
                }
                if (!in_.bits(2, rep)) {
                    return eof();
                }
                lengths.insert(lengths.end(), 3 + rep, lengths.back());
            } else if (s == 17) {
                if (!in_.bits(3, rep)) {
                    return eof();
                }
                lengths.insert(lengths.end(), 3 + rep, 0);
            } else {
                if (!in_.bits(7, rep)) {
                    return eof();
                }
                lengths.insert(lengths.end(), 11 + rep, 0);
            }
        }
        if (lengths.size() > hlit + hdist) {
            return pdf("Dynamic Huffman length overshoot");
        }
        auto lit =
            build_huffman(std::vector<std::uint8_t>(lengths.begin(), lengths.begin() + hlit));
        if (!lit.ok()) {
            return lit.take_error();
        }
        auto dist = build_huffman(std::vector<std::uint8_t>(lengths.begin() + hlit, lengths.end()));
        if (!dist.ok()) {
            return dist.take_error();
        }
        return block(lit.value(), dist.value());
    }

    // Decodes symbols up to end-of-block 256. A length symbol s gives lbase[s - 257] plus lextra[s
    // - 257] extra bits, and a distance symbol d gives dbase[d] plus dextra[d] bits. For example,
    // 262 is length 8, 285 is 258 with no extra bits, and distance symbol 1 is distance 2.
    Result<bool> block(const Huffman& lit, const Huffman& dist) {
        static constexpr int lbase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                          15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                          67, 83, 99, 115, 131, 163, 195, 227, 258};
        static constexpr int lextra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        static constexpr int dbase[30] = {
            1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
            193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
        static constexpr int dextra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                           6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
        for (;;) {
            auto sym = decode(lit);
            if (!sym.ok()) {
                return sym.take_error();
            }
            const int s = sym.value();
            if (s < 256) {
                // Checked before the push, so output of exactly MAX_INFLATE_OUTPUT bytes passes
                // and one byte more fails.
                if (out_.size() >= MAX_INFLATE_OUTPUT) {
                    return limit();
                }
                out_.push_back(static_cast<char>(s));
            } else if (s == 256) {
                return true;
            } else if (s >= 286) {
                return pdf("Invalid DEFLATE literal/length symbol");
            } else {
                std::uint32_t extra = 0;
                if (!in_.bits(static_cast<unsigned>(lextra[s - 257]), extra)) {
                    return eof();
                }
                const std::size_t length = static_cast<std::size_t>(lbase[s - 257]) + extra;
                auto d = decode(dist);
                if (!d.ok()) {
                    return d.take_error();
                }
                if (d.value() >= 30) {
                    return pdf("Invalid DEFLATE distance symbol");
                }
                if (!in_.bits(static_cast<unsigned>(dextra[d.value()]), extra)) {
                    return eof();
                }
                const std::size_t distance = static_cast<std::size_t>(dbase[d.value()]) + extra;
                // out_ holds every earlier block's output, so bytes from earlier blocks count as
                // history.
                if (distance > out_.size()) {
                    return pdf("DEFLATE distance out of range");
                }
                if (out_.size() + length > MAX_INFLATE_OUTPUT) {
                    return limit();
                }
                // Copying one byte at a time lets a distance shorter than the length repeat bytes
                // this copy has just written. For example, 'z' followed by length 258 at distance
                // 1 gives 259 'z'.
                for (std::size_t i = 0; i < length; ++i) {
                    out_.push_back(out_[out_.size() - distance]);
                }
            }
        }
    }

    BitReader in_;
    std::string out_;
};

inline Result<std::string> inflate(std::string_view data) {
    return Decoder(data).run();
}

}  // namespace brenmoorwick::oracle
