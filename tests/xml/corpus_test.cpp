/*
 * Parses every .xml file in the corpus's CII and UBL sample folders and renders each tree as one
 * line per element: depth, name, attributes and text, with values in hex. It runs an expat-based
 * Python script over the same sorted file list and compares the two texts whole. Text and
 * attribute values are normalised the way expat reports them before hexing. On a mismatch, only
 * the first differing line and its file are reported.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "brenmoorwick/xml.hpp"
#include "support/test_support.hpp"

namespace brenmoorwick {
namespace {

namespace fs = std::filesystem;

// Each byte becomes two lowercase digits, high nibble first, so control bytes and line ends stay
// on one dump line; for example "\n" (0x0A) becomes "0a".
std::string hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (char c : bytes) {
        // Unsigned, so bytes from 0x80 up shift and mask without sign extension.
        auto b = static_cast<unsigned char>(c);
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Expat hands over text with line ends normalised, and attribute values with tab, line feed
// and carriage return as blanks; our tree keeps the bytes, so they are compared in expat's form.
std::string line_ends_normalised(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            // A "\r\n" pair collapses to one "\n", and a lone "\r" also becomes "\n", so
            // "a\r\nb\rc" becomes "a\nb\nc".
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string attribute_normalised(std::string_view value) {
    // Line ends are folded first, so every "\r" is already "\n" and replacing tab and line feed
    // covers all three controls.
    std::string out = line_ends_normalised(value);
    std::replace_if(
        out.begin(), out.end(), [](char c) { return c == '\t' || c == '\n'; }, ' ');
    return out;
}

void dump(const XmlElement& e, std::size_t depth, std::string& out) {
    out += std::to_string(depth) + " " + std::string(e.name) + " [";
    for (std::size_t i = 0; i < e.attributes.size(); ++i) {
        if (i > 0) out += ' ';
        out += std::string(e.attributes[i].name) + "=" +
               hex(attribute_normalised(e.attributes[i].value));
    }
    out += "] " + hex(line_ends_normalised(e.text)) + "\n";
    for (const XmlElement& child : e.children) dump(child, depth + 1, out);
}

std::vector<std::string> corpus_files() {
    std::vector<std::string> files;
    for (const char* sub : {"samples/cii", "samples/ubl"}) {
        for (const auto& entry : fs::directory_iterator(fs::path(BRENMOORWICK_CORPUS_DIR) / sub)) {
            if (entry.path().extension() == ".xml") files.push_back(entry.path().string());
        }
    }
    // Directory order is unspecified; sorting fixes the order of files in both dumps.
    std::sort(files.begin(), files.end());
    return files;
}

// Every real CII and UBL file parses, and its tree agrees element by element with expat's.
TEST(XmlCorpus, TreesAgreeWithExpat) {
    BRENMOORWICK_REQUIRE_CORPUS();
    BRENMOORWICK_REQUIRE_TOOL("/usr/bin/python3 -c 'import xml.parsers.expat'", "python3 expat");
    std::vector<std::string> files = corpus_files();
    ASSERT_FALSE(files.empty());
    std::string command = "/usr/bin/python3 " BRENMOORWICK_SOURCE_DIR "/tests/xml/expat_dump.py";
    for (const std::string& file : files) command += " '" + file + "'";
    int status = 0;
    std::string expected = testing::run_command(command, "", &status);
    ASSERT_EQ(status, 0) << "expat refused a corpus file";

    std::string ours;
    for (const std::string& file : files) {
        ours += "== " + file + "\n";
        Result<XmlDocument> parsed = parse_xml(testing::read_file(file));
        ASSERT_TRUE(parsed.ok()) << file << ": " << parsed.error().to_string();
        dump(parsed.value().root(), 0, ours);
    }
    if (ours != expected) {
        std::istringstream a(ours), b(expected);
        std::string line_a, line_b, file;
        // Stops at the shorter dump, so if every shared line agrees, only the lengths can differ.
        while (std::getline(a, line_a) && std::getline(b, line_b)) {
            if (line_a.starts_with("== ")) file = line_a;
            ASSERT_EQ(line_a, line_b) << "first difference in " << file;
        }
        FAIL() << "the dumps differ in length";
    }
}

}  // namespace
}  // namespace brenmoorwick
