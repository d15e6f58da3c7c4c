/*
 * Compares the library's own inflate and MD5 with zlib and OpenSSL, where those are built in. It
 * also times PDF extraction when many large compressed streams come before the invoice. Inputs
 * come from fixed-seed generators, so every run and every benchmark sees the same bytes. The
 * compressed text is made once and shared by all zlib benchmarks.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "brenmoorwick/flate.hpp"
#include "brenmoorwick/md5.hpp"
#include "brenmoorwick/pdfa3.hpp"

#if defined(BRENMOORWICK_HAVE_ZLIB)
#include <zlib.h>
#endif
#if defined(BRENMOORWICK_HAVE_OPENSSL)
#include <openssl/evp.h>
#endif

namespace {

using namespace brenmoorwick;

// About 1 MiB of invoice-like XML: the kind of data the PDF reader inflates.
std::string invoice_text() {
    // The seed is fixed, so each call returns the same text; BM_InflateZlib relies on this to
    // learn the inflated size.
    std::mt19937 rng(42);
    const char* pieces[] = {"<ram:IncludedSupplyChainTradeLineItem>\n",
                            "  <ram:LineID>",
                            "</ram:LineID>\n",
                            "  <ram:ChargeAmount>",
                            "</ram:ChargeAmount>\n",
                            "  <ram:Name>Schraube M",
                            "</ram:Name>\n",
                            "  <ram:BilledQuantity unitCode=\"C62\">",
                            "</ram:BilledQuantity>\n"};
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rsm:CrossIndustryInvoice>\n";
    // Pieces and numbers are appended until the text reaches 1u << 20 = 1048576 bytes, so it ends
    // slightly above 1 MiB.
    while (text.size() < (1u << 20)) {
        text += pieces[rng() % 9];
        text += std::to_string(rng() % 100000);
    }
    return text;
}

std::string random_bytes(std::size_t n) {
    std::mt19937 rng(7);
    std::string s(n, '\0');
    for (char& c : s) {
        c = static_cast<char>(rng() & 0xFFu);
    }
    return s;
}

#if defined(BRENMOORWICK_HAVE_ZLIB)
const std::string& compressed_text() {
    // The lambda in a function-local static runs once, on first use; every later call returns the
    // same stream.
    static const std::string stream = [] {
        const std::string text = invoice_text();
        // compressBound gives the largest size compress2 can produce for this input. The buffer is
        // then cut to the size the call writes back into size.
        uLongf size = compressBound(static_cast<uLong>(text.size()));
        std::string out(size, '\0');
        compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()), 6);
        out.resize(size);
        return out;
    }();
    return stream;
}

void BM_InflateOurs(benchmark::State& state) {
    const std::string& stream = compressed_text();
    std::size_t out = 0;
    for (auto _ : state) {
        auto result = zlib_decompress(stream);
        out = result.value().size();
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out));
}
BENCHMARK(BM_InflateOurs);

void BM_InflateZlib(benchmark::State& state) {
    const std::string& stream = compressed_text();
    // Regenerating the text gives the exact inflated size, because invoice_text always returns the
    // same text.
    const std::size_t out = invoice_text().size();
    for (auto _ : state) {
        // Allocates and fills its output like ours does, so that both pay the same for memory.
        std::string buffer(out, '\0');
        uLongf size = static_cast<uLongf>(out);
        uncompress(reinterpret_cast<Bytef*>(buffer.data()), &size,
                   reinterpret_cast<const Bytef*>(stream.data()),
                   static_cast<uLong>(stream.size()));
        benchmark::DoNotOptimize(buffer);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out));
}
BENCHMARK(BM_InflateZlib);

// A PDF with twenty large compressed streams that are no invoice, then the invoice: only the
// start of each large stream should be inflated.
void BM_ExtractFromPdfWithLargeStreams(benchmark::State& state) {
    std::string pdf = "%PDF-1.7\n";
    for (int i = 0; i < 20; ++i) {
        // This appends twenty copies of the same compressed text, about 20 MiB of inflated data if
        // every stream were read in full.
        pdf += "1 0 obj\n<< /Filter /FlateDecode >>\nstream\n" + compressed_text() +
               "\nendstream\nendobj\n";
    }
    // The invoice stream comes last and its dictionary has no /Filter entry.
    pdf +=
        "2 0 obj\n<< /Type /EmbeddedFile "
        ">>\nstream\n<rsm:CrossIndustryInvoice/>\nendstream\nendobj\n%%EOF\n";
    for (auto _ : state) {
        auto xml = extract_xml_from_pdf(pdf);
        benchmark::DoNotOptimize(xml);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pdf.size()));
}
BENCHMARK(BM_ExtractFromPdfWithLargeStreams);
#endif

void BM_Md5Ours(benchmark::State& state) {
    const std::string data = random_bytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto digest = md5(data);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
// The digest is timed at 64 KiB and at 1 MiB, to compare cost per call with cost per byte.
BENCHMARK(BM_Md5Ours)->Arg(64 * 1024)->Arg(1 << 20);

#if defined(BRENMOORWICK_HAVE_OPENSSL)
void BM_Md5OpenSsl(benchmark::State& state) {
    const std::string data = random_bytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        unsigned char digest[16];
        unsigned int size = 0;
        // A one-shot digest with EVP_md5 into a 16-byte buffer; size receives the length written.
        EVP_Digest(data.data(), data.size(), digest, &size, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Md5OpenSsl)->Arg(64 * 1024)->Arg(1 << 20);
#endif

}  // namespace
