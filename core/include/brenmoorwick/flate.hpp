#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "brenmoorwick/error.hpp"

// zlib streams (RFC 1950) around DEFLATE data (RFC 1951): the compression the PDF reader and
// writer need, without any outside library.
namespace brenmoorwick {

// The most bytes one inflation produces; more is an Error::Limit.
inline constexpr std::size_t MAX_INFLATE_OUTPUT = 67108864;

// The zlib stream holding the bytes in stored (uncompressed) blocks.
std::string zlib_store(std::string_view data);

// The inflated content of a zlib stream. The Adler-32 trailer is not checked, so that streams of
// careless producers still read.
Result<std::string> zlib_decompress(std::string_view data);

// The inflated content of raw DEFLATE data.
Result<std::string> inflate(std::string_view data);

// The start of a zlib stream's content: inflation stops as soon as at least `want` bytes are out
// (a few more may be), or at the end of the stream, which `complete` tells. Errors are those
// met on the way there; a stream whose start decodes may still fail further on.
struct InflatedPrefix {
    std::string data;
    bool complete = false;
};
Result<InflatedPrefix> zlib_decompress_prefix(std::string_view data, std::size_t want);

}  // namespace brenmoorwick
