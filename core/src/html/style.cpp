/*
 * Produces the page's CSS as one read-only string, computed entirely at compile time from a table
 * of rules. write_style_sheet walks the table and passes each text piece to a callback.
 * style_sheet_size runs that walk once to sum the lengths, and STYLE_SHEET runs it again to copy
 * the bytes into an array of exactly that size. Because both use the same walk, the count and the
 * copy agree, and style_sheet exposes the array as a view.
 */
#include "html/style.hpp"

#include <array>
#include <string_view>

namespace brenmoorwick::html {

namespace {

// A selector and its declarations, written "property:value" and joined by "; ". The rules of a
// media query share its line.
struct Rule {
    // Empty for an ordinary rule; adjacent rules with the same non-empty media text share one
    // block on one line.
    std::string_view media;
    std::string_view selector;
    std::string_view declarations;
};

// The count in the type must equal the entries, or extra value-initialized rules would be written
// as empty rules. Later rules win over earlier ones of equal specificity, as th does over th, td.
// Rules of one media query must be adjacent to share a block, and the :root custom properties are
// also read by inline styles in the rendered page.
constexpr std::array<Rule, 28> RULES{{
    {"", ":root", "--ink:#0f172a; --muted:#475569; --line:#e2e8f0; --brand:#0f3370; --bg:#f8fafc"},
    {"", "*", "box-sizing:border-box"},
    {"", "body",
     "margin:0; padding:20px; background:var(--bg); color:var(--ink); "
     "font:14px/1.5 -apple-system,BlinkMacSystemFont,\"Segoe UI\",Roboto,sans-serif"},
    {"", ".sheet",
     "max-width:860px; margin:0 auto; background:#fff; border:1px solid var(--line); "
     "border-radius:12px; padding:28px 32px; box-shadow:0 8px 24px rgba(15,23,42,.06)"},
    {"", ".head",
     "display:flex; justify-content:space-between; align-items:flex-start; gap:16px; "
     "border-bottom:2px solid var(--brand); padding-bottom:14px; margin-bottom:18px; "
     "flex-wrap:wrap"},
    {"", ".head h1", "margin:0; font-size:22px; color:var(--brand)"},
    {"", ".bw-badge",
     "display:inline-block; padding:4px 10px; border-radius:999px; font-size:11px; "
     "font-weight:700; letter-spacing:.03em"},
    {"", ".bw-badge.ok", "background:#dcfce7; color:#166534"},
    {"", ".bw-badge.err", "background:#fee2e2; color:#991b1b"},
    {"", ".bw-ref-banner",
     "background:#eff6ff; border:1px solid #bfdbfe; color:#1e3a8a; border-radius:8px; "
     "padding:9px 14px; margin-bottom:16px; font-size:13px"},
    {"", ".grid2", "display:grid; grid-template-columns:1fr 1fr; gap:18px; margin-bottom:18px"},
    {"", ".box",
     "background:#f8fafc; border:1px solid var(--line); border-radius:8px; padding:12px 14px"},
    {"", ".box h3",
     "margin:0 0 6px; font-size:11px; text-transform:uppercase; letter-spacing:.06em; "
     "color:var(--muted)"},
    {"", "table", "width:100%; border-collapse:collapse; margin:14px 0; font-size:13px"},
    {"", "th, td",
     "padding:8px 10px; border-bottom:1px solid var(--line); text-align:left; "
     "vertical-align:top"},
    {"", "th", "background:#f1f5f9; color:#1e293b; font-size:12px"},
    {"", ".num", "text-align:right; white-space:nowrap"},
    {"", ".bw-sub", "font-size:12px; color:var(--muted); margin-top:2px"},
    {"", ".totals",
     "max-width:340px; margin-left:auto; background:#f8fafc; border:1px solid var(--line); "
     "border-radius:8px; padding:12px 14px"},
    {"", ".trow", "display:flex; justify-content:space-between; padding:4px 0"},
    {"", ".trow.grand",
     "border-top:2px solid var(--brand); margin-top:6px; padding-top:8px; font-size:16px; "
     "font-weight:700; color:var(--brand)"},
    {"", ".pay",
     "display:flex; justify-content:space-between; align-items:center; gap:16px; "
     "margin-top:20px; padding-top:16px; border-top:1px solid var(--line); flex-wrap:wrap"},
    {"", ".bw-qr",
     "text-align:center; padding:8px; border:1px solid var(--line); border-radius:8px; "
     "background:#fff"},
    {"", ".bw-qr-cap", "font-size:11px; font-weight:600; color:var(--muted); margin-top:4px"},
    {"", ".foot",
     "margin-top:14px; font-size:11px; color:var(--muted); display:flex; "
     "justify-content:space-between; flex-wrap:wrap; gap:8px"},
    {"@media print", "body", "background:#fff; padding:0"},
    {"@media print", ".sheet", "box-shadow:none; border:none"},
    {"@media (max-width:640px)", ".grid2", "grid-template-columns:1fr"},
}};

// Hands the sheet to `put` piece by piece, in order. One walk over the table serves both for
// counting the bytes and for writing them.
template <typename Put>
constexpr void write_style_sheet(Put put) {
    // For the last three rules, print's body rule writes "  @media print { body { ...; }" without
    // a line break. The .sheet rule continues after a space and ends with " }" and the break, and
    // the max-width rule opens and closes on its own line.
    for (std::size_t i = 0; i < RULES.size(); ++i) {
        const Rule& rule = RULES[i];
        // A media rule opens a block when it is first or follows a different media, and closes it
        // when it is last or precedes a different one; a single rule can do both.
        const bool opens_media =
            !rule.media.empty() && (i == 0 || RULES[i - 1].media != rule.media);
        const bool closes_media =
            !rule.media.empty() && (i + 1 == RULES.size() || RULES[i + 1].media != rule.media);
        if (rule.media.empty() || opens_media) put("  ");
        if (opens_media) {
            put(rule.media);
            put(" { ");
        } else if (!rule.media.empty()) {
            put(" ");
        }
        put(rule.selector);
        put(" { ");
        put(rule.declarations);
        put("; }");
        if (closes_media) put(" }");
        if (rule.media.empty() || closes_media) put("\n");
    }
}

// Evaluated at compile time, so the array below is sized to the exact byte count, with no
// terminating null.
constexpr std::size_t style_sheet_size() {
    std::size_t size = 0;
    write_style_sheet([&size](std::string_view piece) { size += piece.size(); });
    return size;
}

// Made by the compiler: a render at any time, during the process's exit included, reads bytes
// that nothing ever frees.
constexpr std::array<char, style_sheet_size()> STYLE_SHEET = [] {
    std::array<char, style_sheet_size()> sheet{};
    std::size_t end = 0;
    write_style_sheet([&sheet, &end](std::string_view piece) {
        for (const char c : piece) sheet[end++] = c;
    });
    return sheet;
}();

}  // namespace

// The view carries its length because the array holds no null terminator; the bytes stay valid for
// the whole program.
std::string_view style_sheet() {
    return {STYLE_SHEET.data(), STYLE_SHEET.size()};
}

}  // namespace brenmoorwick::html
