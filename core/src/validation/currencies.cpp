/*
 * Keeps a fixed, sorted table of ISO 4217 codes and answers whether a trimmed code is one of them
 * with a binary search. A compile-time assertion keeps the table sorted, because the search finds
 * nothing reliably in unsorted data. A code added out of order stops the build instead of making
 * lookups miss.
 */
#include <algorithm>
#include <array>
#include <string_view>

#include "brenmoorwick/text.hpp"
#include "validation/rules.hpp"

namespace brenmoorwick::rules {

namespace {

// The ISO 4217 codes an invoice may be written in, sorted for a binary search.
constexpr std::array<std::string_view, 182> CURRENCIES{
    "AED", "AFN", "ALL", "AMD", "ANG", "AOA", "ARS", "AUD", "AWG", "AZN", "BAM", "BBD", "BDT",
    "BGN", "BHD", "BIF", "BMD", "BND", "BOB", "BOV", "BRL", "BSD", "BTN", "BWP", "BYN", "BZD",
    "CAD", "CDF", "CHE", "CHF", "CHW", "CLF", "CLP", "CNY", "COP", "COU", "CRC", "CUC", "CUP",
    "CVE", "CZK", "DJF", "DKK", "DOP", "DZD", "EGP", "ERN", "ETB", "EUR", "FJD", "FKP", "GBP",
    "GEL", "GHS", "GIP", "GMD", "GNF", "GTQ", "GYD", "HKD", "HNL", "HRK", "HTG", "HUF", "IDR",
    "ILS", "INR", "IQD", "IRR", "ISK", "JMD", "JOD", "JPY", "KES", "KGS", "KHR", "KMF", "KPW",
    "KRW", "KWD", "KYD", "KZT", "LAK", "LBP", "LKR", "LRD", "LSL", "LYD", "MAD", "MDL", "MGA",
    "MKD", "MMK", "MNT", "MOP", "MRU", "MUR", "MVR", "MWK", "MXN", "MXV", "MYR", "MZN", "NAD",
    "NGN", "NIO", "NOK", "NPR", "NZD", "OMR", "PAB", "PEN", "PGK", "PHP", "PKR", "PLN", "PYG",
    "QAR", "RON", "RSD", "RUB", "RWF", "SAR", "SBD", "SCR", "SDG", "SEK", "SGD", "SHP", "SLE",
    "SLL", "SOS", "SRD", "SSP", "STN", "SVC", "SYP", "SZL", "THB", "TJS", "TMT", "TND", "TOP",
    "TRY", "TTD", "TWD", "TZS", "UAH", "UGX", "USD", "USN", "UYI", "UYU", "UYW", "UZS", "VED",
    "VES", "VND", "VUV", "WST", "XAF", "XAG", "XAU", "XBA", "XBB", "XBC", "XBD", "XCD", "XDR",
    "XOF", "XPD", "XPF", "XPT", "XSU", "XTS", "XUA", "XXX", "YER", "ZAR", "ZMW", "ZWG", "ZWL",
};

// std::is_sorted is constexpr here, so an entry out of order fails compilation. A declared size
// larger than the list would leave empty views at the end, which also breaks the order and trips
// this assert. A size smaller than the list does not compile at all.
static_assert(std::is_sorted(CURRENCIES.begin(), CURRENCIES.end()));

}  // namespace

// Exact after trimming: "eur" is no currency code.
bool is_known_currency(std::string_view code) {
    // Whatever trim strips is removed first, so " EUR " is found. The comparison is byte-exact, so
    // any case other than upper case fails.
    return std::binary_search(CURRENCIES.begin(), CURRENCIES.end(), trim(code));
}

}  // namespace brenmoorwick::rules
