/*
 * Tests the library's inflate, zlib_decompress and zlib_decompress_prefix. BitWriter and
 * fixed_literal assemble DEFLATE bit streams by hand for each error message, for overlapping
 * back-references and for the exact output limit. When built with zlib, streams from zlib's
 * deflate must round-trip at every level and strategy. On 3000 damaged or random streams, the
 * library must give the same output or error as the bit-at-a-time decoder in inflate_oracle.hpp.
 * The zlib header is checked byte by byte, while its trailer is shown to be ignored.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "brenmoorwick/flate.hpp"
#include "flate/inflate_oracle.hpp"
#include "support/test_support.hpp"

#if BRENMOORWICK_HAVE_ZLIB
#include <zlib.h>
#endif

namespace brenmoorwick {
namespace {

// Writes DEFLATE bits: plain values least significant bit first, Huffman codes most significant
// bit first, as RFC 1951 packs them.
class BitWriter {
  public:
    BitWriter& bits(std::uint32_t value, unsigned n) {
        for (unsigned i = 0; i < n; ++i) {
            put((value >> i) & 1u);
        }
        return *this;
    }
    BitWriter& code(std::uint32_t value, unsigned n) {
        for (unsigned i = n; i-- > 0;) {
            put((value >> i) & 1u);
        }
        return *this;
    }
    BitWriter& bytes(std::string_view s) {
        for (char c : s) {
            bits(static_cast<unsigned char>(c), 8);
        }
        return *this;
    }
    std::string done() const { return out_; }

  private:
    // Starts a zero byte at every eighth bit and fills it from bit 0 upward, so done() pads the
    // last byte with zero bits.
    void put(std::uint32_t bit) {
        if (used_ == 0) {
            out_.push_back('\0');
        }
        out_.back() = static_cast<char>(static_cast<unsigned char>(out_.back()) | (bit << used_));
        used_ = (used_ + 1) % 8;
    }
    std::string out_;
    unsigned used_ = 0;
};

// Fixed-Huffman codes of RFC 1951.
BitWriter& fixed_literal(BitWriter& w, unsigned symbol) {
    // For example, 'a' (97) becomes 0x30 + 97 = 0x91 in 8 bits, end-of-block 256 is seven zero
    // bits, and 285 is 0xC5 in 8 bits.
    if (symbol < 144) {
        return w.code(0x30 + symbol, 8);
    }
    if (symbol < 256) {
        return w.code(0x190 + symbol - 144, 9);
    }
    if (symbol < 280) {
        return w.code(symbol - 256, 7);
    }
    return w.code(0xC0 + symbol - 280, 8);
}

// A dynamic block header with the code-length code {1: '0', 18: '1'} (the only two lengths set)
// followed by the given code-length symbols, each 18 with its 7 extra bits.
BitWriter dynamic_header(unsigned hlit, unsigned hdist,
                         const std::vector<std::pair<unsigned, unsigned>>& items) {
    BitWriter w;
    // Writes BFINAL 1 and BTYPE 2, then HCLEN 18, which is enough to reach symbol 1, the
    // eighteenth in the order.
    w.bits(1, 1).bits(2, 2).bits(hlit - 257, 5).bits(hdist - 1, 5).bits(18 - 4, 4);
    // Order 16 17 18 0 8 7 9 6 10 5 11 4 12 3 13 2 14 1: 18 (third) and 1 (eighteenth) get
    // length 1.
    for (int i = 0; i < 18; ++i) {
        w.bits(i == 2 || i == 17 ? 1 : 0, 3);
    }
    // Symbol 1 gets code '0' and symbol 18 gets '1', because the lower symbol takes the lower
    // code. Symbol 18 with extra bits e writes 11 + e zeros.
    for (auto [symbol, extra] : items) {
        if (symbol == 1) {
            w.code(0, 1);
        } else {
            w.code(1, 1).bits(extra, symbol == 18 ? 7 : 2);
        }
    }
    return w;
}

struct ErrorCase {
    const char* name;
    std::string deflate;
    const char* message;
};

std::string repeat_byte(char c, std::size_t n) {
    return std::string(n, c);
}

// Every error of the decoder from a minimal stream, through both decoders.
TEST(Inflate, EachMalformedStreamGivesItsMessage) {
    // A final fixed block holding 'a' and no end-of-block. The zero bits that pad the last byte
    // start a code the input cannot finish.
    BitWriter truncated_fixed;
    truncated_fixed.bits(1, 1).bits(1, 2);
    fixed_literal(truncated_fixed, 'a');

    BitWriter repeat_first;
    // HCLEN 4 gives lengths only to 16, 17, 18 and 0, so code '1' is the repeat 16 with no length
    // before it.
    repeat_first.bits(1, 1).bits(2, 2).bits(0, 5).bits(0, 5).bits(0, 4);
    repeat_first.bits(1, 3).bits(0, 3).bits(0, 3).bits(1, 3);  // 0 -> '0', 16 -> '1'
    repeat_first.code(1, 1).bits(0, 2);

    // 257 + 1 lengths announced; two runs of 138 zeros make 276.
    BitWriter overshoot = dynamic_header(257, 1, {{18, 127}, {18, 127}});

    // Only symbol 256 has a code ('0'); the code '1' never completes.
    std::vector<std::pair<unsigned, unsigned>> only_end = {{18, 127}, {18, 127 - 20}};  // 256 zeros
    only_end.push_back({1, 0});  // 256: length 1
    only_end.push_back({1, 0});  // distance 0
    BitWriter invalid_code = dynamic_header(257, 1, only_end);
    // '1' followed by fourteen zeros is fifteen bits matching no code, so the failure is the code
    // and not the end of input. Eight zero bits follow after that.
    invalid_code.code(1, 1).bits(0, 14).bits(0, 8);

    BitWriter invalid_code_short = dynamic_header(257, 1, only_end);
    // Only '1' and its padding follow, so the input ends before fifteen bits are read.
    invalid_code_short.code(1, 1);

    BitWriter lit286;
    // 286 and 287 have the fixed codes 0xC6 and 0xC7 but no length.
    fixed_literal(lit286.bits(1, 1).bits(1, 2), 286);
    BitWriter lit287;
    fixed_literal(lit287.bits(1, 1).bits(1, 2), 287);
    BitWriter dist30;
    // Writes 'a', then length 3 (symbol 257) with distance code 30 or 31 as five bits, most
    // significant first.
    fixed_literal(fixed_literal(dist30.bits(1, 1).bits(1, 2), 'a'), 257).code(30, 5);
    BitWriter dist31;
    fixed_literal(fixed_literal(dist31.bits(1, 1).bits(1, 2), 'a'), 257).code(31, 5);
    BitWriter no_history;
    fixed_literal(no_history.bits(1, 1).bits(1, 2), 257).code(0, 5);
    // Distance 2 with one byte out, in the second block.
    BitWriter across_blocks;
    // The first block is not final. Its 'a' is the only history when the second block asks for
    // distance 2 (code 1).
    fixed_literal(fixed_literal(across_blocks.bits(0, 1).bits(1, 2), 'a'), 256);
    fixed_literal(across_blocks.bits(1, 1).bits(1, 2), 257).code(1, 5);

    // 0x01 is BFINAL 1 with BTYPE 0, and 05 00 is LEN 5. 0x07 is BFINAL 1 with BTYPE 3. NLEN FFFF
    // fails because LEN 5 needs FFFA, and with FFFA only four of the five bytes follow.
    const std::vector<ErrorCase> cases = {
        {"empty input", "", "Unexpected EOF in DEFLATE stream"},
        {"ends inside a fixed block", truncated_fixed.done(), "Unexpected EOF in DEFLATE stream"},
        {"ends inside a stored header", std::string("\x01\x05\x00", 3),
         "Unexpected EOF in DEFLATE stream"},
        {"block type 3", "\x07", "Invalid DEFLATE block type 3"},
        {"stored LEN 5 NLEN FFFF",
         std::string("\x01\x05\x00\xFF\xFF"
                     "abcde",
                     10),
         "Corrupt DEFLATE stored block length"},
        {"stored block short of LEN",
         std::string("\x01\x05\x00\xFA\xFF"
                     "abcd",
                     9),
         "Truncated DEFLATE stored block"},
        {"repeat before any length", repeat_first.done(), "Invalid repeat in dynamic Huffman"},
        {"repeat past HLIT + HDIST", overshoot.done(), "Dynamic Huffman length overshoot"},
        {"code never completes", invalid_code.done(), "Invalid Huffman code in DEFLATE stream"},
        {"incomplete code at the end of input", invalid_code_short.done(),
         "Unexpected EOF in DEFLATE stream"},
        {"literal/length 286", lit286.done(), "Invalid DEFLATE literal/length symbol"},
        {"literal/length 287", lit287.done(), "Invalid DEFLATE literal/length symbol"},
        {"distance 30", dist30.done(), "Invalid DEFLATE distance symbol"},
        {"distance 31", dist31.done(), "Invalid DEFLATE distance symbol"},
        {"distance 1 before any output", no_history.done(), "DEFLATE distance out of range"},
        {"distance 2 after one byte, across blocks", across_blocks.done(),
         "DEFLATE distance out of range"},
    };
    // Both decoders must fail, the library with kind Pdf and the listed message, and the oracle
    // with the same error.
    for (const auto& c : cases) {
        auto ours = inflate(c.deflate);
        auto plain = oracle::inflate(c.deflate);
        ASSERT_FALSE(ours.ok()) << c.name;
        EXPECT_EQ(ours.error(), Error(Error::Kind::Pdf, c.message)) << c.name;
        ASSERT_FALSE(plain.ok()) << c.name;
        EXPECT_EQ(plain.error(), ours.error()) << c.name;
    }
}

TEST(Inflate, BackReferencesRepeatTheBytesJustWritten) {
    BitWriter w;
    fixed_literal(w.bits(1, 1).bits(1, 2), 'z');
    fixed_literal(w, 285).code(0, 5);  // length 258, distance 1
    fixed_literal(w, 'a');
    fixed_literal(w, 'b');
    fixed_literal(w, 'c');
    fixed_literal(w, 262).code(1, 5);  // length 8, distance 2: "bcbcbcbc"
    fixed_literal(w, 256);
    // The 259 'z' are the literal plus 258 copies. 'abc' then gets eight bytes copied at distance
    // 2.
    auto out = inflate(w.done());
    ASSERT_TRUE(out.ok()) << out.error().to_string();
    EXPECT_EQ(out.value(), repeat_byte('z', 259) + "abcbcbcbcbc");
}

TEST(ZlibDecompress, HeaderChecks) {
    // An empty final stored block: 0x01, LEN 0, NLEN FFFF, with no Adler-32 after it.
    const std::string body = std::string("\x01\x00\x00\xFF\xFF", 5);
    // 03 00 is itself a complete empty final fixed block, so the five-byte stream fails on its
    // length alone. 0x79 names method 9. 0x789C is a multiple of 31 and 0x789D is not. 0x7820 sets
    // FDICT with too few bytes after it.
    const std::pair<std::string, const char*> failing[] = {
        {std::string("\x78\x9C\x03\x00\x00", 5), "ZLIB stream too short"},
        {std::string("\x79\x9C", 2) + body, "Unsupported ZLIB compression method"},
        {std::string("\x78\x9D", 2) + body, "Invalid ZLIB header checksum"},
        {std::string("\x78\x20\x00\x00\x00\x00\x00\x00\x00", 9), "Truncated ZLIB FDICT header"},
    };
    for (const auto& [stream, message] : failing) {
        auto out = zlib_decompress(stream);
        ASSERT_FALSE(out.ok()) << message;
        EXPECT_EQ(out.error(), Error(Error::Kind::Pdf, message));
    }
    // The window size and FLEVEL are not checked; a dictionary identifier is skipped.
    const std::string accepted[] = {
        std::string("\x78\x9C", 2) + body,
        std::string("\x08\x1D", 2) + body,
        std::string("\x78\x20\x01\x02\x03\x04", 6) + body,
    };
    // 0x081D has window field 0 and FLEVEL 0 and still passes the check by 31. In the last stream,
    // 0x7820 is followed by four dictionary identifier bytes before the block.
    for (const auto& stream : accepted) {
        auto out = zlib_decompress(stream);
        ASSERT_TRUE(out.ok()) << out.error().to_string();
        EXPECT_EQ(out.value(), "");
    }
}

TEST(ZlibDecompress, TrailerIsNotChecked) {
    // The last four bytes of zlib_store's output are treated as the trailer. Flipping bits in one
    // of them, and then dropping all four, leaves the text unchanged.
    std::string stream = zlib_store("hello, trailer");
    stream[stream.size() - 1] ^= 0x55;
    EXPECT_EQ(zlib_decompress(stream).value(), "hello, trailer");
    stream.resize(stream.size() - 4);
    EXPECT_EQ(zlib_decompress(stream).value(), "hello, trailer");
}

TEST(ZlibDecompressPrefix, StopsSoonAfterTheWantedBytes) {
    const std::string text = repeat_byte('q', 1 << 20);
    // Asks for 100 bytes from 1 MiB of one repeated byte. The result must be incomplete, a true
    // prefix of the input, and shorter than 70000 bytes.
    auto part = zlib_decompress_prefix(zlib_store(text), 100);
    ASSERT_TRUE(part.ok());
    EXPECT_FALSE(part.value().complete);
    EXPECT_LT(part.value().data.size(), 70000u);  // one stored block at most
    EXPECT_EQ(part.value().data, text.substr(0, part.value().data.size()));

    auto whole = zlib_decompress_prefix(zlib_store("short"), 100);
    ASSERT_TRUE(whole.ok());
    EXPECT_TRUE(whole.value().complete);
    EXPECT_EQ(whole.value().data, "short");
}

#if BRENMOORWICK_HAVE_ZLIB
std::string zlib_deflate(const std::string& input, int level, int strategy) {
    z_stream z{};
    // windowBits 15 gives a zlib stream with header and Adler-32, and deflateBound sizes out so
    // that a single Z_FINISH call finishes it. The checks use EXPECT because gtest's ASSERT macros
    // need a function returning void.
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, 15, 8, strategy), Z_OK);
    std::string out(deflateBound(&z, static_cast<uLong>(input.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    z.avail_in = static_cast<uInt>(input.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}
#endif

std::vector<std::pair<const char*, std::string>> sample_data() {
    // The seed is fixed, so each run builds the same data. It makes about 300000 bytes of words,
    // 200000 random bytes, runs of 1–300 copies of 'a' to 'c' up to 400000 bytes, an empty string
    // and one byte.
    std::mt19937 rng(1951);
    std::string text;
    const char* words[] = {"Rechnung ", "invoice ",   "<ram:LineTotalAmount>", "19.00",
                           "</ram:",    "\n  ",       "Umsatzsteuer ",         "EUR",
                           "BT-",       "Leitweg-ID "};
    while (text.size() < 300000) {
        text += words[rng() % 10];
    }
    std::string random(200000, '\0');
    for (char& c : random) {
        c = static_cast<char>(rng() & 0xFFu);
    }
    std::string repetitive;
    while (repetitive.size() < 400000) {
        repetitive += std::string(rng() % 300 + 1, static_cast<char>('a' + rng() % 3));
    }
    return {{"text", text},
            {"random", random},
            {"repetitive", repetitive},
            {"empty", ""},
            {"one byte", "x"}};
}

// Whatever zlib's deflate makes, at any level and with any strategy, inflates to its input.
TEST(Inflate, DecodesWhatZlibDeflateMakes) {
#if BRENMOORWICK_HAVE_ZLIB
    const std::pair<const char*, int> strategies[] = {{"default", Z_DEFAULT_STRATEGY},
                                                      {"filtered", Z_FILTERED},
                                                      {"huffman-only", Z_HUFFMAN_ONLY},
                                                      {"rle", Z_RLE},
                                                      {"fixed", Z_FIXED}};
    for (const auto& [data_name, data] : sample_data()) {
        for (const auto& [strategy_name, strategy] : strategies) {
            // Five samples, five strategies and levels 0 to 9 make 250 streams.
            for (int level = 0; level <= 9; ++level) {
                const std::string stream = zlib_deflate(data, level, strategy);
                auto out = zlib_decompress(stream);
                ASSERT_TRUE(out.ok()) << data_name << ' ' << strategy_name << ' ' << level << ": "
                                      << out.error().to_string();
                // Using EXPECT_TRUE on == keeps a failure from printing two strings of up to
                // 400000 bytes.
                EXPECT_TRUE(out.value() == data)
                    << data_name << ' ' << strategy_name << ' ' << level;
            }
        }
    }
#else
    // With zlib missing, the test fails where tools_required() asks for it and is skipped
    // otherwise.
    if (testing::tools_required()) {
        FAIL() << "zlib (zlib1g-dev) missing";
    }
    GTEST_SKIP() << "zlib (zlib1g-dev) missing";
#endif
}

// Random damage to real streams, and random dynamic headers with over-subscribed and incomplete
// codes: the table decoder gives what the bit-at-a-time decoder gives, output or error.
TEST(Inflate, AgreesWithTheBitAtATimeDecoderOnDamagedStreams) {
    std::mt19937 rng(3107);
    std::vector<std::string> seeds;
    for (const auto& [name, data] : sample_data()) {
        const std::string piece = data.substr(0, 3000);
        // substr(2) drops the two-byte zlib header. What remains is raw DEFLATE with the trailer
        // after it, which the bit-at-a-time decoder never reads once the final block ends.
        seeds.push_back(zlib_store(piece).substr(2));
#if BRENMOORWICK_HAVE_ZLIB
        seeds.push_back(zlib_deflate(piece, 6, Z_DEFAULT_STRATEGY).substr(2));
        seeds.push_back(zlib_deflate(piece, 9, Z_FIXED).substr(2));
#endif
    }
    for (int round = 0; round < 3000; ++round) {
        std::string input;
        if (round % 3 == 0) {
            // A dynamic header of random lengths, then random bits.
            BitWriter w;
            // Random BFINAL, HLIT, HDIST and HCLEN are followed by 19 code-length lengths whatever
            // HCLEN says, so the unused ones start the lengths that follow. Random 3-bit lengths
            // give over-subscribed and incomplete codes.
            w.bits(rng() & 1u, 1)
                .bits(2, 2)
                .bits(rng() % 32, 5)
                .bits(rng() % 32, 5)
                .bits(rng() % 16, 4);
            for (int i = 0; i < 19; ++i) {
                w.bits(rng() % 8, 3);
            }
            for (int i = 0; i < 400; ++i) {
                w.bits(rng() & 0xFFu, 8);
            }
            input = w.done();
        } else {
            input = seeds[rng() % seeds.size()];
            // One to four single-bit flips are made. About one round in four then also cuts the
            // stream to a random length from 0 to its full size.
            const int flips = 1 + static_cast<int>(rng() % 4);
            for (int i = 0; i < flips && !input.empty(); ++i) {
                input[rng() % input.size()] ^= static_cast<char>(1u << (rng() % 8));
            }
            if (rng() % 4 == 0) {
                input.resize(rng() % (input.size() + 1));
            }
        }
        auto ours = inflate(input);
        auto plain = oracle::inflate(input);
        // On a mismatch, the message shows the error of whichever decoder failed.
        ASSERT_EQ(ours.ok(), plain.ok())
            << "round " << round << ": " << (ours.ok() ? plain.error() : ours.error()).to_string();
        if (ours.ok()) {
            ASSERT_TRUE(ours.value() == plain.value()) << "round " << round;
        } else {
            ASSERT_EQ(ours.error(), plain.error()) << "round " << round;
        }
    }
}

// n zero bytes from one fixed block: its last symbol is a literal or a 258-byte back-reference.
std::string zeros_ending_with(std::size_t n, bool literal_last) {
    // before must be at least 1, since the first literal is always written. For n = 1000 with a
    // literal last, three 258-byte references take the output from 1 to 775, 224 literals bring it
    // to 999, and the last literal makes 1000. With a reference last, 742 bytes come first.
    const std::size_t before = n - (literal_last ? 1 : 258);
    BitWriter w;
    fixed_literal(w.bits(1, 1).bits(1, 2), 0);
    std::size_t out = 1;
    for (; out + 258 <= before; out += 258) {
        fixed_literal(w, 285).code(0, 5);
    }
    for (; out < before; ++out) {
        fixed_literal(w, 0);
    }
    if (literal_last) {
        fixed_literal(w, 0);
    } else {
        fixed_literal(w, 285).code(0, 5);
    }
    fixed_literal(w, 256);
    return w.done();
}

// The limit holds on each path that adds output: literals, back-references and stored blocks.
TEST(Inflate, OutputOfExactlyTheLimitPassesOneByteMoreFails) {
    // With n = MAX_INFLATE_OUTPUT + 1, the last symbol or the last stored bytes cross the limit,
    // so each path's own check must catch it.
    for (const char* path : {"literal", "back-reference", "stored"}) {
        for (std::size_t n : {MAX_INFLATE_OUTPUT, MAX_INFLATE_OUTPUT + 1}) {
            const std::string stream = path[0] == 's' ? zlib_store(std::string(n, '\0')).substr(2)
                                                      : zeros_ending_with(n, path[0] == 'l');
            auto out = inflate(stream);
            if (n == MAX_INFLATE_OUTPUT) {
                ASSERT_TRUE(out.ok()) << path << ": " << out.error().to_string();
                EXPECT_EQ(out.value().size(), n) << path;
                EXPECT_EQ(out.value().find_first_not_of('\0'), std::string::npos) << path;
            } else {
                ASSERT_FALSE(out.ok()) << path;
                EXPECT_EQ(out.error(), Error(Error::Kind::Limit, "Inflate output exceeds limit"))
                    << path;
            }
        }
    }
}

}  // namespace
}  // namespace brenmoorwick
