// The containment inside the library, which no input can provoke on purpose: whatever a body
// throws stays inside and becomes the export's "Internal panic" message.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "brenmoorwick.h"
#include "guard.hpp"

namespace {

using namespace brenmoorwick;
using namespace brenmoorwick::ffi;

// Before each body an earlier message is set, so the test shows the guard replaces it. The bodies
// throw a standard exception without a message, one with a message and a plain int, and each must
// give the same fixed text naming the export.
TEST(FfiGuard, ContainsEverythingThrownAndNamesTheExport) {
    const std::function<Result<std::string>()> bodies[] = {
        []() -> Result<std::string> { throw std::bad_alloc(); },
        []() -> Result<std::string> { throw std::length_error("too long"); },
        []() -> Result<std::string> { throw 42; },
    };
    for (const auto& body : bodies) {
        set_last_error("an earlier message");
        FfiBuffer buffer = run_guarded("brenmoorwick_parse_to_json", body);
        EXPECT_EQ(buffer.data, nullptr);
        EXPECT_EQ(buffer.len, 0u);
        ASSERT_NE(brenmoorwick_last_error(), nullptr);
        EXPECT_STREQ(brenmoorwick_last_error(), "Internal panic in brenmoorwick_parse_to_json");
    }
}

// An empty result must still give non-null data of length zero and clear the earlier message, so a
// caller tells empty output from failure by the data pointer.
TEST(FfiGuard, EmptyOutputIsNotAFailure) {
    set_last_error("an earlier message");
    FfiBuffer empty = run_guarded("brenmoorwick_convert", [] { return Result<std::string>(""); });
    EXPECT_NE(empty.data, nullptr);
    EXPECT_EQ(empty.len, 0u);
    EXPECT_EQ(brenmoorwick_last_error(), nullptr);
    brenmoorwick_free_buffer(empty);

    FfiBuffer two = run_guarded("brenmoorwick_convert", [] { return Result<std::string>("ab"); });
    // ASSERT ends the test here on a wrong length, before the bytes are read.
    ASSERT_EQ(two.len, 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(two.data), two.len), "ab");
    brenmoorwick_free_buffer(two);
}

}  // namespace
