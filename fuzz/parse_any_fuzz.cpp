// Feeds arbitrary bytes to the front door: detection, the four readers, PDF extraction and the
// rules. Whatever the input, the answer is a validated invoice or an Error, and the report's
// verdict agrees with its counts.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "brenmoorwick/brenmoorwick.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brenmoorwick;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Result<ValidatedInput> result = parse_and_validate(bytes);
    if (!result.ok()) return 0;
    const ValidationReport& report = result.value().report;
    if (report.valid != (report.fatal_count == 0 && report.error_count == 0)) std::abort();
    return 0;
}
