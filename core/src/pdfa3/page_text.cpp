#include <algorithm>
#include <charconv>

#include "brenmoorwick/pdfa3.hpp"
#include "brenmoorwick/text.hpp"

namespace brenmoorwick {
namespace {

constexpr unsigned char WINANSI_UNKNOWN = '?';

// The WinAnsi byte that shows the character; the Latin-1 range maps to itself.
unsigned char winansi_byte(char32_t code) {
    if ((code >= 0x20 && code <= 0x7E) || (code >= 0xA0 && code <= 0xFF)) {
        return static_cast<unsigned char>(code);
    }
    switch (code) {
        case 0x2013:
            return 150;
        case 0x2014:
            return 151;
        case 0x20AC:
            return 128;
        default:
            return WINANSI_UNKNOWN;
    }
}

// Calls f with each character of the text; a byte that is not valid UTF-8 counts as one
// character that no table holds.
template <class F>
void for_each_char(std::string_view text, F f) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const Utf8Char c = decode_utf8(text, pos);
        f(c.valid ? c.code : char32_t{0xFFFD}, pos, c.length);
        pos += c.length;
    }
}

std::size_t char_count(std::string_view text) {
    std::size_t count = 0;
    for_each_char(text, [&](char32_t, std::size_t, std::size_t) { ++count; });
    return count;
}

void append_colour(std::string& out, PdfColour colour) {
    append_fixed(out, colour.r, 2);
    out.push_back(' ');
    append_fixed(out, colour.g, 2);
    out.push_back(' ');
    append_fixed(out, colour.b, 2);
}

constexpr double LEFT_EDGE = 36;

}  // namespace

void append_fixed(std::string& out, double value, int decimals) {
    char buffer[64];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    out.append(buffer, result.ptr);
}

std::string to_winansi(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for_each_char(text, [&](char32_t code, std::size_t, std::size_t) {
        out.push_back(static_cast<char>(winansi_byte(code)));
    });
    return out;
}

std::string pdf_string(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for_each_char(text, [&](char32_t code, std::size_t, std::size_t) {
        const unsigned char byte = winansi_byte(code);
        if (byte == '(' || byte == ')' || byte == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(byte));
        } else if (byte >= 32 && byte <= 126) {
            out.push_back(static_cast<char>(byte));
        } else {
            out.push_back('\\');
            out.push_back(static_cast<char>('0' + (byte >> 6)));
            out.push_back(static_cast<char>('0' + ((byte >> 3) & 7)));
            out.push_back(static_cast<char>('0' + (byte & 7)));
        }
    });
    return out;
}

void pdf_text(std::string& out, std::string_view font, double size, double x, double y,
              PdfColour colour, std::string_view text) {
    out += "BT /";
    out += font;
    out.push_back(' ');
    append_fixed(out, size, 1);
    out += " Tf ";
    append_colour(out, colour);
    out += " rg 1 0 0 1 ";
    append_fixed(out, x, 1);
    out.push_back(' ');
    append_fixed(out, y, 1);
    out += " Tm (";
    out += pdf_string(text);
    out += ") Tj ET\n";
}

double pdf_text_width(std::string_view font, double size, std::string_view text) {
    const std::array<std::uint16_t, 224>& widths =
        font == "F2" ? GLYPH_WIDTHS_BOLD : GLYPH_WIDTHS_REGULAR;
    unsigned long units = 0;
    for_each_char(text, [&](char32_t code, std::size_t, std::size_t) {
        units += widths[static_cast<std::size_t>(winansi_byte(code) - 32)];
    });
    return static_cast<double>(units) * size / 1000.0;
}

void pdf_text_right(std::string& out, std::string_view font, double size, double right, double y,
                    PdfColour colour, std::string_view text) {
    const double x = std::max(right - pdf_text_width(font, size, text), LEFT_EDGE);
    pdf_text(out, font, size, x, y, colour, text);
}

std::string pdf_money(Decimal amount, const Invoice& invoice, Language language) {
    std::string out =
        language == Language::De ? format_amount_de(amount) : format_amount_en(amount);
    out.push_back(' ');
    out += invoice.currency;
    return out;
}

std::string truncate_chars(std::string_view text, std::size_t n) {
    if (char_count(text) <= n) return std::string(text);
    std::size_t kept = 0;
    std::size_t end = 0;
    for_each_char(text, [&](char32_t, std::size_t pos, std::size_t length) {
        if (kept + 1 < n) {
            ++kept;
            end = pos + length;
        }
    });
    std::string out(text.substr(0, end));
    out.push_back('.');
    return out;
}

std::vector<std::string> wrap_text(std::string_view text, std::size_t n) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t line_chars = 0;
    std::size_t word_start = 0;
    std::size_t word_chars = 0;
    auto end_word = [&](std::size_t word_end) {
        if (word_chars == 0) return;
        if (line_chars > 0 && line_chars + 1 + word_chars > n) {
            lines.push_back(std::move(line));
            line.clear();
            line_chars = 0;
        }
        if (line_chars > 0) {
            line.push_back(' ');
            ++line_chars;
        }
        line.append(text.substr(word_start, word_end - word_start));
        line_chars += word_chars;
        word_chars = 0;
    };
    for_each_char(text, [&](char32_t code, std::size_t pos, std::size_t) {
        if (is_unicode_white_space(code)) {
            end_word(pos);
        } else {
            if (word_chars == 0) word_start = pos;
            ++word_chars;
        }
    });
    end_word(text.size());
    if (line_chars > 0) lines.push_back(std::move(line));
    return lines;
}

std::string pdf_preceding_invoice_ref(const PrecedingInvoice& preceding, Language language) {
    std::string out = preceding.number;
    if (preceding.issue_date) {
        out += language == Language::De ? " vom " : " dated ";
        out += *preceding.issue_date;
    }
    return out;
}

}  // namespace brenmoorwick
