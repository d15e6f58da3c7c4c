/*
 * Tests the semicolon-separated DATEV export of an invoice: a fixed header line, then one row per
 * tax breakdown, or a single summary row from the totals when there are none, each line ended by
 * CR LF. Amounts use comma decimals with no thousands points and no sign, and the sign of the
 * gross sum picks S or H. Free texts go through csv_field quoting and formula guarding. The last
 * test writes many exports to a temporary folder and reads them back with Python's csv reader,
 * checking 15 fields per row and the texts a spreadsheet would show.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "brenmoorwick/brenmoorwick.hpp"
#include "support/test_support.hpp"

namespace brenmoorwick {
namespace {

// Test literals are known to parse, so value() is taken without a check.
Decimal dec(const char* text) {
    return parse_decimal(text).value();
}

// Splits at every occurrence of the separator and keeps empty pieces, so a text ending in the
// separator yields a final empty piece: "a" followed by CR LF gives {"a", ""}.
std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string::npos;
         start = at + separator.size()) {
        parts.push_back(text.substr(start, at - start));
    }
    parts.push_back(text.substr(start));
    return parts;
}

// The rows after the header, without the final empty piece after the last CR LF.
std::vector<std::string> data_rows(const std::string& csv) {
    std::vector<std::string> lines = split(csv, "\r\n");
    // Every line, the last included, must end in CR LF, so the final piece is empty; dropping the
    // first and last pieces leaves only the data rows.
    EXPECT_EQ(lines.back(), "");
    return std::vector<std::string>(lines.begin() + 1, lines.end() - 1);
}

Invoice small_invoice() {
    // Starts from the German B2B preset and pins the fields the expected rows show; clearing the
    // buyer reference and payment means leaves the Leitweg-ID and IBAN columns empty by default.
    Invoice invoice = preset_b2b_de();
    invoice.invoice_number = "RE-1";
    invoice.issue_date = "2026-03-15";
    invoice.currency = "EUR";
    invoice.seller.name = "Muster GmbH";
    invoice.seller.vat_id = "DE123456789";
    invoice.buyer_reference.reset();
    invoice.payment_means.clear();
    // One S breakdown at 19.00 percent: 1234.5 net plus 234.56 tax gives the 1469,06 gross that
    // leads the expected row, and the rate prints as 19 with no trailing zeros.
    invoice.tax_breakdowns = {{"S", dec("19.00"), dec("1234.5"), dec("234.56"), {}, {}}};
    return invoice;
}

TEST(DatevCsv, HeaderIsFixed) {
    std::string csv = export_datev_csv(small_invoice());
    std::string header = csv.substr(0, csv.find("\r\n") + 2);
    // The length counts the umlaut as its two UTF-8 bytes and includes the closing CR LF.
    EXPECT_EQ(header.size(), 190u);
    EXPECT_EQ(header,
              "Umsatz (ohne Soll/Haben-Kz);Soll/Haben-Kennzeichen;WKZ Umsatz;Belegdatum;Belegfeld "
              "1;Buchungstext;"
              "BU-Schl\xC3\xBCssel;Steuersatz;Steuerkategorie;Netto;Steuer;Gegenpartei;USt-IdNr;"
              "Leitweg-ID;IBAN\r\n");
}

TEST(DatevCsv, Rows) {
    struct Case {
        const char* what;
        // A plain function pointer, so the edit lambdas in the table must not capture anything.
        void (*edit)(Invoice&);
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"one S 19 entry: sum, amounts without points or sign",
         [](Invoice&) {},
         {"1469,06;S;EUR;1503;RE-1;Rechnung Muster GmbH (S 19%);3;19;S;1234,50;234,56;Muster "
          "GmbH;DE123456789;;"}},
        {"S 19 and S 7 give keys 3 and 2",
         [](Invoice& i) {
             // Rows follow breakdown order, and the key depends on category and rate: S at 19
             // gives 3, S at 7 gives 2.
             i.tax_breakdowns.push_back({"S", dec("7"), dec("100"), dec("7"), {}, {}});
         },
         {"1469,06;S;EUR;1503;RE-1;Rechnung Muster GmbH (S 19%);3;19;S;1234,50;234,56;Muster "
          "GmbH;DE123456789;;",
          "107,00;S;EUR;1503;RE-1;Rechnung Muster GmbH (S 7%);2;7;S;100,00;7,00;Muster "
          "GmbH;DE123456789;;"}},
        {"lower-case category and other rates give no key; AE and K at any rate",
         [](Invoice& i) {
             // Category matching is case-sensitive, so s at 19 gets an empty key, as does S at
             // 7.5, while AE gets 94 and K gets 10 whatever the rate; the rate column keeps the
             // given digits such as 7.5.
             i.tax_breakdowns = {{"s", dec("19"), dec("1"), dec("0"), {}, {}},
                                 {"S", dec("7.5"), dec("1"), dec("0"), {}, {}},
                                 {"AE", dec("0"), dec("1"), dec("0"), {}, {}},
                                 {"K", dec("3"), dec("1"), dec("0"), {}, {}}};
         },
         {"1,00;S;EUR;1503;RE-1;Rechnung Muster GmbH (s 19%);;19;s;1,00;0,00;Muster "
          "GmbH;DE123456789;;",
          "1,00;S;EUR;1503;RE-1;Rechnung Muster GmbH (S 7.5%);;7.5;S;1,00;0,00;Muster "
          "GmbH;DE123456789;;",
          "1,00;S;EUR;1503;RE-1;Rechnung Muster GmbH (AE 0%);94;0;AE;1,00;0,00;Muster "
          "GmbH;DE123456789;;",
          "1,00;S;EUR;1503;RE-1;Rechnung Muster GmbH (K 3%);10;3;K;1,00;0,00;Muster "
          "GmbH;DE123456789;;"}},
        {"negative invoice sum is H",
         [](Invoice& i) {
             // The gross is -100 + -19 = -119, written as its magnitude 119,00 with H; net and tax
             // also lose their sign.
             i.tax_breakdowns = {{"S", dec("19"), dec("-100"), dec("-19"), {}, {}}};
         },
         {"119,00;H;EUR;1503;RE-1;Rechnung Muster GmbH (S 19%);3;19;S;100,00;19,00;Muster "
          "GmbH;DE123456789;;"}},
        {"credit note: positive H, negative S",
         [](Invoice& i) {
             // Type code 381 switches the booking text to Rechnungskorrektur and inverts the mark,
             // so the positive row is H and the negative row is S.
             i.type_code = "381";
             i.tax_breakdowns = {{"S", dec("19"), dec("100"), dec("19"), {}, {}},
                                 {"S", dec("19"), dec("-100"), dec("-19"), {}, {}}};
         },
         {"119,00;H;EUR;1503;RE-1;Rechnungskorrektur Muster GmbH (S "
          "19%);3;19;S;100,00;19,00;Muster GmbH;DE123456789;;",
          "119,00;S;EUR;1503;RE-1;Rechnungskorrektur Muster GmbH (S "
          "19%);3;19;S;100,00;19,00;Muster GmbH;DE123456789;;"}},
        {"short or malformed date gives 0101; buyer VAT id, Leitweg-ID and the first IBAN only",
         [](Invoice& i) {
             // A date not in full year-month-day form gives 0101, where 2026-03-15 gives 1503, day
             // before month.
             i.issue_date = "2026-3-1";
             // Without a seller VAT id the buyer's is used. The first payment means has no IBAN,
             // so the IBAN column stays empty rather than taking the second one's.
             i.seller.vat_id.reset();
             i.buyer.vat_id = "ATU12345678";
             i.buyer_reference = "04011000-12345-34";
             PaymentMeans first;
             PaymentMeans second;
             second.iban = "DE02120300000000202051";
             i.payment_means = {first, second};
         },
         {"1469,06;S;EUR;0101;RE-1;Rechnung Muster GmbH (S 19%);3;19;S;1234,50;234,56;Muster "
          "GmbH;ATU12345678;"
          "04011000-12345-34;"}},
        {"no breakdown: the summary row from the totals",
         [](Invoice& i) {
             // 1190.004 rounds to 1190,00. Rate and category become 0 and empty, the booking text
             // names the invoice number, and the one payment means fills the IBAN column.
             i.tax_breakdowns.clear();
             i.totals.tax_inclusive_amount = dec("1190.004");
             i.totals.tax_exclusive_amount = dec("1000");
             i.totals.tax_total_amount = dec("190");
             PaymentMeans means;
             means.iban = "DE02120300000000202051";
             i.payment_means = {means};
         },
         {"1190,00;S;EUR;1503;RE-1;Rechnung RE-1 - Muster GmbH;;0;;1000,00;190,00;Muster "
          "GmbH;DE123456789;;"
          "DE02120300000000202051"}},
        {"free texts: semicolon, quote, line break, formula starts",
         [](Invoice& i) {
             // A semicolon or quote forces quoting with doubled quotes, and CR and LF each become
             // a space. A formula character, even after leading blanks, gets an apostrophe prefix
             // and quotes, while a leading apostrophe is kept and only quoted.
             i.seller.name = "A;B \"C\"\r\nD";
             i.invoice_number = " -42";
             i.currency = "=SUM(A1)";
             i.seller.vat_id = "'quoted";
             i.buyer_reference = "@x";
         },
         {"1469,06;S;\"'=SUM(A1)\";1503;\"' -42\";\"Rechnung A;B \"\"C\"\"  D (S "
          "19%)\";3;19;S;1234,50;234,56;"
          "\"A;B \"\"C\"\"  D\";\"'quoted\";\"'@x\";"}},
    };
    // Each case starts from a fresh small invoice, so edits never carry over between cases.
    for (const Case& c : cases) {
        Invoice invoice = small_invoice();
        c.edit(invoice);
        EXPECT_EQ(data_rows(export_datev_csv(invoice)), c.rows) << c.what;
    }
}

TEST(DatevCsv, SumSaturatesAtTheEndsOfTheRange) {
    Invoice invoice = small_invoice();
    // Max and min as both net and tax push the gross sum past the Decimal range. The expected rows
    // show the largest amount in both, S for the positive and H for the negative, rather than a
    // wrapped value.
    invoice.tax_breakdowns = {{"S", dec("19"), Decimal::max(), Decimal::max(), {}, {}},
                              {"S", dec("19"), Decimal::min(), Decimal::min(), {}, {}}};
    std::vector<std::string> rows = data_rows(export_datev_csv(invoice));
    ASSERT_EQ(rows.size(), 2u);
    // The expected text is the library's German format of Decimal::max rounded to two places, with
    // its thousands points removed as the export removes them.
    std::string largest = format_amount_de(round_decimal(Decimal::max(), 2));
    std::erase(largest, '.');
    EXPECT_EQ(split(rows[0], ";")[0], largest);
    EXPECT_EQ(split(rows[0], ";")[1], "S");
    EXPECT_EQ(split(rows[1], ";")[0], largest);
    EXPECT_EQ(split(rows[1], ";")[1], "H");
}

TEST(DatevCsv, CsvField) {
    // CR LF gives two spaces. Blanks before a formula start are skipped when choosing the guard, a
    // text of blanks alone is left as it is, and a dash inside the text needs no guard.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"a;b", "\"a;b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"line\r\nbreak\n", "line  break "},
        {"=1+2", "\"'=1+2\""},
        {"+49 30", "\"'+49 30\""},
        {" -12", "\"' -12\""},
        {"\xE2\x80\x83@home",
         "\"'\xE2\x80\x83@home\""},  // Unicode white space is skipped for the test
        {"'already", "\"'already\""},
        {"a-b", "a-b"},
        {"   ", "   "},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(csv_field(input), expected) << input;
}

// What a spreadsheet shows for a free-text field: line breaks as spaces, a formula start guarded.
std::string shown(const std::string& text) {
    // Builds the text the reader should return: each CR or LF becomes a space. When the first
    // non-blank character is +, -, = or @, an apostrophe is put before the whole text, blanks
    // included.
    std::string out = text;
    for (char& c : out) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    std::string_view rest = trim_start(out);
    if (!rest.empty() && std::string_view("+-=@").find(rest.front()) != std::string_view::npos)
        out = "'" + out;
    return out;
}

// Python's csv module reads every export back into rows of 15 fields holding the meant texts.
TEST(DatevCsv, PythonCsvReaderReadsEveryExport) {
    // Needs /usr/bin/python3 with its csv module before any file is written.
    BRENMOORWICK_REQUIRE_TOOL("/usr/bin/python3 -c 'import csv'",
                              "/usr/bin/python3 with the csv module");
    std::vector<Invoice> invoices = {preset_b2b_de(), preset_b2g_xrechnung(),
                                     preset_reverse_charge(), preset_kleinunternehmer(),
                                     preset_credit_note()};
    // Names chosen to trip a naive CSV writer: separators, quotes, line breaks and each formula
    // start. Each is used as both seller name and invoice number.
    for (const char* name :
         {"A;B \"C\"\r\nD", "=HYPERLINK(\"x\")", "+1", "-1", "@SUM", " -12", "\"", "'x"}) {
        Invoice invoice = small_invoice();
        invoice.seller.name = name;
        invoice.invoice_number = name;
        invoices.push_back(invoice);
    }
    std::string corpus = BRENMOORWICK_CORPUS_DIR;
    // Corpus samples are added only when the corpus folder is found, and files that fail to parse
    // are left out.
    if (BRENMOORWICK_CORPUS_FOUND()) {
        for (const char* folder : {"/samples/cii", "/samples/ubl", "/samples/pdf"}) {
            for (const auto& entry : std::filesystem::directory_iterator(corpus + folder)) {
                Result<ParsedInput> parsed = parse_any(testing::read_file(entry.path().string()));
                if (parsed) invoices.push_back(parsed.value().invoice);
            }
        }
    }
    // Files are named by index, so the script can sort them numerically and each row maps back to
    // its invoice.
    const testing::TempFolder folder("brenmoorwick-datev");
    const std::filesystem::path& dir = folder.path();
    for (std::size_t i = 0; i < invoices.size(); ++i) {
        testing::write_file((dir / (std::to_string(i) + ".csv")).string(),
                            export_datev_csv(invoices[i]));
    }
    // One line per row: the file number, then the fields, separated by unit separators.
    std::string script =
        "import csv,sys,os\n"
        "sys.stdout.reconfigure(encoding='utf-8')\n"
        "d=sys.argv[1]\n"
        "for n in sorted(os.listdir(d), key=lambda s:int(s.split('.')[0])):\n"
        "  with open(os.path.join(d,n), newline='', encoding='utf-8') as f:\n"
        "    for r in csv.reader(f, delimiter=';'):\n"
        "      "
        "sys.stdout.write(n.split('.')[0]+'\\x1f'+'\\x1f'.join(r).replace('\\n','\\\\n')+'\\x1e')"
        "\n";
    // The script arrives on standard input and the shell expands it through cat, so it needs no
    // quoting on the command line.
    int status = -1;
    std::string output =
        testing::run_command("/usr/bin/python3 -c \"$(cat)\" " + dir.string(), script, &status);
    ASSERT_EQ(status, 0);
    // Each record ends with 0x1E, so the piece after the last one is empty and is dropped. Fields
    // are split on 0x1F, and the first field is the file index.
    std::vector<std::string> records = split(output, "\x1e");
    records.pop_back();
    std::vector<std::vector<std::vector<std::string>>> by_file(invoices.size());
    for (const std::string& record : records) {
        std::vector<std::string> fields = split(record, "\x1f");
        std::size_t file = std::stoul(fields.front());
        fields.erase(fields.begin());
        by_file[file].push_back(fields);
    }
    for (std::size_t i = 0; i < invoices.size(); ++i) {
        const Invoice& invoice = invoices[i];
        const auto& rows = by_file[i];
        // One header row plus one row per breakdown, or one summary row when there are none.
        std::size_t expected_rows = 1 + std::max<std::size_t>(1, invoice.tax_breakdowns.size());
        ASSERT_EQ(rows.size(), expected_rows) << "export " << i;
        for (std::size_t r = 1; r < rows.size(); ++r) {
            ASSERT_EQ(rows[r].size(), 15u) << "export " << i << " row " << r;
            // Columns 2, 4 and 11 hold currency, invoice number and seller name; once the reader
            // removes the quoting, they must equal the shown text.
            EXPECT_EQ(rows[r][2], shown(invoice.currency)) << "export " << i;
            EXPECT_EQ(rows[r][4], shown(invoice.invoice_number)) << "export " << i;
            EXPECT_EQ(rows[r][11], shown(invoice.seller.name)) << "export " << i;
        }
        // The header row must also parse into 15 fields.
        EXPECT_EQ(rows[0].size(), 15u);
    }
}

}  // namespace
}  // namespace brenmoorwick
