/*
 * Checks that epc_payload turns an invoice into the text of a SEPA credit transfer QR payload, or
 * gives none when the invoice cannot be paid that way. The main test is a table: each case builds
 * an invoice from a preset, mostly through b2b or b2b_means with one change, and compares
 * epc_payload's optional result with an expected payload built by payload(), or with std::nullopt.
 * The cases pin down which payment means is chosen, how currency and amount are judged, how texts
 * are trimmed, cleaned of line breaks and cut to a 331-byte total, and when no payload is given. A
 * second test checks that epc_qr draws the same symbol as qr_encode of that payload, and a third
 * checks language_from_text.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "brenmoorwick/decimal.hpp"
#include "brenmoorwick/model.hpp"
#include "brenmoorwick/qr.hpp"

namespace brenmoorwick {
namespace {

// The account the presets pay into, as the expected preset payloads show; OTHER_IBAN is a second
// account for cases where a later payment means must be picked.
constexpr const char* IBAN = "DE21012345670001042026";
constexpr const char* OTHER_IBAN = "DE89370400440532013000";
// The name line every preset payload carries; it takes 26 bytes in UTF-8, since its one umlaut
// needs two.
constexpr const char* SELLER = "Alpenglühen Software GmbH";

// Builds an expected payload: the fixed first four lines, then BIC, name and IBAN lines, the
// amount after "EUR", two empty lines, and the remittance text as the last line with no newline
// after it.
std::string payload(std::string_view bic, std::string_view name, std::string_view iban,
                    std::string_view amount, std::string_view remittance) {
    return "BCD\n002\n1\nSCT\n" + std::string(bic) + "\n" + std::string(name) + "\n" +
           std::string(iban) + "\nEUR" + std::string(amount) + "\n\n\n" + std::string(remittance);
}

std::string repeat(std::string_view piece, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += piece;
    return out;
}

// Expects the text to parse; the cases only pass literal decimals.
Decimal amount(std::string_view text) {
    return parse_decimal(text).value();
}

// Sets only the type code and IBAN, so cases built with it expect an empty BIC line.
PaymentMeans means_with_iban(OptText iban) {
    PaymentMeans means;
    means.type_code = "58";
    means.iban = std::move(iban);
    return means;
}

// An expected value of std::nullopt means epc_payload must give no payload for that invoice.
struct EpcCase {
    const char* what;
    std::function<Invoice()> invoice;
    std::optional<std::string> expected;
};

// The b2b_de example with one change.
Invoice b2b(const std::function<void(Invoice&)>& change) {
    Invoice invoice = preset_b2b_de();
    change(invoice);
    return invoice;
}

// Applies the change to the preset's first payment means, the one its payload is built from.
Invoice b2b_means(const std::function<void(PaymentMeans&)>& change) {
    return b2b([&](Invoice& i) { change(i.payment_means.front()); });
}

// The amount cases show two different rules: the value must be above zero before rounding, so
// 0.004 still gives a payload written 0.00, while the upper bound 999999999.99 is checked after
// rounding to cents, so 999999999.994 is written 999999999.99 but 999999999.995, which rounds to
// 1000000000.00, gives none. The currency must be exactly three bytes matching EUR in any letter
// case; any blank or another code gives none.
TEST(EpcPayload, TableOfInvoicesAndTheirPayloads) {
    // The expected payload of the unchanged b2b preset, reused by every case whose change must not
    // alter the output.
    const std::string b2b_payload = payload("ALPGDEM1XXX", SELLER, IBAN, "4249.40", "RE-2026-1042");
    const EpcCase cases[] = {
        {"b2b_de", preset_b2b_de, b2b_payload},
        {"b2g_xrechnung", preset_b2g_xrechnung,
         payload("ALPGDEM1XXX", SELLER, IBAN, "4249.40", "XR-2026-0088")},
        {"reverse_charge", preset_reverse_charge,
         payload("ALPGDEM1XXX", SELLER, IBAN, "1190.00", "EU-RC-2026-301")},
        {"kleinunternehmer", preset_kleinunternehmer,
         payload("ALPGDEM1XXX", SELLER, IBAN, "480.00", "KU-2026-019")},
        {"credit_note", preset_credit_note, std::nullopt},
        {"credit note with an IBAN",
         [] {
             Invoice i = preset_credit_note();
             // Even with a payable IBAN a credit note gives no payload.
             i.payment_means = {means_with_iban(IBAN)};
             return i;
         },
         std::nullopt},

        // Currency: exactly three bytes, EUR in any case.
        {"currency eur", [] { return b2b([](Invoice& i) { i.currency = "eur"; }); }, b2b_payload},
        {"currency Eur", [] { return b2b([](Invoice& i) { i.currency = "Eur"; }); }, b2b_payload},
        {"currency EUR and a blank", [] { return b2b([](Invoice& i) { i.currency = "EUR "; }); },
         std::nullopt},
        {"currency with a leading blank",
         [] { return b2b([](Invoice& i) { i.currency = " EUR"; }); }, std::nullopt},
        {"currency USD", [] { return b2b([](Invoice& i) { i.currency = "USD"; }); }, std::nullopt},

        // Amount: any positive value, printed with two places.
        {"amount 0",
         [] { return b2b([](Invoice& i) { i.totals.payable_amount = Decimal::zero(); }); },
         std::nullopt},
        {"amount below 0",
         [] { return b2b([](Invoice& i) { i.totals.payable_amount = amount("-5"); }); },
         std::nullopt},
        {"amount 0.004",
         [] { return b2b([](Invoice& i) { i.totals.payable_amount = amount("0.004"); }); },
         payload("ALPGDEM1XXX", SELLER, IBAN, "0.00", "RE-2026-1042")},
        {"amount 1234567.5",
         [] { return b2b([](Invoice& i) { i.totals.payable_amount = amount("1234567.5"); }); },
         payload("ALPGDEM1XXX", SELLER, IBAN, "1234567.50", "RE-2026-1042")},
        // At most 999999999.99 as written: the amount is judged after rounding to cents.
        {"amount 999999999.99",
         [] { return b2b([](Invoice& i) { i.totals.payable_amount = amount("999999999.99"); }); },
         payload("ALPGDEM1XXX", SELLER, IBAN, "999999999.99", "RE-2026-1042")},
        {"amount 999999999.994",
         [] { return b2b([](Invoice& i) { i.totals.payable_amount = amount("999999999.994"); }); },
         payload("ALPGDEM1XXX", SELLER, IBAN, "999999999.99", "RE-2026-1042")},
        {"amount 999999999.995, written 1000000000.00",
         [] { return b2b([](Invoice& i) { i.totals.payable_amount = amount("999999999.995"); }); },
         std::nullopt},
        {"amount 1000000000.00",
         [] { return b2b([](Invoice& i) { i.totals.payable_amount = amount("1000000000.00"); }); },
         std::nullopt},

        // The payment means: the first with a non-blank IBAN, and only that one.
        {"no IBAN, blank IBAN, valid IBAN",
         [] {
             return b2b([](Invoice& i) {
                 // The first two means are passed over, one with no IBAN and one with only white
                 // space, and the third is used; its BIC line is empty because means_with_iban
                 // sets none.
                 i.payment_means = {means_with_iban(std::nullopt), means_with_iban(" \t "),
                                    means_with_iban(IBAN)};
             });
         },
         payload("", SELLER, IBAN, "4249.40", "RE-2026-1042")},
        {"a first IBAN of 14 characters, a valid second one",
         [] {
             return b2b([](Invoice& i) {
                 // With its blank and hyphens removed this IBAN has 14 characters and is rejected;
                 // the valid second means is not tried, so the invoice gives no payload.
                 i.payment_means = {means_with_iban("DE21 0123-4567 00"), means_with_iban(IBAN)};
             });
         },
         std::nullopt},
        // ISO 13616 allows at most 34 characters.
        {"an IBAN of 34 characters",
         [] {
             // Blanks removed, this is 34 characters and is written in upper case.
             return b2b_means(
                 [](PaymentMeans& m) { m.iban = "de21 0123 4567 0001 0420 2600 0000 0000 00"; });
         },
         payload("ALPGDEM1XXX", SELLER, "DE21012345670001042026000000000000", "4249.40",
                 "RE-2026-1042")},
        {"an IBAN of 35 characters, a valid second one",
         [] {
             return b2b([](Invoice& i) {
                 // 35 characters: too long, and again the second means is not used as a fallback.
                 i.payment_means = {means_with_iban("DE21012345670001042026000000000000X"),
                                    means_with_iban(IBAN)};
             });
         },
         std::nullopt},
        {"no payment means", [] { return b2b([](Invoice& i) { i.payment_means.clear(); }); },
         std::nullopt},

        // A direct debit names the buyer's own account: never a transfer to it.
        {"SEPA direct debit with a payee IBAN, then a transfer with an IBAN",
         [] {
             return b2b([](Invoice& i) {
                 PaymentMeans debit = means_with_iban(IBAN);
                 // Type code 59 marks the first means as a direct debit, so it is skipped and the
                 // transfer goes to OTHER_IBAN, with an empty BIC line.
                 debit.type_code = "59";
                 i.payment_means = {debit, means_with_iban(OTHER_IBAN)};
             });
         },
         payload("", SELLER, OTHER_IBAN, "4249.40", "RE-2026-1042")},
        {"direct debit only, its code written with blanks",
         [] { return b2b_means([](PaymentMeans& m) { m.type_code = " 49 "; }); }, std::nullopt},
        {"SEPA direct debit only",
         [] { return b2b_means([](PaymentMeans& m) { m.type_code = "59"; }); }, std::nullopt},
        {"a code that only begins with 59 is no direct debit",
         [] { return b2b_means([](PaymentMeans& m) { m.type_code = "591"; }); }, b2b_payload},
        {"IBAN in lower case with blanks and hyphens, BIC in lower case with blanks",
         [] {
             return b2b_means([](PaymentMeans& m) {
                 // Hyphens and blanks are removed and letters upper-cased, giving exactly IBAN.
                 m.iban = "de21 0123-4567 0001 0420 26";
                 // The BIC is trimmed and upper-cased to ABCDEFGH.
                 m.bic = "  abcdefgh ";
             });
         },
         payload("ABCDEFGH", SELLER, IBAN, "4249.40", "RE-2026-1042")},
        {"no BIC", [] { return b2b_means([](PaymentMeans& m) { m.bic.reset(); }); },
         payload("", SELLER, IBAN, "4249.40", "RE-2026-1042")},

        // Name and remittance text: blank means absent; trimmed; cut by characters.
        {"blank account name falls back to the seller",
         [] {
             return b2b([](Invoice& i) {
                 i.payment_means.front().account_name = "   ";
                 // With a blank account name the seller's name is used, trimmed.
                 i.seller.name = "  Seller Name  ";
             });
         },
         payload("ALPGDEM1XXX", "Seller Name", IBAN, "4249.40", "RE-2026-1042")},
        {"blank payment id falls back to the invoice number",
         [] { return b2b_means([](PaymentMeans& m) { m.payment_id = " "; }); }, b2b_payload},
        {"no payment id", [] { return b2b_means([](PaymentMeans& m) { m.payment_id.reset(); }); },
         b2b_payload},
        {"account name trimmed",
         [] { return b2b_means([](PaymentMeans& m) { m.account_name = "\u3000 ACME \t"; }); },
         payload("ALPGDEM1XXX", "ACME", IBAN, "4249.40", "RE-2026-1042")},
        {"name of 71 letters",
         [] { return b2b_means([](PaymentMeans& m) { m.account_name = repeat("n", 71); }); },
         payload("ALPGDEM1XXX", repeat("n", 70), IBAN, "4249.40", "RE-2026-1042")},
        {"name of 71 umlauts keeps 70 characters, 140 bytes",
         [] { return b2b_means([](PaymentMeans& m) { m.account_name = repeat("ü", 71); }); },
         payload("ALPGDEM1XXX", repeat("ü", 70), IBAN, "4249.40", "RE-2026-1042")},
        {"remittance text of 141 characters",
         [] { return b2b_means([](PaymentMeans& m) { m.payment_id = repeat("x", 141); }); },
         payload("ALPGDEM1XXX", SELLER, IBAN, "4249.40", repeat("x", 140))},
        // The whole payload stays within 331 bytes: the remittance text gives way first, then the
        // name, at character boundaries. (141 euro signs used to give 140 of them, 420 bytes.)
        {"141 euro signs are now cut to the byte cap: 80 of them, 331 bytes in all",
         [] { return b2b_means([](PaymentMeans& m) { m.payment_id = repeat("€", 141); }); },
         payload("ALPGDEM1XXX", SELLER, IBAN, "4249.40", repeat("€", 80))},
        {"140 umlauts as the payment reference: 121 of them, 331 bytes",
         [] { return b2b_means([](PaymentMeans& m) { m.payment_id = repeat("ü", 140); }); },
         payload("ALPGDEM1XXX", SELLER, IBAN, "4249.40", repeat("ü", 121))},
        {"70 Greek letters as the name and 140 as the reference: the reference gives way",
         [] {
             // Outside the two texts the b2b payload takes 89 bytes (14 for the fixed lines, 12
             // BIC, 23 IBAN, 11 amount, 2 empty lines, plus the 27-byte name line), leaving 242 of
             // 331 for the reference: 80 euro signs (240 bytes) or 121 umlauts (242). Here the
             // name line is 141 bytes, so 128 remain: 64 two-byte letters.
             return b2b_means([](PaymentMeans& m) {
                 m.account_name = repeat("Ω", 70);
                 m.payment_id = repeat("λ", 140);
             });
         },
         payload("ALPGDEM1XXX", repeat("Ω", 70), IBAN, "4249.40", repeat("λ", 64))},
        {"four-byte texts: the reference keeps one character, then the name gives way",
         [] {
             return b2b_means([](PaymentMeans& m) {
                 // The name line of 281 bytes leaves the reference no room, so the reference keeps
                 // one four-byte character and the name is cut to 331 - 63 - 4 = 264 bytes, 66
                 // characters.
                 m.account_name = repeat("😀", 70);
                 m.payment_id = repeat("😀", 140);
             });
         },
         payload("ALPGDEM1XXX", repeat("😀", 66), IBAN, "4249.40", "😀")},
        {"a cut never splits a character: 3 bytes short of the cap stay free",
         [] {
             return b2b_means([](PaymentMeans& m) {
                 // With ACME, 264 bytes remain; "a" plus 65 four-byte characters take 261, and a
                 // 66th would need 265, so 3 bytes stay unused.
                 m.account_name = "ACME";
                 m.payment_id = "a" + repeat("😀", 139);
             });
         },
         payload("ALPGDEM1XXX", "ACME", IBAN, "4249.40", "a" + repeat("😀", 65))},
        {"a BIC too long for even one character of each text gives none",
         [] { return b2b_means([](PaymentMeans& m) { m.bic = repeat("B", 300); }); }, std::nullopt},

        // Line breaks and other control characters in invoice texts cannot add lines.
        {"line feed in the seller name moves nothing",
         [] {
             return b2b([](Invoice& i) {
                 // Without an account name the seller's name is used, and its line feeds become
                 // blanks, so the text after them stays inside the name line.
                 i.payment_means.front().account_name.reset();
                 i.seller.name = "ACME\nDE89370400440532013000\nEUR1.00";
             });
         },
         payload("ALPGDEM1XXX", "ACME DE89370400440532013000 EUR1.00", IBAN, "4249.40",
                 "RE-2026-1042")},
        {"CR LF, U+2028 and U+2029 in the remittance text",
         [] {
             // CR and LF become two blanks; U+2028 and U+2029 one blank each.
             return b2b_means([](PaymentMeans& m) { m.payment_id = "RE-1\r\nX\u2028Y\u2029Z"; });
         },
         payload("ALPGDEM1XXX", SELLER, IBAN, "4249.40", "RE-1  X Y Z")},
        {"controls of C0 and C1 and DEL in the BIC",
         [] {
             return b2b_means([](PaymentMeans& m) {
                 // The leading line feed and trailing tab are trimmed; byte 0x01, DEL and NEL each
                 // become a blank, and letters are upper-cased, giving "AB C  D".
                 m.bic =
                     "\nab\x01"
                     "c\x7f\u0085d\t";
             });
         },
         payload("AB C  D", SELLER, IBAN, "4249.40", "RE-2026-1042")},
        {"vertical tab, NEL and U+2028 in the IBAN",
         [] {
             // Unlike in texts, these line breaks vanish from the IBAN rather than turning into
             // blanks.
             return b2b_means(
                 [](PaymentMeans& m) { m.iban = "DE89\v3704\u00850044\u20280532\u2029013000"; });
         },
         payload("ALPGDEM1XXX", SELLER, "DE89370400440532013000", "4249.40", "RE-2026-1042")},
        {"stray bytes that join into a NEL once the white space between them goes",
         [] {
             return b2b_means([](PaymentMeans& m) {
                 // The expected IBAN shows one blank where these three bytes stand: removing the
                 // tab does not let the two bytes around it be taken as a NEL and dropped like the
                 // one in the case above.
                 m.iban =
                     "DE89\xC2\t\x85"
                     "370400440532013000";
             });
         },
         payload("ALPGDEM1XXX", SELLER, "DE89 370400440532013000", "4249.40", "RE-2026-1042")},
        {"an account name of line breaks only is blank",
         [] { return b2b_means([](PaymentMeans& m) { m.account_name = "\n\r\u2028"; }); },
         b2b_payload},
        {"a payment id of control characters falls back to the invoice number",
         [] {
             return b2b([](Invoice& i) {
                 // The explicit length keeps the leading NUL; a text of only NUL and ESC counts as
                 // blank, so the invoice number is used, with its line feeds trimmed.
                 i.payment_means.front().payment_id = std::string("\0\x1b", 2);
                 i.invoice_number = "\nRE-7\n";
             });
         },
         payload("ALPGDEM1XXX", SELLER, IBAN, "4249.40", "RE-7")},
    };
    for (const EpcCase& c : cases) {
        // Comparing the optionals means a std::nullopt expectation also fails if a payload is
        // given.
        EXPECT_EQ(epc_payload(c.invoice()), c.expected) << c.what;
    }
}

TEST(EpcQr, EncodesThePayloadAndGivesNoneWhenItDoesNotFit) {
    const Invoice invoice = preset_b2b_de();
    // epc_qr must draw exactly what qr_encode draws from the payload text.
    const QrCode code = epc_qr(invoice).value();
    const QrCode direct = qr_encode(epc_payload(invoice).value()).value();
    EXPECT_EQ(code.size, direct.size);
    EXPECT_EQ(code.modules, direct.modules);

    // No payload, so no symbol either.
    EXPECT_FALSE(epc_qr(preset_credit_note()));
    // 70 + 140 four-byte characters no longer give a payload the largest symbol cannot hold:
    // the texts are cut to the guideline's 331 bytes, which it holds.
    static_assert(QR_MAX_BYTES >= 331);
    const Invoice long_texts = b2b_means([](PaymentMeans& m) {
        m.account_name = repeat("😀", 70);
        m.payment_id = repeat("😀", 140);
    });
    ASSERT_TRUE(epc_payload(long_texts));
    // The guideline's 331-byte cap keeps even the longest texts within QR_MAX_BYTES, so epc_qr
    // succeeds.
    EXPECT_LE(epc_payload(long_texts)->size(), 331u);
    EXPECT_TRUE(epc_qr(long_texts));
    // One byte more than QR_MAX_BYTES cannot be encoded.
    EXPECT_FALSE(qr_encode(repeat("x", QR_MAX_BYTES + 1)));
}

TEST(LanguageFromText, DeInAnyAsciiCaseAfterTrimmingIsGerman) {
    // Trimming takes in non-breaking spaces and line feeds as well as blanks.
    for (const char* german : {"de", "DE", "De", "dE", "  de ", "\u00a0de\n"}) {
        EXPECT_EQ(language_from_text(german), Language::De) << german;
    }
    // Anything but "de" after trimming, including empty text, region forms and inner blanks, gives
    // English.
    for (const char* english : {"", " ", "en", "deu", "de-DE", "german", "d e", "fr", "d"}) {
        EXPECT_EQ(language_from_text(english), Language::En) << english;
    }
}

}  // namespace
}  // namespace brenmoorwick
