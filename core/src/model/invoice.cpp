/*
 * Maps Profile values to display names and customization identifiers, turns loose text into a
 * profile or a language, and derives facts from an invoice's type code: whether it is a credit
 * note, and its title in English or German. default_invoice seeds new invoices as XRechnung in EUR
 * with type code 380. payment_terms_as_written adds a newline after terms whose last line ends in
 * a #...# group.
 */
#include <array>

#include "brenmoorwick/model.hpp"
#include "brenmoorwick/text.hpp"

namespace brenmoorwick {

namespace {

struct ProfileText {
    std::string_view name;
    std::string_view customization_id;
};

// Indexed by the Profile value cast to an index, so the row order must match the enum's order.
constexpr std::array<ProfileText, 7> PROFILES{{
    {"MINIMUM", "urn:factur-x.eu:1p0:minimum"},
    {"BASICWL", "urn:factur-x.eu:1p0:basicwl"},
    {"BASIC", "urn:cen.eu:en16931:2017#compliant#urn:factur-x.eu:1p0:basic"},
    {"EN16931", "urn:cen.eu:en16931:2017"},
    {"EXTENDED", "urn:cen.eu:en16931:2017#conformant#urn:factur-x.eu:1p0:extended"},
    {"XRECHNUNG", "urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0"},
    {"PEPPOL_BIS_3", "urn:cen.eu:en16931:2017#compliant#urn:fdc:peppol.eu:2017:poacc:billing:3.0"},
}};

// document_title checks these before TITLES, so a code in both would be titled as a credit note.
constexpr std::array<std::string_view, 7> CREDIT_NOTE_CODES{"381", "396", "81", "83",
                                                            "261", "262", "532"};

struct Title {
    std::string_view type_code;
    std::string_view english;
    std::string_view german;
};

// Any code found in neither table is titled INVOICE or RECHNUNG.
constexpr std::array<Title, 7> TITLES{{
    {"389", "SELF-BILLED INVOICE", "GUTSCHRIFT (SELF-BILLED)"},
    {"384", "CORRECTED INVOICE", "KORRIGIERTE RECHNUNG"},
    {"326", "PARTIAL INVOICE", "TEILRECHNUNG"},
    {"386", "PREPAYMENT INVOICE", "ANZAHLUNGSRECHNUNG"},
    {"875", "CONSTRUCTION INVOICE", "BAURECHNUNG"},
    {"876", "CONSTRUCTION INVOICE", "BAURECHNUNG"},
    {"877", "CONSTRUCTION INVOICE", "BAURECHNUNG"},
}};

bool is_credit_note_code(std::string_view code) {
    for (std::string_view credit : CREDIT_NOTE_CODES) {
        if (code == credit) return true;
    }
    return false;
}

}  // namespace

std::string_view profile_name(Profile profile) {
    return PROFILES[static_cast<std::size_t>(profile)].name;
}

std::string_view profile_customization_id(Profile profile) {
    return PROFILES[static_cast<std::size_t>(profile)].customization_id;
}

Profile profile_from_text(std::string_view text) {
    // Order matters because the words overlap: "basicwl" is tested before "basic". For example,
    // "Factur-X BASIC WL" folds to "factur-x basic wl", which neither contains "basicwl" nor
    // equals "basic wl", so it yields Basic. Each identifier in PROFILES maps back to its own
    // profile, and unmatched text gives En16931.
    std::string folded = ascii_lower(trim(text));
    auto contains = [&](std::string_view word) { return folded.find(word) != std::string::npos; };
    if (contains("xrechnung")) return Profile::XRechnung;
    if (contains("peppol")) return Profile::PeppolBis3;
    if (contains("extended")) return Profile::Extended;
    if (contains("basicwl") || folded == "basic wl" || folded == "basic_wl")
        return Profile::BasicWl;
    if (contains("basic")) return Profile::Basic;
    if (contains("minimum")) return Profile::Minimum;
    return Profile::En16931;
}

Invoice default_invoice() {
    Invoice invoice;
    invoice.profile = Profile::XRechnung;
    invoice.customization_id = std::string(profile_customization_id(Profile::XRechnung));
    invoice.business_process = "urn:fdc:peppol.eu:2017:poacc:billing:01:1.0";
    // 380 is in neither code table, so the default title is INVOICE.
    invoice.type_code = "380";
    invoice.currency = "EUR";
    return invoice;
}

bool is_credit_note(const Invoice& invoice) {
    return is_credit_note_code(trim(invoice.type_code));
}

bool carries_no_vat_rate(std::string_view category) {
    // Only the single letter O, in either case, matches; "OO" or " O" does not.
    return category.size() == 1 && (category[0] == 'O' || category[0] == 'o');
}

OptText payment_terms_as_written(const OptText& terms) {
    // Absent or empty terms, or terms that already end in a newline, are returned unchanged.
    if (!terms || terms->empty() || terms->back() == '\n') return terms;
    std::string_view last_line(*terms);
    if (const std::size_t last_break = last_line.rfind('\n'); last_break != last_line.npos) {
        last_line.remove_prefix(last_break + 1);
    }
    // Trailing spaces and tabs are ignored, so end indexes the last visible character of the last
    // line.
    const std::size_t end = last_line.find_last_not_of(" \t");
    // A group needs at least '#', one character and '#', so an end below 2 cannot close one; "##"
    // is rejected here.
    if (end == last_line.npos || end < 2 || last_line[end] != '#') return terms;
    // The group's opening '#' with at least one character before the closing one.
    if (last_line.rfind('#', end - 2) == last_line.npos) return terms;
    // For "ab #X#", end is 5 and rfind from 3 finds the opening '#', so a newline is appended.
    return *terms + '\n';
}

std::string_view document_title(const Invoice& invoice, Language language) {
    std::string_view code = trim(invoice.type_code);
    bool german = language == Language::De;
    if (is_credit_note_code(code)) return german ? "RECHNUNGSKORREKTUR" : "CREDIT NOTE";
    for (const Title& title : TITLES) {
        if (code == title.type_code) return german ? title.german : title.english;
    }
    return german ? "RECHNUNG" : "INVOICE";
}

Language language_from_text(std::string_view text) {
    // Only "de", in any case and with surrounding blanks trimmed, selects German; any other text
    // gives English.
    return ascii_equal_ignoring_case(trim(text), "de") ? Language::De : Language::En;
}

}  // namespace brenmoorwick
