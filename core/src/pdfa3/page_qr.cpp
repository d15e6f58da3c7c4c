/*
 * Draws the EPC payment code into the page content stream: append_payment_code asks epc_qr for a
 * code and appends nothing when there is none; otherwise it draws the frame, sets the dark fill,
 * and append_qr_modules places the symbol in an 82-point square at (468, 70), six points inside
 * the frame.
 */
#include "pdfa3/page_qr.hpp"

#include <optional>

#include "brenmoorwick/pdfa3.hpp"
#include "brenmoorwick/qr.hpp"

namespace brenmoorwick {

void append_qr_modules(std::string& out, std::size_t size, std::span<const std::uint8_t> modules) {
    // Module side is 82 / size; for example 25 modules give 3.28 points, and the extent string
    // repeats it for width and height.
    const double module = 82.0 / static_cast<double>(size);
    std::string extent;
    append_fixed(extent, module, 2);
    extent.push_back(' ');
    extent += extent;
    for (std::size_t r = 0; r < size; ++r) {
        // Modules are row-major, row 0 on top; PDF y grows upward, so row r is drawn size - 1 - r
        // modules above 70.
        const double y = 70 + static_cast<double>(size - 1 - r) * module;
        for (std::size_t c = 0; c < size; ++c) {
            if (modules[r * size + c] == 0) continue;
            append_fixed(out, 468 + static_cast<double>(c) * module, 2);
            out.push_back(' ');
            append_fixed(out, y, 2);
            out.push_back(' ');
            out += extent;
            out += "re f\n";
        }
    }
}

void append_payment_code(std::string& out, const Invoice& invoice) {
    const std::optional<QrCode> code = epc_qr(invoice);
    if (!code) return;
    out +=
        "1 1 1 rg 462.00 64.00 94.00 94.00 re f 0.80 0.84 0.90 RG 0.5 w 462.00 64.00 94.00 94.00 "
        "re S\n";
    out += "0.05 0.09 0.16 rg\n";
    append_qr_modules(out, code->size, code->modules);
    pdf_text(out, "F2", 7.0, 465, 55, {0.20, 0.26, 0.36}, "EPC/SEPA GiroCode QR");
}

}  // namespace brenmoorwick
