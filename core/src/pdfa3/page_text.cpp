#include <algorithm>
#include <charconv>

#include "brenmoorwick/pdfa3.hpp"
#include "brenmoorwick/text.hpp"

namespace brenmoorwick {
namespace {

constexpr unsigned char WINANSI_UNKNOWN = '?';

// The WinAnsi byte that shows the character; the Latin-1 range maps to itself. Only codes whose
// glyph the embedded subsets carry are used: the typographic quotes have a WinAnsi code but no
// glyph there, so they fall back to the ASCII marks rather than to the notdef box.
unsigned char winansi_byte(char32_t code) {
    if ((code >= 0x20 && code <= 0x7E) || (code >= 0xA0 && code <= 0xFF)) {
        return static_cast<unsigned char>(code);
    }
    switch (code) {
        case 0x2013:
            return 150;
        case 0x2014:
            return 151;
        case 0x2022:
            return 149;
        case 0x2026:
            return 133;
        case 0x20AC:
            return 128;
        case 0x201C:
        case 0x201D:
        case 0x201E:
            return '"';
        case 0x2018:
        case 0x2019:
        case 0x201A:
            return '\'';
        default:
            return WINANSI_UNKNOWN;
    }
}

// The characters that end a line or step to a tab stop; a text drawn on one line shows a run of
// them as one space.
bool is_line_break(char32_t code) {
    return code == '\t' || code == '\n' || code == '\r' || code == 0x85 || code == 0x2028 ||
           code == 0x2029;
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

// The advance of the character as drawn, in thousandths of the font size.
unsigned long glyph_units(std::string_view font, char32_t code) {
    const std::array<std::uint16_t, 224>& widths =
        font == "F2" ? GLYPH_WIDTHS_BOLD : GLYPH_WIDTHS_REGULAR;
    return widths[static_cast<std::size_t>(winansi_byte(code) - 32)];
}

double points(unsigned long units, double size) {
    return static_cast<double>(units) * size / 1000.0;
}

// The width of a text already on one line.
double line_width(std::string_view font, double size, std::string_view line) {
    unsigned long units = 0;
    for_each_char(
        line, [&](char32_t code, std::size_t, std::size_t) { units += glyph_units(font, code); });
    return points(units, size);
}

// The longest start of the text whose every character `fits` takes; `fits` is asked character
// by character until it first refuses.
template <class Fits>
std::string_view longest_start(std::string_view text, Fits fits) {
    std::size_t end = 0;
    bool taking = true;
    for_each_char(text, [&](char32_t code, std::size_t pos, std::size_t length) {
        taking = taking && fits(code);
        if (taking) end = pos + length;
    });
    return text.substr(0, end);
}

// The longest start that `fits` takes, with "." after it as the marker of a cut text.
template <class Fits>
std::string cut_with_marker(std::string_view text, Fits fits) {
    std::string out(longest_start(text, fits));
    out.push_back('.');
    return out;
}

// The longest start of a text already on one line that, with "." after it, is at most
// `max_width` points wide.
std::string cut_to_width(std::string_view line, std::string_view font, double size,
                         double max_width) {
    const unsigned long marker = glyph_units(font, '.');
    unsigned long units = 0;
    return cut_with_marker(line, [&](char32_t code) {
        units += glyph_units(font, code);
        return points(units + marker, size) <= max_width;
    });
}

// " …": a space and the ellipsis, which the fonts carry, end the last line shown of a text that
// goes on beyond it.
constexpr std::string_view CONTINUED = " \xE2\x80\xA6";
constexpr std::size_t CONTINUED_CHARS = 2;

// The line ended by the continuation mark within n characters; white space before the mark is
// dropped so that it follows the last word. Wrapped lines never begin with white space, so
// trimming both ends removes only what stands before the mark.
std::string mark_continued(std::string_view line, std::size_t n) {
    const std::size_t room = n > CONTINUED_CHARS ? n - CONTINUED_CHARS : 0;
    std::size_t kept = 0;
    std::string out(trim(longest_start(line, [&](char32_t) { return ++kept <= room; })));
    out += CONTINUED;
    return out;
}

}  // namespace

std::string single_line(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool in_break = false;
    for_each_char(text, [&](char32_t code, std::size_t pos, std::size_t length) {
        if (is_line_break(code)) {
            if (!in_break) out.push_back(' ');
            in_break = true;
            return;
        }
        in_break = false;
        out.append(text.substr(pos, length));
    });
    return out;
}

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
    // Longer texts run far off the page; the cut keeps the string within the PDF/A limit, one
    // WinAnsi byte per character.
    out += pdf_string(truncate_chars(text, MAX_PDF_STRING_BYTES));
    out += ") Tj ET\n";
}

double pdf_text_width(std::string_view font, double size, std::string_view text) {
    return line_width(font, size, single_line(text));
}

SizedText fit_width(std::string_view text, std::string_view font, std::span<const double> sizes,
                    double max_width) {
    std::string line = single_line(text);
    for (double size : sizes) {
        if (line_width(font, size, line) <= max_width) return {std::move(line), size};
    }
    const double smallest = sizes.back();
    return {cut_to_width(line, font, smallest, max_width), smallest};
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

std::string truncate_chars(std::string_view raw, std::size_t n) {
    const std::string text = single_line(raw);
    if (char_count(text) <= n) return text;
    std::size_t kept = 0;
    return cut_with_marker(text, [&](char32_t) { return ++kept < n; });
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

std::vector<std::string> wrap_text_shown(std::string_view text, std::size_t n,
                                         std::size_t max_lines) {
    std::vector<std::string> lines = wrap_text(text, n);
    if (lines.size() <= max_lines) return lines;
    lines.resize(max_lines);
    if (!lines.empty()) lines.back() = mark_continued(lines.back(), n);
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
