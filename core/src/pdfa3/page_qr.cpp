#include "pdfa3/page_qr.hpp"

#include "brenmoorwick/pdf_page.hpp"

namespace brenmoorwick {

void append_qr_modules(std::string& out, std::size_t size, std::span<const std::uint8_t> modules) {
    const double module = 82.0 / static_cast<double>(size);
    std::string extent;
    append_fixed(extent, module, 2);
    extent.push_back(' ');
    extent += extent;
    for (std::size_t r = 0; r < size; ++r) {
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
    (void)out;
    (void)invoice;
}

}  // namespace brenmoorwick
