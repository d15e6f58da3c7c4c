/*
 * Writes a QR code as one SVG string: a white background, then a single path with a unit square
 * per dark module, shifted four units so a light margin of four modules surrounds the symbol.
 */
#include <string>

#include "brenmoorwick/qr.hpp"

namespace brenmoorwick {

std::string qr_to_svg(const QrCode& code, unsigned pixel_size) {
    // The viewBox counts modules plus both margins: a 25-module code spans 0 0 33 33, scaled to
    // pixel_size pixels.
    const std::string d = std::to_string(code.size + 8);
    const std::string pixels = std::to_string(pixel_size);
    std::string svg;
    // About half the modules are dark, each some 16 bytes of path.
    svg.reserve(400 + code.modules.size() * 9);
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 ";
    svg += d + " " + d;
    svg += "\" width=\"" + pixels + "\" height=\"" + pixels;
    svg +=
        "\" shape-rendering=\"crispEdges\" role=\"img\" aria-label=\"EPC SEPA GiroCode QR\">"
        "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/><path d=\"";
    for (std::size_t y = 0; y < code.size; ++y) {
        for (std::size_t x = 0; x < code.size; ++x) {
            if (code.modules[y * code.size + x] == 0) continue;
            svg += 'M';
            svg += std::to_string(x + 4);
            svg += ' ';
            svg += std::to_string(y + 4);
            svg += "h1v1h-1z";
        }
    }
    svg += "\" fill=\"#0f172a\"/></svg>";
    return svg;
}

}  // namespace brenmoorwick
