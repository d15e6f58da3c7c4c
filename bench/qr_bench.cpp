/*
 * Times QR encoding of two payloads, the preset's EPC payload and a maximal one. Where libqrencode
 * is built in, it times that library on the same payloads, and it also times SVG output of the
 * preset's code. range(0) selects the payload for both encoders, so their rows line up.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "brenmoorwick/model.hpp"
#include "brenmoorwick/qr.hpp"

#if BRENMOORWICK_HAVE_QRENCODE
#include <qrencode.h>
#endif

namespace {

using namespace brenmoorwick;

// The payload of the German example (version 6) and the largest input (version 15).
std::string payload_for(int which) {
    // Argument 0 gives the EPC payload of the German preset; any other value gives a string of
    // QR_MAX_BYTES 'x' characters.
    return which == 0 ? epc_payload(preset_b2b_de()).value() : std::string(QR_MAX_BYTES, 'x');
}

void BM_QrEncode(benchmark::State& state) {
    const std::string payload = payload_for(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::optional<QrCode> code = qr_encode(payload);
        benchmark::DoNotOptimize(code);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(payload.size()));
}
BENCHMARK(BM_QrEncode)->Arg(0)->Arg(1);

#if BRENMOORWICK_HAVE_QRENCODE
// libqrencode at the same level, byte mode, smallest version; it scores all four penalty rules.
void BM_LibqrencodeEncodeData(benchmark::State& state) {
    const std::string payload = payload_for(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QRcode* code = QRcode_encodeData(static_cast<int>(payload.size()),
                                         reinterpret_cast<const unsigned char*>(payload.data()), 0,
                                         QR_ECLEVEL_M);
        benchmark::DoNotOptimize(code);
        // The code is freed inside the loop, so its release is timed, as the optional result is
        // destroyed on each iteration of BM_QrEncode.
        QRcode_free(code);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(payload.size()));
}
BENCHMARK(BM_LibqrencodeEncodeData)->Arg(0)->Arg(1);
#endif

void BM_QrToSvg(benchmark::State& state) {
    const QrCode code = epc_qr(preset_b2b_de()).value();
    for (auto _ : state) {
        std::string svg = qr_to_svg(code, 132);
        benchmark::DoNotOptimize(svg);
    }
}
BENCHMARK(BM_QrToSvg);

}  // namespace
