#include <gtest/gtest.h>

#include "support/test_support.hpp"

// Stands in for the differential test when the exact big-integer reference is not installed.
#if !BRENMOORWICK_HAVE_BOOST_MP
TEST(DecimalDifferential, NeedsBoostMultiprecision) {
    BRENMOORWICK_REQUIRE_TOOL("false", "libboost-dev (boost/multiprecision/cpp_int.hpp)");
}
#endif
