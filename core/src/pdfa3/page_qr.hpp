#pragma once

#include <string>

#include "brenmoorwick/model.hpp"

namespace brenmoorwick {

// The EPC payment code of the invoice in the payment block, when it has one: a white framed
// square at the bottom right, the symbol as one filled rectangle per dark module, and a caption.
void append_payment_code(std::string& out, const Invoice& invoice);

}  // namespace brenmoorwick
