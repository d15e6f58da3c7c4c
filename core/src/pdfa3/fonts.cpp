#include <cstddef>

#include "brenmoorwick/pdfa3.hpp"

// The font programs are compiled in from core/data/ by the build (cmake/embed_binary.cmake).
namespace brenmoorwick {
namespace embedded {
extern const unsigned char font_regular[];
extern const std::size_t font_regular_size;
extern const unsigned char font_bold[];
extern const std::size_t font_bold_size;
}  // namespace embedded

std::string_view font_program_regular() {
    return {reinterpret_cast<const char*>(embedded::font_regular), embedded::font_regular_size};
}

std::string_view font_program_bold() {
    return {reinterpret_cast<const char*>(embedded::font_bold), embedded::font_bold_size};
}

}  // namespace brenmoorwick
