#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "brenmoorwick/json.hpp"

namespace brenmoorwick {
namespace {

TEST(JsonEscape, EscapesOnlyWhatJsonRequires) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
        {std::string("\x01\x08\x0c\x1b\x1f", 5), "\\u0001\\u0008\\u000c\\u001b\\u001f"},
        {std::string("nul\0x", 5), "nul\\u0000x"},
        {"\"q\" \\", "\\\"q\\\" \\\\"},
        {"/ \x7f \xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80",
         "/ \x7f \xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"   ", "   "},
    };
    for (const Case& c : cases) EXPECT_EQ(json_escape(c.in), c.out);
}

TEST(JsonWriter, PlacesCommasAndClosersForEveryNesting) {
    JsonWriter out;
    out.open_object();
    out.key("a").number(1);
    out.key("empty_object").open_object().close();
    out.key("empty_array").open_array().close();
    out.key("list").open_array();
    out.string("x").null().boolean(false);
    // string_or_null writes null for an empty optional and a quoted string otherwise.
    out.open_object().key("k").string_or_null(std::nullopt).key("l").string_or_null("v").close();
    out.open_array().open_array().close().number(0).close();
    out.close();
    out.key("last").boolean(true);
    out.close();
    EXPECT_EQ(out.take(),
              "{\"a\":1,\"empty_object\":{},\"empty_array\":[],"
              "\"list\":[\"x\",null,false,{\"k\":null,\"l\":\"v\"},[[],0]],\"last\":true}");
}

TEST(JsonWriter, EscapesKeysAndStringsAndWritesALoneValue) {
    JsonWriter object;
    object.open_object().key("q\"k").string("a\nb").close();
    EXPECT_EQ(object.text(), "{\"q\\\"k\":\"a\\nb\"}");

    // With no container opened, the writer's text is that one value alone.
    JsonWriter single;
    single.string("only");
    EXPECT_EQ(single.text(), "\"only\"");
}

}  // namespace
}  // namespace brenmoorwick
