#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "brenmoorwick/xml.hpp"
#include "support/test_support.hpp"

namespace brenmoorwick {
namespace {

XmlDocument parse_ok(std::string_view document) {
    Result<XmlDocument> parsed = parse_xml(document);
    EXPECT_TRUE(parsed.ok()) << (parsed.ok() ? "" : parsed.error().to_string());
    return parsed.ok() ? std::move(parsed).value() : XmlDocument{};
}

TEST(XmlQueries, AttributeMatchesByNameOrLocalPartFirstInOrder) {
    const XmlDocument e =
        parse_ok("<id a:schemeID=\"1\" schemeID=\"2\" xmlns:a=\"u\" b:c:d=\"3\" v=\" x \"/>");
    ASSERT_NE(e.attribute("schemeID"), nullptr);
    EXPECT_EQ(*e.attribute("schemeID"), "1");
    EXPECT_EQ(*e.attribute("a:schemeID"), "1");
    EXPECT_EQ(*e.attribute("a"), "u");    // xmlns:a by its part after the colon
    EXPECT_EQ(*e.attribute("c:d"), "3");  // only the first colon splits
    EXPECT_EQ(e.attribute("d"), nullptr);
    EXPECT_EQ(*e.attribute("v"), " x ");  // as stored, not trimmed
    EXPECT_EQ(e.attribute("schemeid"), nullptr);
    EXPECT_EQ(e.attribute(""), nullptr);
}

TEST(XmlQueries, PathsFollowTheFirstChildOfEachLocalName) {
    const XmlDocument root_document = parse_ok(
        "<r:Root xmlns:r=\"u\">"
        "<r:A><B>first</B></r:A>"
        "<A><B>second</B><C>c</C></A>"
        "<N>  </N><N>X</N>"
        "<T>\n  line one\n  line two \n</T>"
        "</r:Root>");
    const XmlElement& root = root_document.root();
    EXPECT_EQ(root.child_by_path({}), &root);
    ASSERT_NE(root.child_by_path({"A", "B"}), nullptr);
    EXPECT_EQ(root.path_text({"A", "B"}), "first");
    // The second A holds C, but only the first A is followed.
    EXPECT_EQ(root.child_by_path({"A", "C"}), nullptr);
    EXPECT_EQ(root.path_text({"A", "C"}), std::nullopt);
    EXPECT_EQ(root.child_by_path({"Missing"}), nullptr);
    EXPECT_EQ(root.child_by_path({"Root"}), nullptr);  // the element itself is not a step
    // The first N is blank; the later N is not consulted.
    EXPECT_EQ(root.child_text("N"), std::nullopt);
    EXPECT_EQ(root.child_text("r:A"), std::nullopt);  // local names only
    // Only the ends are trimmed.
    EXPECT_EQ(root.child_text("T"), "line one\n  line two");
    EXPECT_EQ(root.path_text({"T"}), "line one\n  line two");
    EXPECT_EQ(root.child_by_path({"T"})->path_text({}), "line one\n  line two");
}

TEST(XmlQueries, TrimmingIsUnicodeWhiteSpace) {
    // No-break space, ideographic space and line separator around the value.
    const XmlDocument e_document =
        parse_ok("<a><b>\xC2\xA0\xE3\x80\x80v\xE2\x80\xA8</b><c>\xC2\xA0</c></a>");
    const XmlElement& e = e_document.root();
    EXPECT_EQ(e.child_text("b"), "v");
    EXPECT_EQ(e.child_text("c"), std::nullopt);
}

TEST(XmlEscape, ReplacesMarkupAndCharactersXmlCannotCarry) {
    struct Escape {
        std::string in;
        std::string out;
    };
    const std::string fffd = "\xEF\xBF\xBD";
    const Escape cases[] = {
        {"a<b & 'c' >", "a&lt;b &amp; &apos;c&apos; &gt;"},
        {"\"", "&quot;"},
        {"\xE2\x82\xAC\t\n\r", "\xE2\x82\xAC\t\n\r"},
        {"", ""},
        // Controls that XML 1.0 cannot hold in any form, and the two noncharacters.
        {std::string("a\0b", 3), "a" + fffd + "b"},
        {"\x01\x08\x0B\x0C\x1B\x1F", fffd + fffd + fffd + fffd + fffd + fffd},
        {"x\xEF\xBF\xBEy\xEF\xBF\xBF", "x" + fffd + "y" + fffd},
        // Neighbours of the forbidden ones pass: DEL, C1 controls, U+FFFD, U+FFFC, U+FEFF.
        {"\x7F\xC2\x85\xEF\xBF\xBD\xEF\xBF\xBC\xEF\xBB\xBF",
         "\x7F\xC2\x85\xEF\xBF\xBD\xEF\xBF\xBC\xEF\xBB\xBF"},
        // A truncated sequence at the end is copied as it is.
        {"\xEF\xBF", "\xEF\xBF"},
    };
    for (const Escape& c : cases) EXPECT_EQ(xml_escape(c.in), c.out) << c.in;
}

TEST(XmlWriter, BuildsIndentedLines) {
    XmlWriter w;
    EXPECT_EQ(w.buf.size(), 39u);
    w.open("a", {{"x", "1"}, {"y", "<\"&'>"}});
    w.text_element("b", "x<y");
    w.empty("c");
    w.empty("d", {{"k", "v"}});
    w.open("e");
    w.text_element("f", {{"id", "\x01"}}, "");
    w.close();
    w.close();
    EXPECT_EQ(w.buf,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<a x=\"1\" y=\"&lt;&quot;&amp;&apos;&gt;\">\n"
              "  <b>x&lt;y</b>\n"
              "  <c/>\n"
              "  <d k=\"v\"/>\n"
              "  <e>\n"
              "    <f id=\"\xEF\xBF\xBD\"></f>\n"
              "  </e>\n"
              "</a>\n");
    EXPECT_EQ(w.depth(), 0u);
    const std::string written = w.buf;
    w.close();  // nothing open: no end tag without its start tag
    EXPECT_EQ(w.depth(), 0u);
    EXPECT_EQ(w.buf, written);
}

// What the writer makes, the parser reads back unchanged; text that XML cannot carry comes back
// as U+FFFD instead of making the document unreadable.
TEST(XmlWriter, TextSurvivesWriteAndRead) {
    const std::string awkward =
        "A&B <c> \"q\" 'a' ]]> <![CDATA[x]]> \xE2\x82\xAC \xF0\x9F\x98\x80 &amp;";
    XmlWriter w;
    w.open("r:Root", {{"xmlns:r", "urn:x"}});
    w.text_element("r:T", {{"v", awkward}}, awkward);
    w.text_element("r:C", std::string("bell\a", 5));
    w.close();
    const XmlDocument root_document = parse_ok(w.buf);
    const XmlElement& root = root_document.root();
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0].text, awkward);
    EXPECT_EQ(*root.children[0].attribute("v"), awkward);
    EXPECT_EQ(root.children[1].text, "bell\xEF\xBF\xBD");
}

// An independent parser accepts what the writer makes of every character a text may hold, and
// reads back the text with U+FFFD where XML has no room for the character.
TEST(XmlWriter, OutputIsWellFormedForXmllint) {
    BRENMOORWICK_REQUIRE_TOOL("xmllint --version", "xmllint (libxml2-utils)");
    std::string all;
    for (int c = 0; c < 0x80; ++c) all += static_cast<char>(c);
    all += "\xEF\xBF\xBE\xEF\xBF\xBF\xC2\x80\xE2\x82\xAC";
    XmlWriter w;
    w.open("r");
    w.text_element("t", {{"a", all}}, all);
    w.close();
    // A parser hands a line end on as a line feed and, in an attribute, any of the three
    // white-space controls as a blank.
    auto expected = [](bool attribute) {
        const std::string fffd = "\xEF\xBF\xBD";
        std::string out;
        for (int c = 0; c < 0x80; ++c) {
            if (c == '\t' || c == '\n' || c == '\r') {
                out += attribute ? ' ' : c == '\r' ? '\n' : static_cast<char>(c);
            } else {
                out += c < 0x20 ? fffd : std::string(1, static_cast<char>(c));
            }
        }
        return out + fffd + fffd + "\xC2\x80\xE2\x82\xAC\n";  // xmllint ends with a line feed
    };
    for (bool attribute : {false, true}) {
        int status = -1;
        std::string query = attribute ? "string(/r/t/@a)" : "string(/r/t)";
        std::string got =
            testing::run_command("xmllint --nonet --xpath '" + query + "' -", w.buf, &status);
        ASSERT_EQ(status, 0) << w.buf;
        EXPECT_EQ(got, expected(attribute)) << query;
    }
}

}  // namespace
}  // namespace brenmoorwick
