#pragma once

#include <string>
#include <string_view>

#include "brenmoorwick/error.hpp"
#include "brenmoorwick/model.hpp"

namespace brenmoorwick {

// Reads an OASIS UBL 2.1 Invoice or CreditNote document by local names only. Amounts, the tax
// total and the VAT breakdown are taken as written; content the model cannot hold is named in
// `conversion_warnings`. Fails only on malformed XML, an exceeded limit or another root.
Result<Invoice> read_ubl(std::string_view text);

// Writes the invoice as a UBL 2.1 Invoice, or as a CreditNote when `is_credit_note` holds.
// Every value is written as stored; nothing is recomputed.
std::string write_ubl(const Invoice& invoice);

}  // namespace brenmoorwick
