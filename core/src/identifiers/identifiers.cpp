#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "brenmoorwick/identifiers.hpp"
#include "brenmoorwick/text.hpp"

namespace brenmoorwick {
namespace {

// Vertical tab is deliberately absent: an IBAN or VAT identifier carrying one is rejected
// rather than silently repaired.
constexpr bool is_ascii_white_space(char c) {
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

template <typename Pred>
bool all_of(std::string_view text, Pred pred) {
    for (char c : text) {
        if (!pred(c)) return false;
    }
    return true;
}

bool all_digits(std::string_view text) {
    return all_of(text, is_ascii_digit);
}
bool all_alnum(std::string_view text) {
    return all_of(text, is_ascii_alnum);
}

// Reading the text as one long decimal number (letters as two digits, A = 10 .. Z = 35) would
// overflow any integer type; reducing after every character keeps the remainder below 97.
// Callers have already restricted the text to digits and upper-case letters.
std::uint32_t mod97(std::string_view text, std::uint32_t v = 0) {
    for (char c : text) {
        if (is_ascii_digit(c)) {
            v = (v * 10 + static_cast<std::uint32_t>(c - '0')) % 97;
        } else {
            v = (v * 100 + static_cast<std::uint32_t>(c - 'A' + 10)) % 97;
        }
    }
    return v;
}

struct CountryLength {
    std::string_view prefix;
    std::size_t length;
};

// Only these countries have their length enforced; every other prefix may use 15 to 34.
constexpr std::array<CountryLength, 12> IBAN_LENGTHS{{
    {"DE", 22},
    {"AT", 20},
    {"CH", 21},
    {"FR", 27},
    {"NL", 18},
    {"BE", 16},
    {"ES", 24},
    {"IT", 27},
    {"LU", 20},
    {"PL", 28},
    {"GB", 22},
    {"IE", 22},
}};

// Splits at '-' into at most three parts; returns the number of parts, or 4 for "too many",
// so that a text made of dashes costs no allocation.
std::size_t split_dashes(std::string_view text, std::array<std::string_view, 3>& parts) {
    std::size_t count = 0;
    std::size_t start = 0;
    while (true) {
        std::size_t dash = text.find('-', start);
        if (count == parts.size()) return parts.size() + 1;
        parts[count++] = text.substr(start, dash == std::string_view::npos ? dash : dash - start);
        if (dash == std::string_view::npos) return count;
        start = dash + 1;
    }
}

}  // namespace

std::string normalize_iban(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (char c : text) {
        if (!is_ascii_white_space(c) && c != '-') kept.push_back(c);
    }
    return ascii_upper(kept);
}

std::string normalize_vat_id(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (char c : text) {
        if (!is_ascii_white_space(c)) kept.push_back(c);
    }
    return ascii_upper(kept);
}

std::string digits_only(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (is_ascii_digit(c)) out.push_back(c);
    }
    return out;
}

bool looks_like_iban(std::string_view text) {
    const std::string compact = normalize_iban(text);
    if (compact.size() < 15 || compact.size() > 34) return false;
    if (!is_ascii_alpha(compact[0]) || !is_ascii_alpha(compact[1])) return false;
    if (!is_ascii_digit(compact[2]) || !is_ascii_digit(compact[3])) return false;
    return all_alnum(std::string_view(compact).substr(4));
}

bool validate_iban(std::string_view text) {
    if (!looks_like_iban(text)) return false;
    const std::string s = normalize_iban(text);
    const std::string_view sv = s;
    for (const CountryLength& entry : IBAN_LENGTHS) {
        if (sv.substr(0, 2) == entry.prefix && sv.size() != entry.length) return false;
    }
    // The check digits sit in front but are verified as if they closed the number.
    return mod97(sv.substr(0, 4), mod97(sv.substr(4))) == 1;
}

bool validate_bic(std::string_view text) {
    const std::string t = ascii_upper(trim(text));
    if (t.size() != 8 && t.size() != 11) return false;
    const std::string_view tv = t;
    return all_of(tv.substr(0, 6), is_ascii_upper) && all_alnum(tv.substr(6));
}

bool validate_vat_id(std::string_view text) {
    const std::string s = normalize_vat_id(text);
    if (s.size() < 8 || s.size() > 16) return false;
    const std::string_view sv = s;
    if (!is_ascii_upper(sv[0]) || !is_ascii_upper(sv[1])) return false;
    const std::string_view prefix = sv.substr(0, 2);
    if (prefix == "DE") return sv.size() == 11 && all_digits(sv.substr(2));
    if (prefix == "AT") return sv.size() == 11 && sv[2] == 'U' && all_digits(sv.substr(3));
    // Swiss numbers come with '-' and '.' in several layouts, so only their length is judged.
    if (prefix == "CH") return sv.size() >= 11;
    return all_alnum(sv.substr(2));
}

bool looks_like_leitweg_id(std::string_view text) {
    std::array<std::string_view, 3> parts;
    const std::size_t count = split_dashes(trim(text), parts);
    if (count < 2 || count > 3) return false;
    const std::string_view coarse = parts[0];
    const std::string_view check = parts[count - 1];
    return coarse.size() >= 2 && coarse.size() <= 12 && all_digits(coarse) && check.size() == 2 &&
           all_digits(check);
}

bool validate_leitweg_id(std::string_view text) {
    const std::string t = ascii_upper(trim(text));
    std::array<std::string_view, 3> parts;
    const std::size_t count = split_dashes(t, parts);
    if (count < 2 || count > 3) return false;
    const std::string_view coarse = parts[0];
    const std::string_view fine = count == 3 ? parts[1] : std::string_view{};
    const std::string_view check = parts[count - 1];
    if (coarse.size() < 2 || coarse.size() > 12 || !all_digits(coarse)) return false;
    if (fine.size() > 30 || !all_alnum(fine)) return false;
    if (check.size() != 2 || !all_digits(check)) return false;
    const std::uint32_t given =
        static_cast<std::uint32_t>((check[0] - '0') * 10 + (check[1] - '0'));
    const std::uint32_t v = mod97(fine, mod97(coarse));
    // Appending "00" and taking the complement to 98 is what makes the whole number end on 1.
    return 98 - (v * 100) % 97 == given;
}

bool validate_date(std::string_view text) {
    const std::string_view t = trim(text);
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') return false;
    const std::string_view year_text = t.substr(0, 4);
    const std::string_view month_text = t.substr(5, 2);
    const std::string_view day_text = t.substr(8, 2);
    if (!all_digits(year_text) || !all_digits(month_text) || !all_digits(day_text)) return false;
    auto value = [](std::string_view digits) {
        int v = 0;
        for (char c : digits) v = v * 10 + (c - '0');
        return v;
    };
    const int year = value(year_text);
    const int month = value(month_text);
    const int day = value(day_text);
    if (year < 1900 || year > 2199 || month < 1 || month > 12 || day < 1) return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    constexpr std::array<int, 12> DAYS_IN_MONTH{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int length = month == 2 && leap ? 29 : DAYS_IN_MONTH[static_cast<std::size_t>(month - 1)];
    return day <= length;
}

}  // namespace brenmoorwick
