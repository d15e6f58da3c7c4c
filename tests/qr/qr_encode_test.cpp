/*
 * Checks the QR encoder against outside references and its own size, reading and drawing rules.
 * The main test sends a list of payloads as hex lines to a python-qrcode script and compares,
 * payload by payload, the version, the level-M mask read from the format bits and every module
 * row. Other tests check the side length per payload length, that reads outside the symbol are
 * light, and the SVG that qr_to_svg writes. The last test renders SVGs of EPC payloads to PNG and
 * has zbarimg read them back as the exact payload. The tests that need outside tools are guarded
 * by BRENMOORWICK_REQUIRE_TOOL.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "brenmoorwick/model.hpp"
#include "brenmoorwick/qr.hpp"
#include "qr/qr_test_support.hpp"
#include "support/test_support.hpp"

namespace brenmoorwick {
namespace {

// Two lowercase hex digits per byte, high nibble first, so any byte, including NUL, survives one
// text line.
std::string hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Reverses hex; a lone trailing digit is ignored because the loop needs two.
std::string unhex(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        out += static_cast<char>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16));
    }
    return out;
}

// The low byte of each generator output, so the bytes depend only on the seed.
std::string random_bytes(std::mt19937& rng, std::size_t n) {
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng() & 0xFFu);
    return s;
}

// The preset payloads, the length boundaries of the versions and random bytes at many lengths.
std::vector<std::string> reference_payloads() {
    std::vector<std::string> payloads;
    for (const Invoice& invoice : {preset_b2b_de(), preset_b2g_xrechnung(), preset_reverse_charge(),
                                   preset_kleinunternehmer()}) {
        payloads.push_back(epc_payload(invoice).value());
    }
    // Pairs straddling the points where the size grows (14/15, 180/181, 213/214), as the size test
    // below pins them, plus 412, the longest length tested there.
    for (std::size_t n : {0, 1, 14, 15, 180, 181, 212, 213, 214, 412}) {
        payloads.push_back(std::string(n, 'a'));
    }
    payloads.push_back(std::string(40, '\0'));
    payloads.push_back(std::string(90, '\xff'));
    // Two masks share the lowest score in each of these (3 and 4, 1 and 7, 2 and 6).
    for (std::string_view tie : {
             "e327694ef991c0be52dc9fedf271b893920fedbfb7987c",
             "cf0dad7264e887c36bda9d205be733914be0409d5673bb973e25ff22f57ed4",
             "d43ec3e4c4a69526ee81b6054cde22363c83c4aafd6f25190b5b0f964f2ad9239cd1e1ffa115e59a550c1"
             "33091d65a",
         }) {
        payloads.push_back(unhex(tie));
    }
    // A fixed seed keeps the list the same on every run; lengths run 2, 13, 24 and so on up to
    // 409.
    std::mt19937 rng(18004);
    for (std::size_t n = 2; n <= 412; n += 11) payloads.push_back(random_bytes(rng, n));
    return payloads;
}

// Each symbol equals python-qrcode's of the same version with our mask forced, module for
// module; the reference also scores the eight masks under our two rules and must pick ours.
TEST(QrEncode, EqualsPythonQrcodeModuleForModule) {
    BRENMOORWICK_REQUIRE_TOOL("/usr/bin/python3 -c 'import qrcode'", "python3-qrcode");
    const std::vector<std::string> payloads = reference_payloads();
    std::string input;
    // The script reads one hex line per payload, in list order.
    for (const std::string& p : payloads) input += hex(p) + "\n";
    int status = 0;
    const std::string output = testing::run_command("/usr/bin/python3 " BRENMOORWICK_SOURCE_DIR
                                                    "/tests/qr/qrcode_reference.py",
                                                    input, &status);
    ASSERT_EQ(status, 0) << output;

    // For each payload the script writes its version and mask, then one row of 0 and 1 per line,
    // read here in the same order.
    std::istringstream lines(output);
    for (const std::string& payload : payloads) {
        std::size_t version = 0;
        int mask = -1;
        lines >> version >> mask;
        ASSERT_TRUE(lines) << "reference ended early";
        const std::optional<QrCode> code = qr_encode(payload);
        ASSERT_TRUE(code) << payload.size() << " bytes";
        // A version v symbol has 17 + 4v modules a side, for example 21 for version 1.
        ASSERT_EQ(code->size, 17 + 4 * version) << payload.size() << " bytes";
        // level_m_mask gives no mask when the two format copies differ, so this also checks that
        // they agree.
        EXPECT_EQ(testing::level_m_mask(*code), mask) << payload.size() << " bytes";
        for (std::size_t y = 0; y < code->size; ++y) {
            std::string row;
            lines >> row;
            std::string ours;
            for (std::size_t x = 0; x < code->size; ++x)
                ours += code->modules[y * code->size + x] ? '1' : '0';
            ASSERT_EQ(ours, row) << payload.size() << " bytes, row " << y;
        }
    }
}

TEST(QrEncode, VersionFollowsLengthUpToTheLimit) {
    // Payload length and expected side length: 14 bytes still fit 21 modules and 15 need 25, 180
    // fit 53, 181 to 213 give 57, 214 give 61, and 412 give 77.
    const std::pair<std::size_t, std::size_t> cases[] = {
        {0, 21}, {14, 21}, {15, 25}, {180, 53}, {181, 57}, {213, 57}, {214, 61}, {412, 77},
    };
    for (const auto& [length, size] : cases) {
        const std::optional<QrCode> code = qr_encode(std::string(length, 'x'));
        ASSERT_TRUE(code) << length;
        EXPECT_EQ(code->size, size) << length;
        EXPECT_EQ(code->modules.size(), size * size) << length;
        // qr_module takes column then row, so this is column 8, row size - 8, which must be dark
        // in every version.
        EXPECT_TRUE(qr_module(*code, 8, static_cast<std::ptrdiff_t>(size) - 8)) << "dark module";
    }
    EXPECT_FALSE(qr_encode(std::string(QR_MAX_BYTES + 1, 'x')));
}

TEST(QrModule, OutsideTheSymbolReadsLight) {
    const QrCode code = qr_encode("x").value();
    const auto n = static_cast<std::ptrdiff_t>(code.size);
    // The top-left finder's outer corner is always dark.
    EXPECT_TRUE(qr_module(code, 0, 0));  // the finder's corner
    EXPECT_TRUE(qr_module(code, n - 1, n - 7));
    for (auto [x, y] :
         {std::pair<std::ptrdiff_t, std::ptrdiff_t>{n, 0}, {0, n}, {-1, 0}, {0, -1}, {n, n}}) {
        // Any coordinate off the symbol, negative or at size and beyond, reads light.
        EXPECT_FALSE(qr_module(code, x, y)) << x << "," << y;
    }
}

TEST(QrToSvg, OneLineWithQuietZoneAndOneSquarePerDarkModule) {
    const QrCode code = qr_encode("BCD").value();
    // "BCD" gives a 21-module symbol; the 29-unit viewBox is that plus 4 modules of quiet zone on
    // each side, and the first squares at 4,4 and 5,4 start the top-left finder.
    const std::string svg = qr_to_svg(code, 132);
    EXPECT_EQ(
        svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 29 29\" width=\"132\" "
                  "height=\"132\" shape-rendering=\"crispEdges\" role=\"img\" "
                  "aria-label=\"EPC SEPA GiroCode QR\"><rect width=\"100%\" height=\"100%\" "
                  "fill=\"#ffffff\"/><path d=\"M4 4h1v1h-1zM5 4h1v1h-1z",
                  0),
        0u);
    EXPECT_TRUE(svg.ends_with("\" fill=\"#0f172a\"/></svg>"));
    EXPECT_EQ(svg.find('\n'), std::string::npos);
    std::size_t dark = 0;
    for (std::uint8_t m : code.modules) dark += m;
    std::size_t squares = 0;
    // Each dark module is one unit square "M x y h1v1h-1z" in the path, so counting the closing
    // part counts the squares.
    for (std::size_t at = svg.find("h1v1h-1z"); at != std::string::npos;
         at = svg.find("h1v1h-1z", at + 1))
        ++squares;
    EXPECT_EQ(squares, dark);
}

// Changes the preset's first payment means, whose data the preset payload carries.
Invoice with_means(const std::function<void(PaymentMeans&)>& change) {
    Invoice invoice = preset_b2b_de();
    change(invoice.payment_means.front());
    return invoice;
}

std::string repeat(std::string_view piece, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += piece;
    return out;
}

// The drawn symbol of each preset, and of payloads cut to the guideline's 331 bytes, is read back
// by an independent decoder as the exact payload.
TEST(QrToSvg, PresetAndCappedSymbolsDecodeWithZbar) {
    // Both tools must be present: one renders the SVG to PNG, the other reads the QR code from it.
    BRENMOORWICK_REQUIRE_TOOL("command -v rsvg-convert", "rsvg-convert (librsvg2-bin)");
    BRENMOORWICK_REQUIRE_TOOL("command -v zbarimg", "zbarimg (zbar-tools)");
    const std::vector<std::pair<std::string, Invoice>> invoices = {
        {"b2b_de", preset_b2b_de()},
        {"b2g_xrechnung", preset_b2g_xrechnung()},
        {"reverse_charge", preset_reverse_charge()},
        {"kleinunternehmer", preset_kleinunternehmer()},
        {"140 umlauts as the reference",
         with_means([](PaymentMeans& m) { m.payment_id = repeat("ü", 140); })},
        {"70 Greek letters as the name, 140 as the reference", with_means([](PaymentMeans& m) {
             m.account_name = repeat("Ω", 70);
             m.payment_id = repeat("λ", 140);
         })},
        {"four-byte characters in both texts", with_means([](PaymentMeans& m) {
             m.account_name = repeat("😀", 70);
             m.payment_id = repeat("😀", 140);
         })},
    };
    for (const auto& [what, invoice] : invoices) {
        const std::string payload = epc_payload(invoice).value();
        EXPECT_LE(payload.size(), 331u) << what;
        // 396 pixels gives several pixels per module, enough for the decoder.
        const std::string svg = qr_to_svg(epc_qr(invoice).value(), 396);
        int status = 0;
        // The SVG arrives on standard input; the shell keeps zbarimg's exit status in s, removes
        // the PNG, then exits with that status, while --raw -Sbinary prints the decoded bytes
        // unchanged.
        const std::string decoded = testing::run_command(
            "f=$(mktemp --suffix=.png) && rsvg-convert -f png -o \"$f\" && "
            "zbarimg -q --raw -Sbinary \"$f\" 2>/dev/null; s=$?; rm -f \"$f\"; exit $s",
            svg, &status);
        EXPECT_EQ(status, 0) << what;
        EXPECT_EQ(decoded, payload) << what;
    }
    // An IBAN longer than ISO 13616 allows gives no code at all.
    EXPECT_FALSE(epc_qr(
        with_means([](PaymentMeans& m) { m.iban = "DE21012345670001042026000000000000X"; })));
}

}  // namespace
}  // namespace brenmoorwick
