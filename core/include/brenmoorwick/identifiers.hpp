#pragma once

#include <string>
#include <string_view>

namespace brenmoorwick {

// ---------------------------------------------------------------------------------------------
// Single identifiers and dates. Every check answers yes or no and never fails.

// Drops ASCII white space (tab, line feed, form feed, carriage return, space) and '-', then
// upper-cases ASCII letters.
std::string normalize_iban(std::string_view text);
// Drops ASCII white space, then upper-cases ASCII letters; '-' and '.' are kept.
std::string normalize_vat_id(std::string_view text);
std::string digits_only(std::string_view text);

// Whether the text has the shape of an IBAN once normalize_iban has dropped its separators: 15
// to 34 characters, two letters, two digits, then letters and digits, letters of either case.
// validate_iban goes on from here to the country's length and the check digits.
bool looks_like_iban(std::string_view text);
bool validate_iban(std::string_view text);
bool validate_bic(std::string_view text);
bool validate_vat_id(std::string_view text);
// The outer shape of a Leitweg-ID, check digits not verified.
bool looks_like_leitweg_id(std::string_view text);
bool validate_leitweg_id(std::string_view text);
// A real calendar date YYYY-MM-DD with a year from 1900 to 2199.
bool validate_date(std::string_view text);

}  // namespace brenmoorwick
