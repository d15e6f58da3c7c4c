#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "brenmoorwick/model.hpp"

namespace brenmoorwick {

// The EPC payment code of the invoice in the payment block, when it has one: a white framed
// square at the bottom right, the symbol as one filled rectangle per dark module, and a caption.
void append_payment_code(std::string& out, const Invoice& invoice);

// The symbol's dark modules, `size` per side in row-major order from the top, filling the
// square from (468, 70) to (550, 152).
void append_qr_modules(std::string& out, std::size_t size, std::span<const std::uint8_t> modules);

}  // namespace brenmoorwick
