/*
 * Checks the conversions between Profile values, their names and their customization identifiers,
 * and how an Invoice's type code chooses between credit note and invoice and sets the title in
 * English and German. The last test fixes the field values of default_invoice().
 */
#include <gtest/gtest.h>

#include "brenmoorwick/model.hpp"

namespace brenmoorwick {
namespace {

TEST(Profile, NamesAndIdentifiersMapBackToTheirProfile) {
    // Every integer from 0 through PeppolBis3 is cast to a Profile, so each value in that range
    // must map back to itself both from its name and from its customization identifier.
    for (int i = 0; i <= static_cast<int>(Profile::PeppolBis3); ++i) {
        auto profile = static_cast<Profile>(i);
        EXPECT_EQ(profile_from_text(profile_name(profile)), profile) << profile_name(profile);
        EXPECT_EQ(profile_from_text(profile_customization_id(profile)), profile)
            << profile_customization_id(profile);
    }
    // The enumerators must be ordered Minimum, then En16931, then XRechnung.
    EXPECT_LT(Profile::Minimum, Profile::En16931);
    EXPECT_LT(Profile::En16931, Profile::XRechnung);
}

// Empty or unrecognised text falls back to En16931. Case, underscores and spacing variants are
// tolerated, and Unicode spaces at either end (no-break space C2 A0, ideographic space E3 80 80)
// are trimmed, as in the MINIMUM row.
TEST(Profile, FromTextTakesTheFirstMatchingWord) {
    struct Case {
        const char* text;
        Profile expected;
    };
    const Case cases[] = {
        {"  Basic WL \t", Profile::BasicWl},
        {"BASIC WL extra", Profile::Basic},
        {"basic_wl", Profile::BasicWl},
        {"urn:factur-x.eu:1p0:basicwl", Profile::BasicWl},
        {"", Profile::En16931},
        {"something else", Profile::En16931},
        {"Peppol XRechnung", Profile::XRechnung},
        {"peppol extended", Profile::PeppolBis3},
        {"\xC2\xA0MINIMUM\xE3\x80\x80", Profile::Minimum},
        {"EXTENDED minimum", Profile::Extended},
    };
    for (const Case& c : cases) EXPECT_EQ(profile_from_text(c.text), c.expected) << c.text;
}

// Whitespace around the code is trimmed, but the rest must match exactly: " 381 " is a credit note
// while "0381" and "381a" are not. Codes 381, 396, 81 and 532 are credit notes, some other codes
// have their own titles, and any other code is titled as a plain invoice.
TEST(Invoice, CreditNoteCodesAndTitles) {
    struct Case {
        const char* type_code;
        bool credit_note;
        const char* english;
        const char* german;
    };
    const Case cases[] = {
        {" 381 ", true, "CREDIT NOTE", "RECHNUNGSKORREKTUR"},
        {"396", true, "CREDIT NOTE", "RECHNUNGSKORREKTUR"},
        {"81", true, "CREDIT NOTE", "RECHNUNGSKORREKTUR"},
        {"532", true, "CREDIT NOTE", "RECHNUNGSKORREKTUR"},
        {"0381", false, "INVOICE", "RECHNUNG"},
        {"381a", false, "INVOICE", "RECHNUNG"},
        {"380", false, "INVOICE", "RECHNUNG"},
        {"389", false, "SELF-BILLED INVOICE", "GUTSCHRIFT (SELF-BILLED)"},
        {"384", false, "CORRECTED INVOICE", "KORRIGIERTE RECHNUNG"},
        {"326", false, "PARTIAL INVOICE", "TEILRECHNUNG"},
        {"\t386\n", false, "PREPAYMENT INVOICE", "ANZAHLUNGSRECHNUNG"},
        {"876", false, "CONSTRUCTION INVOICE", "BAURECHNUNG"},
        {"877", false, "CONSTRUCTION INVOICE", "BAURECHNUNG"},
    };
    for (const Case& c : cases) {
        Invoice invoice = default_invoice();
        invoice.type_code = c.type_code;
        EXPECT_EQ(is_credit_note(invoice), c.credit_note) << c.type_code;
        EXPECT_EQ(document_title(invoice, Language::En), c.english) << c.type_code;
        EXPECT_EQ(document_title(invoice, Language::De), c.german) << c.type_code;
    }
}

TEST(Invoice, DefaultIsAnEmptyXRechnungInvoice) {
    Invoice invoice = default_invoice();
    EXPECT_EQ(invoice.profile, Profile::XRechnung);
    EXPECT_EQ(invoice.customization_id, profile_customization_id(Profile::XRechnung));
    EXPECT_EQ(invoice.business_process, "urn:fdc:peppol.eu:2017:poacc:billing:01:1.0");
    EXPECT_EQ(invoice.type_code, "380");
    EXPECT_EQ(invoice.currency, "EUR");
    EXPECT_TRUE(invoice.lines.empty());
    // The default invoice's totals must equal a value-initialised Totals.
    EXPECT_EQ(invoice.totals, Totals{});
    EXPECT_FALSE(invoice.seller.contact);
}

}  // namespace
}  // namespace brenmoorwick
