// Conversions judged by the official artefacts: every corpus CII and UBL invoice and every example
// invoice, converted to CII and to UBL, must match the official schemas, and must carry no fatal
// assertion of the official EN 16931 and XRechnung rules that its original does not carry.
//
// The rules are XSLT 2.0 stylesheets run by Saxon-HE, one JVM per folder of documents. The
// sanitizer build skips them: they judge our output, not our memory safety, and take the larger
// part of this file's run time; the normal build runs them.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "brenmoorwick/brenmoorwick.hpp"
#include "support/test_support.hpp"

namespace brenmoorwick {
namespace {

namespace fs = std::filesystem;

const std::string CORPUS = BRENMOORWICK_CORPUS_DIR;
const std::string SAXON = "/usr/share/java/Saxon-HE.jar";
// Without its performance data a JVM leaves no /tmp/hsperfdata_<user> folder behind.
const std::string JAVA = "java -XX:-UsePerfData";
const std::string FIXTURES = BRENMOORWICK_SOURCE_DIR "/tests/fixtures/invoices";

// One invoice to convert: a corpus file, or an example invoice as canonical JSON.
struct Source {
    std::string name;    // unique file name of its reports, "cii__<file>", "preset__<name>.xml"
    std::string syntax;  // "cii" or "ubl"; empty for an example invoice, which has no original
    fs::path original;
    bool xrechnung = false;
};

// A fatal assertion the conversion may add, because the invoice model does not carry what the
// rule looks at, or because the writers follow a rule of their own. Each row names the originals
// it excuses; a row that no longer excuses anything fails the test, so the list shrinks as the
// losses are mended.
struct Excused {
    std::string rule;
    std::vector<std::string> sources;
    std::string reason;
};

const std::vector<Excused> EN16931_EXCUSED = {
    {"BR-IC-12",
     {"cii__zfc__EN16931_Innergemeinschaftliche_Lieferungen.cii.xml",
      "ubl__zfc__EN16931_Innergemeinschaftliche_Lieferungen.ubl.xml"},
     "the deliver-to country (BT-80) is not in the invoice model"},
};

const std::vector<Excused> XRECHNUNG_EXCUSED = {
    {"BR-DE-24-a",
     {"cii__kosit-ts-cius__01.03_comprehensive_test_uncefact.xml",
      "cii__kosit-ts-standard__03.02a-INVOICE_uncefact.xml",
      "cii__kosit-ts-standard__03.03a-INVOICE_uncefact.xml",
      "ubl__kosit-ts-standard__03.03a-INVOICE_ubl.xml"},
     "payment card information (BG-18) is not in the invoice model"},
    {"BR-DE-25-a",
     {"cii__kosit-ts-standard__03.01a-INVOICE_uncefact.xml",
      "cii__kosit-ts-standard__03.04a-INVOICE_uncefact.xml",
      "ubl__kosit-ts-cius__01.04_comprehensive_test_ubl.xml",
      "ubl__kosit-ts-standard__03.01a-INVOICE_ubl.xml",
      "ubl__kosit-ts-standard__03.04a-INVOICE_ubl.xml"},
     "direct debit (BG-19) is not in the invoice model"},
    {"PEPPOL-EN16931-R061",
     {"cii__kosit-ts-standard__03.01a-INVOICE_uncefact.xml",
      "cii__kosit-ts-standard__03.04a-INVOICE_uncefact.xml",
      "ubl__kosit-ts-cius__01.04_comprehensive_test_ubl.xml",
      "ubl__kosit-ts-standard__03.01a-INVOICE_ubl.xml",
      "ubl__kosit-ts-standard__03.04a-INVOICE_ubl.xml"},
     "the direct debit mandate reference (BT-89) is not in the invoice model"},
    {"BR-DE-CVD-02",
     {"cii__kosit-ts-cvd__02.01a-cvd_INVOICE_uncefact.xml"},
     "the tender or lot reference (BT-17) is not in the invoice model"},
    {"BR-DE-CVD-03",
     {"cii__kosit-ts-cvd__02.01a-cvd_INVOICE_uncefact.xml"},
     "item classifications (BT-158) are not in the invoice model"},
    {"BR-DEX-09",
     {"ubl__kosit-ts-extension__05.01a-INVOICE_ubl.xml"},
     "third-party payments of the XRechnung extension are not in the invoice model"},
};

// An IBAN as a document may wrap it over two lines, which the XRechnung rules read as the IBAN
// it is once its white space is gone.
const std::string WRAPPED_IBAN = "DE02 1203 0000\n          0000 2020 51";

// Cash discount terms that pass the XRechnung rule on them (a line feed after the last "#...#"
// group, each line read with its white space trimmed), as a document may lay them out.
const std::vector<std::pair<std::string, std::string>> SKONTO_TERMS = {
    {"indented", "Zahlbar innerhalb von 30 Tagen.\n    #SKONTO#TAGE=14#PROZENT=2.00#\n"},
    {"tab", "Zahlbar innerhalb von 30 Tagen.\n\t#SKONTO#TAGE=14#PROZENT=2.00#\n"},
    {"group-in-text", "#SKONTO#TAGE=14#PROZENT=2.00#\nVerwendungszweck #RE-4711#\n"},
    {"trailing-spaces", "#SKONTO#TAGE=7#PROZENT=3.00#\n#SKONTO#TAGE=14#PROZENT=2.00#   \n"},
};

std::string example_json(std::string_view name) {
    for (const auto& [key, make] : std::vector<std::pair<std::string_view, Invoice (*)()>>{
             {"b2b_de", preset_b2b_de},
             {"b2g_xrechnung", preset_b2g_xrechnung},
             {"reverse_charge", preset_reverse_charge},
             {"kleinunternehmer", preset_kleinunternehmer},
             {"credit_note", preset_credit_note}}) {
        if (key == name) return invoice_to_json(make());
    }
    return {};
}

// Converts every source once for the whole suite. Folder layout under the work directory:
// in/<set>/ holds the documents one stylesheet judges, svrl/<set>/ its reports; the sets are
// "orig-cii", "orig-ubl", "out-cii", "out-ubl" for EN 16931 and the same with "xr-" in front for
// the XRechnung files and the examples.
class OfficialRules : public ::testing::Test {
  protected:
    // Converting the corpus costs most of a minute under the sanitizers: it is done once, and only
    // for a test that runs.
    static void prepare() {
        if (prepared_) return;
        prepared_ = true;
        folder_ = std::make_unique<testing::TempFolder>("brenmoorwick-official");
        work_ = folder_->path();
        for (const char* set : {"orig-cii", "orig-ubl", "out-cii", "out-ubl"}) {
            for (const std::string prefix : {"", "xr-"}) {
                fs::create_directories(work_ / "in" / (prefix + set));
                fs::create_directories(work_ / "svrl" / (prefix + set));
            }
        }
        for (const char* syntax : {"cii", "ubl"}) {
            std::vector<fs::path> files;
            for (const fs::directory_entry& entry :
                 fs::directory_iterator(fs::path(CORPUS) / "samples" / syntax)) {
                if (entry.path().extension() == ".xml") files.push_back(entry.path());
            }
            std::sort(files.begin(), files.end());
            for (const fs::path& file : files) {
                Source source{std::string(syntax) + "__" + file.filename().string(), syntax, file};
                add(source, testing::read_file(file.string()));
            }
        }
        // What the corpus lacks: an XRechnung whose payment terms end in cash discount lines, in
        // both syntaxes, and the same invoice with the terms laid out in other valid ways, and
        // with its IBAN wrapped.
        fs::create_directories(work_ / "variants");
        for (const auto& [file, syntax] : {std::pair{"xrechnung_skonto.cii.xml", "cii"},
                                           std::pair{"xrechnung_skonto.ubl.xml", "ubl"}}) {
            const fs::path path = fs::path(FIXTURES) / file;
            const std::string fixture = testing::read_file(path.string());
            add(Source{std::string("fixture__") + file, syntax, path}, fixture);
            const std::string element =
                syntax == std::string("cii") ? "ram:Description" : "cbc:Note";
            const std::size_t from = fixture.find("<" + element + ">") + element.size() + 2;
            const std::size_t to = fixture.find("</" + element + ">");
            for (const auto& [name, terms] : SKONTO_TERMS) {
                std::string variant = fixture;
                variant.replace(from, to - from, xml_escape(terms));
                const fs::path out = work_ / "variants" / ("skonto-" + name + "." + file);
                testing::write_file(out, variant);
                add(Source{"skonto__" + name + "." + file, syntax, out}, variant);
            }
            const std::string iban = "DE02120300000000202051";
            std::string wrapped = fixture;
            wrapped.replace(wrapped.find(iban), iban.size(), WRAPPED_IBAN);
            const fs::path out = work_ / "variants" / (std::string("iban-wrapped.") + file);
            testing::write_file(out, wrapped);
            add(Source{std::string("iban__wrapped.") + file, syntax, out}, wrapped);
        }
        // Canonical JSON keeps the terms as given, trailing white space included.
        for (const auto& [name, terms] : SKONTO_TERMS) {
            Invoice invoice = preset_b2g_xrechnung();
            invoice.payment_terms = std::string(trim(terms)) + " \t";
            add(Source{"skonto__" + name + ".json.xml", "", {}}, invoice_to_json(invoice));
        }
        for (const char* name :
             {"b2b_de", "b2g_xrechnung", "reverse_charge", "kleinunternehmer", "credit_note"}) {
            Source source{std::string("preset__") + name + ".xml", "", {}};
            add(source, example_json(name));
        }
    }

    static void TearDownTestSuite() { folder_.reset(); }

    void SetUp() override {
        BRENMOORWICK_REQUIRE_CORPUS();  // the schemas and rules come with it
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        if (BRENMOORWICK_SANITIZED && name.rfind("ConversionAddsNoFatal", 0) == 0) {
            GTEST_SKIP() << "the official rules run in the normal build only";
        }
        prepare();
        ASSERT_TRUE(setup_failures_.empty()) << setup_failures_;
    }

    static void add(Source source, const std::string& bytes) {
        Result<ParsedInput> parsed = parse_any(bytes);
        if (!parsed.ok()) {
            setup_failures_ += source.name + ": " + parsed.error().to_string() + "\n";
            return;
        }
        // Every example invoice goes through the XRechnung rules as well: they apply themselves
        // only to XRechnung documents, and must find nothing fatal in the others.
        source.xrechnung =
            source.syntax.empty() || parsed.value().invoice.profile == Profile::XRechnung;
        if (!source.syntax.empty()) {
            fs::create_symlink(source.original,
                               work_ / "in" / ("orig-" + source.syntax) / source.name);
            if (source.xrechnung) {
                fs::create_symlink(source.original,
                                   work_ / "in" / ("xr-orig-" + source.syntax) / source.name);
            }
        }
        for (const char* target : {"cii", "ubl"}) {
            Result<std::string> converted = convert_input(bytes, target);
            if (!converted.ok()) {
                setup_failures_ +=
                    source.name + " to " + target + ": " + converted.error().to_string() + "\n";
                continue;
            }
            const fs::path out = work_ / "in" / (std::string("out-") + target) / source.name;
            testing::write_file(out, converted.value());
            if (source.xrechnung) {
                fs::create_symlink(out,
                                   work_ / "in" / (std::string("xr-out-") + target) / source.name);
            }
        }
        sources_.push_back(std::move(source));
    }

    // Runs the stylesheet over each set, two JVMs at a time; returns what failed.
    static std::string run_rules(const std::vector<std::pair<std::string, std::string>>& sets) {
        std::vector<std::future<std::string>> runs;
        const std::size_t half = (sets.size() + 1) / 2;
        for (std::size_t from : {std::size_t{0}, half}) {
            runs.push_back(std::async(std::launch::async, [&sets, from, half] {
                std::string failures;
                for (std::size_t i = from; i < std::min(sets.size(), from + half); ++i) {
                    const auto& [set, stylesheet] = sets[i];
                    int status = 0;
                    const std::string output = testing::run_command(
                        JAVA + " -cp '" + SAXON + "' net.sf.saxon.Transform -s:'" +
                            (work_ / "in" / set).string() + "' -xsl:'" + CORPUS + "/schematron/" +
                            stylesheet + "' -o:'" + (work_ / "svrl" / set).string() + "' 2>&1",
                        "", &status);
                    if (status != 0) failures += set + ": " + output + "\n";
                }
                return failures;
            }));
        }
        std::string failures;
        for (std::future<std::string>& run : runs) failures += run.get();
        return failures;
    }

    // The rules of the assertions with this flag ("fatal", "warning") that failed in one report.
    static std::set<std::string> failed_rules(const fs::path& report, std::string_view flag,
                                              std::string* problem) {
        std::set<std::string> rules;
        if (!fs::exists(report)) {
            *problem += "no report " + report.string() + "\n";
            return rules;
        }
        Result<XmlDocument> root = parse_xml(testing::read_file(report.string()));
        if (!root.ok()) {
            *problem += report.string() + ": " + root.error().to_string() + "\n";
            return rules;
        }
        for (const XmlElement& child : root.value().children) {
            if (child.local_name != "failed-assert") continue;
            const auto failed_flag = child.attribute("flag");
            const auto id = child.attribute("id");
            if (failed_flag && *failed_flag == flag && id) rules.insert(std::string(*id));
        }
        return rules;
    }

    // Judges every converted document of one rule set (prefix "" or "xr-") against its original.
    static void expect_nothing_added(const std::string& prefix,
                                     const std::vector<Excused>& excused) {
        std::map<std::pair<std::string, std::string>, std::size_t> excuse_uses;
        for (const Excused& row : excused) {
            for (const std::string& source : row.sources) excuse_uses[{row.rule, source}] = 0;
        }
        std::string problems;
        std::string added;
        std::size_t judged = 0;
        for (const Source& source : sources_) {
            if (!prefix.empty() && !source.xrechnung) continue;
            const std::set<std::string> before =
                source.syntax.empty()
                    ? std::set<std::string>{}
                    : failed_rules(
                          work_ / "svrl" / (prefix + "orig-" + source.syntax) / source.name,
                          "fatal", &problems);
            for (const char* target : {"cii", "ubl"}) {
                const std::set<std::string> after = failed_rules(
                    work_ / "svrl" / (prefix + "out-" + target) / source.name, "fatal", &problems);
                ++judged;
                for (const std::string& rule : after) {
                    if (before.contains(rule)) continue;
                    auto excuse = excuse_uses.find({rule, source.name});
                    if (excuse != excuse_uses.end()) {
                        ++excuse->second;
                        continue;
                    }
                    added += source.name + " as " + target + ": " + rule + "\n";
                }
            }
        }
        EXPECT_EQ(problems, "");
        EXPECT_GT(judged, 10u);
        EXPECT_EQ(added, "") << "fatal assertions the conversion added";
        for (const auto& [key, uses] : excuse_uses) {
            EXPECT_GT(uses, 0u) << key.first << " no longer added to " << key.second
                                << ": remove it from the excused list";
        }
    }

    static inline bool prepared_ = false;
    static inline std::unique_ptr<testing::TempFolder> folder_;
    static inline fs::path work_;
    static inline std::vector<Source> sources_;
    static inline std::string setup_failures_;
};

std::string schema_complaints(const std::vector<fs::path>& documents, const std::string& xsd) {
    std::vector<std::string> paths(documents.begin(), documents.end());
    return testing::schema_complaints(paths, xsd);
}

TEST_F(OfficialRules, ConvertedDocumentsMatchTheSchemas) {
    BRENMOORWICK_REQUIRE_TOOL("xmllint --version", "xmllint (libxml2-utils)");
    std::vector<fs::path> cii;
    std::vector<fs::path> ubl_invoices;
    std::vector<fs::path> ubl_credit_notes;
    for (const Source& source : sources_) {
        cii.push_back(work_ / "in" / "out-cii" / source.name);
        const fs::path ubl = work_ / "in" / "out-ubl" / source.name;
        const bool credit_note =
            testing::read_file(ubl.string()).find("<ubl:CreditNote") != std::string::npos;
        (credit_note ? ubl_credit_notes : ubl_invoices).push_back(ubl);
    }
    EXPECT_FALSE(ubl_credit_notes.empty());
    const std::string xsd = CORPUS + "/xsd/";
    EXPECT_EQ(schema_complaints(cii, xsd + "cii/CrossIndustryInvoice_100pD16B.xsd"), "");
    EXPECT_EQ(schema_complaints(ubl_invoices, xsd + "ubl/maindoc/UBL-Invoice-2.1.xsd"), "");
    EXPECT_EQ(schema_complaints(ubl_credit_notes, xsd + "ubl/maindoc/UBL-CreditNote-2.1.xsd"), "");
}

TEST_F(OfficialRules, ConversionAddsNoFatalEn16931Assertion) {
    BRENMOORWICK_REQUIRE_TOOL("test -r " + SAXON + " && " + JAVA + " -version",
                              "Saxon-HE (libsaxonhe-java)");
    ASSERT_EQ(run_rules({{"orig-cii", "en16931-cii.xslt"},
                         {"out-ubl", "en16931-ubl.xslt"},
                         {"orig-ubl", "en16931-ubl.xslt"},
                         {"out-cii", "en16931-cii.xslt"}}),
              "");
    expect_nothing_added("", EN16931_EXCUSED);
}

TEST_F(OfficialRules, ConversionAddsNoFatalXRechnungAssertion) {
    BRENMOORWICK_REQUIRE_TOOL("test -r " + SAXON + " && " + JAVA + " -version",
                              "Saxon-HE (libsaxonhe-java)");
    ASSERT_EQ(run_rules({{"xr-orig-cii", "xrechnung-cii.xslt"},
                         {"xr-out-ubl", "xrechnung-ubl.xslt"},
                         {"xr-orig-ubl", "xrechnung-ubl.xslt"},
                         {"xr-out-cii", "xrechnung-cii.xslt"}}),
              "");
    expect_nothing_added("xr-", XRECHNUNG_EXCUSED);
    // The cash discount variants must be valid to begin with, or their conversions prove nothing.
    std::string problems;
    for (const Source& source : sources_) {
        if (!source.name.starts_with("skonto__") || source.syntax.empty()) continue;
        const std::set<std::string> rules = failed_rules(
            work_ / "svrl" / ("xr-orig-" + source.syntax) / source.name, "fatal", &problems);
        EXPECT_FALSE(rules.contains("BR-DE-18")) << source.name;
    }
    // A wrapped IBAN draws no warning in the original, and must stay an IBAN in what the
    // conversions write, or the warning that the account is no IBAN appears.
    std::size_t wrapped = 0;
    for (const Source& source : sources_) {
        if (!source.name.starts_with("iban__")) continue;
        ++wrapped;
        for (const std::string& set :
             {"orig-" + source.syntax, std::string("out-cii"), std::string("out-ubl")}) {
            const std::set<std::string> rules =
                failed_rules(work_ / "svrl" / ("xr-" + set) / source.name, "warning", &problems);
            EXPECT_FALSE(rules.contains("BR-DE-19")) << source.name << " in " << set;
        }
    }
    EXPECT_EQ(wrapped, 2u);
    EXPECT_EQ(problems, "");
}

}  // namespace
}  // namespace brenmoorwick
