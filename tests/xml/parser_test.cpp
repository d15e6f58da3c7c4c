#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brenmoorwick/xml.hpp"

namespace brenmoorwick {
namespace {

// A compact rendering of a tree so a table can state the expected tree as one text:
// name, then (attr=value,...) when there are attributes, "text" when there is text, and
// [child child] when there are children. A present prefix shows as {prefix|local}.
std::string describe(const XmlElement& element) {
    std::string out(element.name);
    if (element.prefix) {
        out += "{" + std::string(*element.prefix) + "|" + std::string(element.local_name) + "}";
    }
    if (!element.attributes.empty()) {
        out += '(';
        for (std::size_t i = 0; i < element.attributes.size(); ++i) {
            if (i > 0) out += ',';
            out += std::string(element.attributes[i].name) + "=" +
                   std::string(element.attributes[i].value);
        }
        out += ')';
    }
    if (!element.text.empty()) out += "\"" + std::string(element.text) + "\"";
    if (!element.children.empty()) {
        out += '[';
        for (std::size_t i = 0; i < element.children.size(); ++i) {
            if (i > 0) out += ' ';
            out += describe(element.children[i]);
        }
        out += ']';
    }
    return out;
}

// Either the described tree or the error's full text.
std::string outcome(const std::string& document) {
    Result<XmlDocument> parsed = parse_xml(document);
    if (!parsed.ok()) return parsed.error().to_string();
    return describe(parsed.value().root());
}

std::string nested(std::size_t levels) {
    std::string out;
    for (std::size_t i = 0; i < levels; ++i) out += "<e>";
    for (std::size_t i = 0; i < levels; ++i) out += "</e>";
    return out;
}

std::string nested_tree(std::size_t levels) {
    std::string out;
    for (std::size_t i = 1; i < levels; ++i) out += "e[";
    return out + "e" + std::string(levels - 1, ']');
}

std::string with_elements(std::size_t count) {
    std::string out = "<r>";
    for (std::size_t i = 1; i < count; ++i) out += "<e/>";
    return out + "</r>";
}

std::string with_elements_tree(std::size_t count) {
    std::string out = "r[e";
    for (std::size_t i = 2; i < count; ++i) out += " e";
    return out + "]";
}

// 100000 elements whose last one lies at depth 64, then one more below it: the depth test comes
// first, so this is refused for its depth.
std::string full_then_too_deep() {
    std::string out = "<r>";
    for (std::size_t i = 0; i < MAX_XML_NODES - 1 - MAX_XML_DEPTH; ++i) out += "<f/>";
    return out + nested(MAX_XML_DEPTH).insert(MAX_XML_DEPTH * 3, "<g/>") + "</r>";
}

// A document of exactly `size` bytes: the root's text fills what the tags leave.
std::string of_size(std::size_t size) {
    return "<a>" + std::string(size - 7, 'x') + "</a>";
}

struct Case {
    const char* what;
    std::string document;
    std::string expected;
};

TEST(ParseXml, DocumentTable) {
    const std::string bom = "\xEF\xBB\xBF";
    const std::vector<Case> cases = {
        // Limits: each accepted at its bound and refused one past it.
        {"size at the limit", of_size(MAX_XML_BYTES),
         "a\"" + std::string(MAX_XML_BYTES - 7, 'x') + "\""},
        {"size past the limit, though well-formed", of_size(MAX_XML_BYTES + 1),
         "Limit exceeded: XML input exceeds 33554432 bytes"},
        {"the byte order mark counts", bom + of_size(MAX_XML_BYTES - 2),
         "Limit exceeded: XML input exceeds 33554432 bytes"},
        {"65 levels", nested(65), nested_tree(65)},
        {"66 levels", nested(66), "Limit exceeded: XML nesting depth exceeds 64"},
        {"100000 elements", with_elements(100000), with_elements_tree(100000)},
        {"100001 elements", with_elements(100001), "Limit exceeded: XML node count exceeds 100000"},
        {"depth is tested before the count", full_then_too_deep(),
         "Limit exceeded: XML nesting depth exceeds 64"},
        // Prolog and epilog.
        {"empty", "", "XML error: Empty XML document"},
        {"only blanks, comments and PIs", " \t\r\n<!-- c --><?pi x?>\n",
         "XML error: Empty XML document"},
        {"byte order mark", bom + "<a/>", "a"},
        {"offsets count from after the mark", bom + "<a/> x",
         "XML error: Unexpected character outside root at byte 5"},
        {"declaration not examined", "<?xml version=\"9\"?><a/>", "a"},
        {"external DTD is skipped", "<!DOCTYPE a SYSTEM \"http://127.0.0.1:1/x.dtd\"><a/>", "a"},
        {"lower-case doctype", "<!doctype a><a/>", "a"},
        {"nested markup in a DOCTYPE", "<!DOCTYPE a [<!ELEMENT a ANY>]><a/>", "a"},
        {"entity declaration in any case", "<!DOCTYPE a [<!eNtItY x \"y\">]><a/>",
         "XML error: External/internal XML ENTITY declarations are rejected (XXE guard)"},
        {"billion laughs",
         "<!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;\">]>"
         "<lolz>&lol2;</lolz>",
         "XML error: External/internal XML ENTITY declarations are rejected (XXE guard)"},
        {"entity outside a DOCTYPE", "<!ENTITY x \"y\"><a/>",
         "XML error: DOCTYPE ENTITY declarations are forbidden for XXE security"},
        {"other doctype spelling is a name error", "<!DocType a><a/>",
         "XML error: Expected XML name at byte 1"},
        {"text after root", "<a/> x", "XML error: Unexpected character outside root at byte 5"},
        {"two roots", "<a/><b/>", "XML error: Multiple root elements"},
        {"comment after root", "<a/><!-- c -->", "a"},
        // Content.
        {"text, child, CDATA", "<a>x<b>y</b>z<![CDATA[<&>]]></a>", "a\"xz<&>\"[b\"y\"]"},
        {"indentation belongs to the parent", "<a>\n  <b/>\n</a>", "a\"\n  \n\"[b]"},
        {"comments and PIs inside content",
         "<a>1<!--x-->2<?p?>3<!---->4<?"
         "?></a>",
         "a\"1234\""},
        {"entities in text", "<a>&lt;&#x41;&#66;&amp;amp;</a>", "a\"<AB&amp;\""},
        {"lone ampersand stays", "<a>AT&amp;T &amp AT&T</a>", "a\"AT&T &amp AT&T\""},
        {"a later ';' makes a reference", "<a>AT&T; Co</a>",
         "XML error: Unsupported custom XML entity '&T;'"},
        {"prefix and repeated attribute", "<p:a x=\"1\" x='2'/>", "p:a{p|a}(x=1,x=2)"},
        {"empty prefix, further colons", "<:a:b/>", ":a:b{|a:b}"},
        {"attribute value kept raw but decoded", "<a v=\" a\tb\n&lt;>&quot;\" w='\"'/>",
         "a(v= a\tb\n<>\",w=\")"},
        {"no blank needed between attributes", "<a x=\"1\"y=\"2\"/>", "a(x=1,y=2)"},
        {"non-ASCII names", "<\xC3\xA9t\xC3\xA9/>", "\xC3\xA9t\xC3\xA9"},
        {"blank before the end tag's '>'", "<a></a >", "a"},
        // Syntax errors, each with its message.
        {"mismatched end tag", "<a></b>",
         "XML error: Mismatched closing tag: expected </a>, found </b>"},
        {"end tag names are compared with prefix", "<p:a></q:a>",
         "XML error: Mismatched closing tag: expected </p:a>, found </q:a>"},
        {"blank after '</'", "<a></ a>", "XML error: Expected XML name at byte 5"},
        {"end tag without '>'", "<a></a", "XML error: Expected '>' in closing tag </a>"},
        {"unclosed", "<a>", "XML error: Unclosed XML element <a>"},
        {"unclosed after text", "<a><b/>text", "XML error: Unclosed XML element <a>"},
        {"EOF in start tag", "<a x=\"1\"", "XML error: Unexpected EOF inside start tag <a>"},
        {"attribute without '='", "<a x>", "XML error: Expected '=' after attribute 'x'"},
        {"attribute without quotes", "<a x=1>",
         "XML error: Expected quoted value for attribute 'x'"},
        {"attribute at EOF after '='",
         "<a x=", "XML error: Expected quoted value for attribute 'x'"},
        {"unterminated value", "<a x=\"1>", "XML error: Unterminated attribute value for 'x'"},
        {"lone slash in start tag", "<a / >", "XML error: Expected XML name at byte 3"},
        {"no name after '<'", "< a/>", "XML error: Expected XML name at byte 1"},
        {"a '<!' in content is a child", "<a><!x></a>", "XML error: Expected XML name at byte 4"},
        {"unterminated comment", "<a><!-- x --</a>", "XML error: Unterminated XML comment"},
        {"'<!-->' is not a comment", "<!--><a/>", "XML error: Unterminated XML comment"},
        {"unterminated PI", "<?xml version=\"1.0\"<a/>",
         "XML error: Unterminated processing instruction"},
        {"unterminated CDATA", "<a><![CDATA[x]]</a>", "XML error: Unterminated CDATA section"},
        {"unterminated DOCTYPE", "<!DOCTYPE a [<!ELEMENT a ANY>]<a/>",
         "XML error: Unterminated DOCTYPE"},
        {"bad entity in an attribute", "<a v=\"&nbsp;\"/>",
         "XML error: Unsupported custom XML entity '&nbsp;'"},
    };
    for (const Case& c : cases) {
        std::string got = outcome(c.document);
        // Large documents would flood the log: show only the start of what came back.
        EXPECT_TRUE(got == c.expected) << c.what << ": got " << got.substr(0, 200);
    }
}

// Texts and attribute lists are gathered per depth and per start tag and reused: what one
// element gathered must never show in the next one, at the same depth or below.
TEST(ParseXml, GatheredPiecesStayWithTheirElement) {
    const std::vector<Case> cases = {
        {"joined text, then a single run, then an empty CDATA and a reference",
         "<r><a>x<!---->y</a><a>z</a><a><![CDATA[]]>&lt;<b>q</b>w</a></r>",
         "r[a\"xy\" a\"z\" a\"<w\"[b\"q\"]]"},
        {"CDATA first, then a run", "<a><![CDATA[<]]>x<b/>y</a>", "a\"<xy\"[b]"},
        {"parent text around a child's joined text", "<a>1<b>2<?p?>3</b>4</a>", "a\"14\"[b\"23\"]"},
        {"three attributes, then one, then a decoded one and a plain one",
         "<r a=\"&lt;1\" b=\"2\" c=\"3\"><s d=\"4\"/><t e=\"&amp;\" f=\"5\"/><u/></r>",
         "r(a=<1,b=2,c=3)[s(d=4) t(e=&,f=5) u]"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(c.document), c.expected) << c.what;
}

// Text runs are searched several bytes a step and long ones by a library search: a reference
// must be found, and a '<' end the run, wherever they fall in the run.
TEST(ParseXml, ReferencesAnywhereInARun) {
    for (std::size_t before : {0, 1, 7, 8, 9, 15, 63, 64, 65, 200}) {
        for (std::size_t after : {0, 1, 8, 70}) {
            const std::string pad_before(before, 'x');
            const std::string pad_after(after, 'y');
            std::string document =
                "<a>" + pad_before + "&amp;" + pad_after + "<b/>" + pad_after + "&lt;</a>";
            EXPECT_EQ(outcome(document),
                      "a\"" + pad_before + "&" + pad_after + pad_after + "<\"[b]")
                << before << " " << after;
        }
    }
}

// References are decoded over the document's copy of the text: what follows a decoded run or
// value, names and later references included, must read as written.
TEST(ParseXml, DecodedTextsLeaveTheRestIntact) {
    const std::vector<Case> cases = {
        {"values of several references, then a plain one",
         "<a x=\"&lt;&#x10000;y\" z=\"&amp;&amp;\" w=\"v\"/>", "a(x=<\xF0\x90\x80\x80y,z=&&,w=v)"},
        {"a decoded run joined with later pieces", "<a>&#65;&lt;<b c=\"&#x20AC;\"/>t&amp;</a>",
         "a\"A<t&\"[b(c=\xE2\x82\xAC)]"},
        {"a decoded run before the end tag", "<p:a>&#x30;&#x31;&#x32;</p:a>", "p:a{p|a}\"012\""},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(c.document), c.expected) << c.what;
}

// The tree lives in the document, not in the text it was parsed from, and a move keeps it.
TEST(ParseXml, DocumentOwnsItsTreeAcrossMoves) {
    auto parse = [] {
        std::string text = "<r a=\"&amp;1\"><c>x&lt;</c><c>y<![CDATA[z]]></c></r>";
        Result<XmlDocument> parsed = parse_xml(text);
        text.assign(text.size(), '#');  // the input is gone once parsed
        EXPECT_TRUE(parsed.ok());
        return std::move(parsed).value();
    };
    std::vector<XmlDocument> documents;
    for (int i = 0; i < 9; ++i) documents.push_back(parse());  // moved as the vector grows
    XmlDocument last = parse();
    last = std::move(documents.back());
    for (const XmlElement* root : {&documents.front().root(), &last.root()}) {
        EXPECT_EQ(describe(*root), "r(a=&1)[c\"x<\" c\"yz\"]");
    }
    EXPECT_EQ(describe(documents.back().root()), "");  // moved from: empty, not dangling
    EXPECT_TRUE(documents.front().root() == last.root());
}

// A borrowed text is read, never written: the tree is the one a copying parse builds, the
// references decoded beside the input, and the undecoded texts are views into the input itself.
TEST(ParseXml, BorrowingParseLeavesItsInputAsWritten) {
    const std::vector<std::string> documents = {
        "<a x=\"&lt;&#x10000;y\" z=\"&amp;&amp;\" w=\"v\"/>",
        "<a>&#65;&lt;<b c=\"&#x20AC;\"/>t&amp;</a>",
        "\xEF\xBB\xBF<p:a>&#x30;<![CDATA[&lt;]]>&#x31;</p:a>",
        "<r a=\"&amp;1\"><c>x&lt;</c><c>y<![CDATA[z]]></c></r>",
        "<a>&nbsp;</a>",
        "<a b=\"&#xD800;\"/>",
        "<a></b>",
    };
    for (const std::string& document : documents) {
        const std::string input = document;
        Result<XmlDocument> copied = parse_xml(document);
        Result<XmlDocument> borrowed = parse_xml_borrowing(input);
        EXPECT_EQ(input, document);
        ASSERT_EQ(borrowed.ok(), copied.ok()) << document;
        if (!copied.ok()) {
            EXPECT_EQ(borrowed.error().to_string(), copied.error().to_string());
            continue;
        }
        EXPECT_TRUE(borrowed.value().root() == copied.value().root()) << document;
        const std::string_view name = borrowed.value().root().name;
        EXPECT_TRUE(name.data() >= input.data() && name.data() < input.data() + input.size());
    }
}

TEST(DecodeEntities, References) {
    struct Reference {
        const char* raw;
        const char* expected;  // decoded text or the error's full text
    };
    const Reference cases[] = {
        {"plain", "plain"},
        {"&lt;&gt;&amp;&quot;&apos;", "<>&\"'"},
        {"&#65;&#x42;&#X43;&#x0000000044;", "ABCD"},
        {"&#x20AC;&#8364;&#x10FFFF;", "\xE2\x82\xAC\xE2\x82\xAC\xF4\x8F\xBF\xBF"},
        {"AT&T", "AT&T"},
        {"a & b & c", "a & b & c"},
        {"&amp", "&amp"},
        {"&AMP;", "XML error: Unsupported custom XML entity '&AMP;'"},
        {"&nbsp;", "XML error: Unsupported custom XML entity '&nbsp;'"},
        {"&;", "XML error: Unsupported custom XML entity '&;'"},
        {"& a;", "XML error: Unsupported custom XML entity '& a;'"},
        {"&a&b;", "XML error: Unsupported custom XML entity '&a&b;'"},
        {"&#+65;", "XML error: Invalid decimal entity &#+65;"},
        {"&#;", "XML error: Invalid decimal entity &#;"},
        {"&#-1;", "XML error: Invalid decimal entity &#-1;"},
        {"&#6a;", "XML error: Invalid decimal entity &#6a;"},
        {"&#4294967296;", "XML error: Invalid decimal entity &#4294967296;"},
        {"&#x;", "XML error: Invalid hex entity &#x;"},
        {"&#xG;", "XML error: Invalid hex entity &#xG;"},
        {"&#x100000000;", "XML error: Invalid hex entity &#x100000000;"},
        {"&#xD800;", "XML error: Invalid unicode &#xD800;"},
        {"&#57343;", "XML error: Invalid unicode &#57343;"},
        {"&#x110000;", "XML error: Invalid unicode &#x110000;"},
        {"&#4294967295;", "XML error: Invalid unicode &#4294967295;"},
    };
    for (const Reference& c : cases) {
        Result<std::string> got = decode_entities(c.raw);
        EXPECT_EQ(got.ok() ? got.value() : got.error().to_string(), c.expected) << c.raw;
    }
    // Zero is a scalar value and is kept as the character.
    Result<std::string> zero = decode_entities("a&#0;b");
    ASSERT_TRUE(zero.ok());
    EXPECT_EQ(zero.value(), std::string("a\0b", 3));
}

}  // namespace
}  // namespace brenmoorwick
