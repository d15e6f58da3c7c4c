#pragma once

#include <string>
#include <string_view>

#include "brenmoorwick/error.hpp"
#include "brenmoorwick/model.hpp"

// UN/CEFACT Cross Industry Invoice (namespace version 100): the element tree that write_cii
// produces is the one read_cii takes each field from.
namespace brenmoorwick {

// Reads a CII document leniently: only malformed XML, an exceeded limit, a root other than
// CrossIndustryInvoice or a missing SupplyChainTradeTransaction fail. Amounts are kept as
// written; content the model cannot hold is named in Invoice::conversion_warnings.
Result<Invoice> read_cii(std::string_view text);

// "20240131" becomes "2024-01-31"; any other text comes back trimmed and otherwise unchanged.
std::string cii_date_to_iso(std::string_view text);

// Writes the whole document; every value as stored, nothing recomputed.
std::string write_cii(const Invoice& invoice);

}  // namespace brenmoorwick
