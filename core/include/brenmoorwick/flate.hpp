#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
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

// The start of a zlib stream's content: inflation stops when exactly `want` bytes are out, or at
// the end of the stream, which `complete` tells. Errors are those
// met on the way there; a stream whose start decodes may still fail further on.
struct InflatedPrefix {
    std::string data;
    bool complete = false;
};
Result<InflatedPrefix> zlib_decompress_prefix(std::string_view data, std::size_t want);

namespace flate_detail {
class Inflater;
}

// A zlib stream inflated in steps: each step goes on where the last one stopped, so reading a
// stream's start in growing pieces costs no more than reading that much at once. The data is
// borrowed and must outlive the reader.
class ZlibReader {
  public:
    explicit ZlibReader(std::string_view data);
    ~ZlibReader();
    ZlibReader(ZlibReader&&) noexcept;
    ZlibReader& operator=(ZlibReader&&) noexcept;

    // Inflates until exactly `want` bytes are out in all, or the stream has ended, and returns
    // all that is out so far. The first error met is returned by this and every later step.
    Result<std::string_view> inflate_to(std::size_t want);
    // True once the end of the stream has been inflated.
    bool complete() const;
    // All that is out so far; the reader is spent.
    std::string take();

  private:
    std::unique_ptr<flate_detail::Inflater> inflater_;
    std::optional<Error> error_;
};

}  // namespace brenmoorwick
