#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brenmoorwick/model.hpp"

namespace brenmoorwick {

// ---------------------------------------------------------------------------------------------
// QR Code symbols: byte mode, error-correction level M, versions 1 to 15.

// The final, masked symbol with every function pattern, without the quiet zone.
struct QrCode {
    // Modules per side, 17 + 4 x version: 21 to 77.
    std::size_t size = 0;
    // size x size values, row by row from the top, each row from the left; 1 is dark.
    std::vector<std::uint8_t> modules;
};

// The largest input that fits version 15 at level M.
inline constexpr std::size_t QR_MAX_BYTES = 412;

// None when the bytes do not fit version 15 at level M.
std::optional<QrCode> qr_encode(std::string_view bytes);

// The module at column x, row y; coordinates outside the symbol read as light.
bool qr_module(const QrCode& code, std::ptrdiff_t x, std::ptrdiff_t y);

// One line of SVG with a quiet zone of four modules, drawn at the given width and height.
std::string qr_to_svg(const QrCode& code, unsigned pixel_size);

// ---------------------------------------------------------------------------------------------
// The EPC / SEPA credit-transfer payload ("BCD", version 002) that banking apps read.

// Eleven lines joined by line feeds, or none when the invoice asks for no euro transfer to an
// IBAN (a credit note, another currency, nothing to pay, no usable IBAN).
std::optional<std::string> epc_payload(const Invoice& invoice);

// The payload encoded; none when there is no payload or it does not fit the largest symbol.
std::optional<QrCode> epc_qr(const Invoice& invoice);

}  // namespace brenmoorwick
