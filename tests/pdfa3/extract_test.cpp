#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "brenmoorwick/flate.hpp"
#include "brenmoorwick/pdfa3.hpp"
#include "support/test_support.hpp"

#if BRENMOORWICK_HAVE_ZLIB
#include <zlib.h>
#endif

namespace brenmoorwick {
namespace {

const std::string CII =
    "<rsm:CrossIndustryInvoice xmlns:rsm=\"urn:un:unece:uncefact\"><a/></rsm:CrossIndustryInvoice>";
const std::string OTHER = "BT /F1 12 Tf (Rechnung) Tj ET";

std::string object(const std::string& dictionary, const std::string& data,
                   const std::string& after_keyword = "\n", const std::string& before_end = "\n") {
    return "1 0 obj\n<< " + dictionary + " >>\nstream" + after_keyword + data + before_end +
           "endstream\nendobj\n";
}

std::string pdf(const std::vector<std::string>& objects) {
    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    for (const auto& o : objects) {
        out += o;
    }
    return out + "trailer\n<< /Size 1 >>\n%%EOF\n";
}

const std::string MARKED = "/Type /EmbeddedFile /Subtype /text#2Fxml";
const std::string FLATE_MARKED = MARKED + " /Filter /FlateDecode";
// Keeps one object's dictionary out of the next one's 768-byte window.
const std::string SPACER = "%" + std::string(800, ' ') + "\n";

std::string extracted(const std::string& input) {
    auto result = extract_xml_from_pdf(input);
    return result.ok() ? "ok: " + result.value() : result.error().to_string();
}

const std::string NO_HEADER = "PDF/A-3b error: Input does not contain a valid %PDF- header";
const std::string NONE_FOUND =
    "PDF/A-3b error: No embedded ZUGFeRD / Factur-X / XRechnung XML stream found in PDF";

TEST(ExtractXmlFromPdf, ScanRules) {
    const std::string marked_cii = object(MARKED, CII);
    const std::string tail = "1 0 obj\n<< >>\nstream\n" + CII;  // no endstream after it
    struct Case {
        const char* name;
        std::string pdf;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"empty input", "", NO_HEADER},
        {"shorter than the header", "%PDF", NO_HEADER},
        {"header at offset 1023", std::string(1023, ' ') + pdf({marked_cii}), "ok: " + CII},
        {"header at offset 1024", std::string(1024, ' ') + pdf({marked_cii}), NO_HEADER},
        {"no streams", pdf({}), NONE_FOUND},
        {"unmarked stored CII", pdf({object("", OTHER), object("/Length 99", CII)}), "ok: " + CII},
        {"lone carriage return after the keyword is no stream",
         pdf({object(MARKED, "<CrossIndustryInvoice-not/>", "\r"), object("", CII)}), "ok: " + CII},
        {"endstream is never the start of a stream", pdf({"endstream\n" + CII + "\nendstream\n"}),
         NONE_FOUND},
        {"missing endstream ends the scan, keeping what came before",
         pdf({object("", CII), tail, object(MARKED, CII + "later")}), "ok: " + CII},
        {"missing endstream without a candidate", pdf({object("", OTHER), tail}), NONE_FOUND},
        {"marked candidate wins over an earlier unmarked one",
         pdf({object("", CII + "first"), object(MARKED, CII + "second"),
              object(MARKED, CII + "third")}),
         "ok: " + CII + "second"},
        {"marked streams that are no candidate leave the unmarked one",
         pdf({object(MARKED, OTHER), object("", CII + "0"), object(FLATE_MARKED, "garbage"),
              object(MARKED, OTHER)}),
         "ok: " + CII + "0"},
        {"first unmarked candidate wins",
         pdf({object("", CII + "first"), object("", CII + "second")}), "ok: " + CII + "first"},
        {"each embedded-file marker counts",
         pdf({object("", CII + "0"), object("/Subtype /application#2Fxml", CII + "1")}),
         "ok: " + CII + "1"},
        {"marked stream that is not zlib data is skipped",
         pdf({object(FLATE_MARKED, "garbage" + CII), SPACER, object(MARKED, CII + "next")}),
         "ok: " + CII + "next"},
        {"a dictionary window reaching into the object before takes its filter",
         pdf({object(FLATE_MARKED, "garbage"), object(MARKED, CII)}), NONE_FOUND},
        {"marked compressed stream", pdf({object(FLATE_MARKED, zlib_store(CII))}), "ok: " + CII},
        {"UBL namespace alone is no candidate",
         pdf({object(MARKED,
                     "<Order xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Order-2\"/>")}),
         NONE_FOUND},
        {"UBL credit note",
         pdf({object(
             MARKED,
             "<CreditNote xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2\"/>")}),
         "ok: <CreditNote xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2\"/>"},
        {"two CRLF pairs before endstream keep the first",
         pdf({object(MARKED, CII + "\r\n", "\r\n", "\r\n")}), "ok: " + CII + "\r\n"},
        {"one line feed and one carriage return are dropped",
         pdf({object(MARKED, CII + "\n\r", "\n", "\n")}), "ok: " + CII + "\n"},
        {"empty data", pdf({object(MARKED, "", "\r\n", "")}), NONE_FOUND},
        // The dictionary window is the 768 bytes before the keyword.
        {"marker just inside the dictionary window",
         pdf({object("", CII + "0"), object("/EmbeddedFile" + std::string(751, ' '), CII + "1")}),
         "ok: " + CII + "1"},
        {"marker just outside the dictionary window",
         pdf({object("", CII + "0"), object("/EmbeddedFile" + std::string(752, ' '), CII + "1")}),
         "ok: " + CII + "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(extracted(c.pdf), c.expected) << c.name;
    }
}

// A stream whose data holds the word "endstream" is read whole when its direct /Length lands on
// the real end; a length that lands anywhere else is not trusted and the data ends at the first
// "endstream" as it always did.
TEST(ExtractXmlFromPdf, DirectLengthReadsPastEndstreamInTheData) {
    const std::string xml =
        "<rsm:CrossIndustryInvoice>Bitte beachten: endstream</rsm:CrossIndustryInvoice>";
    const std::string whole = "ok: " + xml;
    const std::string cut = "ok: <rsm:CrossIndustryInvoice>Bitte beachten: ";
    const std::string stored = zlib_store(xml);  // stored blocks show the word as it is
    auto length = [](std::size_t n) { return " /Length " + std::to_string(n); };
    // Data that looks like a stream of its own behind "endstream" is not one.
    const std::string inner = "q endstream\nstream\n" + CII + "\nendstream\nQ";
    struct Case {
        const char* name;
        std::string pdf;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"line feed before endstream", pdf({object(MARKED + length(xml.size()), xml)}), whole},
        {"CR LF before endstream", pdf({object(MARKED + length(xml.size()), xml, "\r\n", "\r\n")}),
         whole},
        {"lone CR before endstream", pdf({object(MARKED + length(xml.size()), xml, "\n", "\r")}),
         whole},
        {"endstream right after the data",
         pdf({object(MARKED + length(xml.size()), xml, "\n", "")}), whole},
        {"data ending in CR LF keeps it",
         pdf({object(MARKED + length(xml.size() + 2), xml + "\r\n", "\n", "\r\n")}),
         whole + "\r\n"},
        {"length before the other keys", pdf({object(length(xml.size()) + " " + MARKED, xml)}),
         whole},
        {"compressed in stored blocks", pdf({object(FLATE_MARKED + length(stored.size()), stored)}),
         whole},
        {"unmarked stream", pdf({object(length(inner.size()), inner)}), "ok: " + inner},
        {"length one short", pdf({object(MARKED + length(xml.size() - 1), xml)}), cut},
        {"length taking in the line feed", pdf({object(MARKED + length(xml.size() + 1), xml)}),
         whole + "\n"},
        {"length two long", pdf({object(MARKED + length(xml.size() + 2), xml)}), cut},
        {"length beyond the input", pdf({object(MARKED + length(1u << 30), xml)}), cut},
        {"length too large for a number",
         pdf({object(MARKED + " /Length 99999999999999999999999", xml)}), cut},
        {"two blank lines before endstream",
         pdf({object(MARKED + length(xml.size()), xml, "\n", "\n\n")}), cut},
        {"indirect length", pdf({object(MARKED + " /Length 78 0 R", xml)}), cut},
        {"another key that starts like it", pdf({object(MARKED + " /Length1 78", xml)}), cut},
        {"the length of the object before",
         pdf({object(length(xml.size()), OTHER), object(MARKED, xml)}), cut},
        {"compressed stream read to its first endstream is no zlib data",
         pdf({object(FLATE_MARKED + length(stored.size() - 1), stored)}), NONE_FOUND},
        {"inner stream found when the length lies", pdf({object(length(inner.size() + 2), inner)}),
         "ok: " + CII},
    };
    ASSERT_EQ(xml.size(), 78u);  // the indirect and /Length1 rows name the real length
    for (const auto& c : cases) {
        EXPECT_EQ(extracted(c.pdf), c.expected) << c.name;
    }
}

#if BRENMOORWICK_HAVE_ZLIB
std::string zlib_compress(const std::string& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size,
              reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()), 9);
    out.resize(size);
    return out;
}
#endif

// The candidate test reads 2048 bytes after the XML prolog: exactly 2048 without one, more behind
// a long licence comment, and a prolog that never ends, or ends beyond 16384 bytes, does not
// widen it further.
TEST(ExtractXmlFromPdf, CandidateWindowStartsAfterTheProlog) {
    const std::string long_comment = "<!-- " + std::string(6000, 'L') + " -->\n";
    // A prolog counts for at most 16384 bytes; one longer moves the window's end no further.
    const std::string prologs[] = {
        "",
        long_comment,
        "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<?producer x?>" + long_comment +
            "<!DOCTYPE r [ <!ELEMENT r ANY> <?p x?> <!-- c --> ]>\n  ",
        "<!--" + std::string(16384 - 7, 'L') + "-->",
        "<!--" + std::string(16385 - 7, 'L') + "-->",
    };
    // Each encoding with the dictionary that announces it.
    struct Encoding {
        const char* name;
        const char* dictionary;
        std::string (*encode)(const std::string&);
    };
    std::vector<Encoding> encodings = {
        {"stored", "", [](const std::string& s) { return s; }},
        {"zlib_store", "/Filter /FlateDecode", [](const std::string& s) { return zlib_store(s); }},
    };
#if BRENMOORWICK_HAVE_ZLIB
    encodings.push_back({"zlib level 9", "/Filter /FlateDecode", zlib_compress});
#endif
    for (const auto& prolog : prologs) {
        for (const auto& [encoding, dictionary, encode] : encodings) {
            for (std::size_t marker_end :
                 {std::size_t{2047}, std::size_t{2048}, std::size_t{2049}}) {
                const std::string marker = "CrossIndustryInvoice";
                std::string xml =
                    prolog + "<r>" + std::string(marker_end - 3 - marker.size(), ' ') + marker;
                xml += std::string(100000, 'x');
                const std::string input = pdf({object(dictionary, encode(xml))});
                const bool seen = prolog.size() + marker_end <=
                                  std::min(prolog.size(), MAX_PROLOG_ALLOWANCE_BYTES) + 2048;
                const std::string expected = seen ? "ok: " + xml : NONE_FOUND;
                EXPECT_TRUE(extracted(input) == expected)
                    << encoding << ", prolog of " << prolog.size() << " bytes, marker ending at "
                    << marker_end;
            }
        }
    }
    // An unterminated comment is no prolog: the window starts where it does.
    const std::string open_comment = "<!-- " + std::string(3000, 'L') + " CrossIndustryInvoice";
    EXPECT_EQ(extracted(pdf({object("", open_comment)})), NONE_FOUND);
    EXPECT_EQ(extracted(pdf({object("", "<!-- CrossIndustryInvoice")})),
              "ok: <!-- CrossIndustryInvoice");
    // One still open at the cap counts as a prolog ending there, however the stream is stored:
    // testing the start of a compressed stream must give the answer of the whole stream.
    for (const std::size_t marker_at : {std::size_t{17000}, std::size_t{18432 - 20}}) {
        const std::string long_open =
            "<!--" + std::string(marker_at - 4, 'L') + "CrossIndustryInvoice" + "LLLL";
        EXPECT_EQ(extracted(pdf({object("", long_open)})), "ok: " + long_open) << marker_at;
        EXPECT_EQ(extracted(pdf({object("/Filter /FlateDecode", zlib_store(long_open))})),
                  "ok: " + long_open)
            << marker_at;
    }
}

// A stream that opens a prolog construct and never closes it is inflated to test it no further
// than the largest window, however far the construct runs: 20 streams of a 63 MiB comment cost
// what 20 ordinary streams do. They are marked, so that all are tested before the invoice.
TEST(ExtractXmlFromPdf, OpenPrologCostsOneWindowPerStream) {
    struct Case {
        std::string opener;
        std::size_t run;
        std::size_t streams;
    };
    const std::vector<Case> cases = {
        {"<!--", std::size_t{63} << 20, 20},
        {"<?pi", std::size_t{1} << 20, 3},
        {"<!DOCTYPE r [", std::size_t{1} << 20, 3},
        {"<!DOCTYPE r [<!-- ", std::size_t{1} << 20, 3},
        {"<!DOCTYPE r \"", std::size_t{1} << 20, 3},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- closed -->\n<!--", std::size_t{1} << 20, 3},
    };
    for (const auto& c : cases) {
        const std::string stream =
            object(FLATE_MARKED, testing::zlib_fixed_huffman(c.opener + "a", c.run));
        std::vector<std::string> objects(c.streams, stream);
        objects.push_back(SPACER + object(MARKED, CII));
        PdfScanCost cost;
        auto result = extract_xml_from_pdf(pdf(objects), cost);
        ASSERT_TRUE(result.ok()) << c.opener;
        EXPECT_EQ(result.value(), CII);
        EXPECT_EQ(cost.compressed_streams, c.streams) << c.opener;
        EXPECT_LE(cost.tested_bytes, c.streams * (MAX_PROLOG_ALLOWANCE_BYTES + 2048)) << c.opener;
    }
}

// A stream whose start inflates but whose rest does not is no candidate, however it is marked.
TEST(ExtractXmlFromPdf, StreamFailingAfterItsWindowIsSkipped) {
    const std::string xml = CII + std::string(200000, 'x');
    std::string broken = zlib_store(xml);
    broken.resize(broken.size() / 2);
    EXPECT_EQ(extracted(pdf({object(FLATE_MARKED, broken)})), NONE_FOUND);
    EXPECT_EQ(extracted(pdf({object("/Filter /FlateDecode", broken), object("", CII)})),
              "ok: " + CII);
    EXPECT_EQ(extracted(pdf({object("", CII + "0"), object(FLATE_MARKED, broken)})),
              "ok: " + CII + "0");
}

// An invoice that is there but inflates beyond the limit is reported as too large, not as
// missing; a candidate that reads still wins over it.
TEST(ExtractXmlFromPdf, CandidateBeyondTheInflateLimitIsALimit) {
    const std::string head = CII + "<!--";
    const auto stream = [&](std::size_t size) {
        return object(FLATE_MARKED, testing::zlib_fixed_huffman(head, size - head.size()));
    };
    const auto at_limit = extract_xml_from_pdf(pdf({stream(MAX_INFLATE_OUTPUT)}));
    ASSERT_TRUE(at_limit.ok()) << at_limit.error().to_string();
    EXPECT_EQ(at_limit.value().size(), MAX_INFLATE_OUTPUT);
    const std::string over = stream(MAX_INFLATE_OUTPUT + 1);
    EXPECT_EQ(extracted(pdf({over})),
              "Limit exceeded: Embedded XML stream inflates to more than 67108864 bytes");
    EXPECT_EQ(extracted(pdf({over, SPACER + object("", CII)})), "ok: " + CII);
}

// Every hybrid invoice of the corpus gives, byte for byte, the XML attachment pdfdetach saves.
TEST(ExtractXmlFromPdf, CorpusEqualsPdfdetach) {
    BRENMOORWICK_REQUIRE_CORPUS();
    const std::string corpus = BRENMOORWICK_CORPUS_DIR;
    // pdfdetach -v exits with status 99, so the probe looks at what it prints.
    BRENMOORWICK_REQUIRE_TOOL("pdfdetach -v 2>&1 | grep -q 'pdfdetach version'",
                              "pdfdetach (poppler-utils)");
    namespace fs = std::filesystem;
    const testing::TempFolder folder("brenmoorwick-pdfdetach");
    const fs::path temp = folder.path() / "attachments";
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(corpus) / "samples" / "pdf")) {
        if (entry.path().extension() != ".pdf") {
            continue;
        }
        ++files;
        const std::string name = entry.path().filename().string();
        fs::remove_all(temp);
        fs::create_directories(temp);
        int status = 0;
        testing::run_command(
            "pdfdetach -saveall -o '" + temp.string() + "' '" + entry.path().string() + "'", "",
            &status);
        ASSERT_EQ(status, 0) << name;
        std::vector<std::string> attachments;
        for (const auto& saved : fs::directory_iterator(temp)) {
            if (saved.path().extension() == ".xml") {
                attachments.push_back(testing::read_file(saved.path().string()));
            }
        }
        auto ours = extract_xml_from_pdf(testing::read_file(entry.path().string()));
        ASSERT_TRUE(ours.ok()) << name << ": " << ours.error().to_string();
        bool equal = false;
        for (const auto& a : attachments) {
            equal = equal || a == ours.value();
        }
        EXPECT_TRUE(equal) << name << ": differs from all " << attachments.size()
                           << " XML attachments";
    }
    EXPECT_GT(files, 0u);
}

}  // namespace
}  // namespace brenmoorwick
