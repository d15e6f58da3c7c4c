#include <cstdint>
#include <string>

#include "brenmoorwick/pdfa3.hpp"

// A minimal sRGB display profile (ICC version 2.1): the D50 connection space, the sRGB primaries
// and white point adapted to D50, and one gamma curve shared by the three channels.
namespace brenmoorwick {
namespace {

constexpr std::size_t PROFILE_SIZE = 500;
constexpr std::size_t TAG_TABLE = 128;

struct Tag {
    std::string_view signature;
    std::uint32_t offset;
    std::uint32_t size;
};

constexpr Tag TAGS[] = {
    {"desc", 240, 108}, {"wtpt", 348, 20}, {"rXYZ", 368, 20}, {"gXYZ", 388, 20}, {"bXYZ", 408, 20},
    {"rTRC", 428, 14},  {"gTRC", 428, 14}, {"bTRC", 428, 14}, {"cprt", 444, 55},
};

class IccBytes {
  public:
    IccBytes() : bytes_(PROFILE_SIZE, '\0') {}

    void u16(std::size_t at, std::uint32_t value) {
        bytes_[at] = static_cast<char>((value >> 8) & 0xFF);
        bytes_[at + 1] = static_cast<char>(value & 0xFF);
    }
    void u32(std::size_t at, std::uint32_t value) {
        u16(at, value >> 16);
        u16(at + 2, value & 0xFFFF);
    }
    void text(std::size_t at, std::string_view value) { bytes_.replace(at, value.size(), value); }
    // An XYZ number: three s15Fixed16 values, given as their raw 32-bit counts.
    void xyz(std::size_t at, std::uint32_t x, std::uint32_t y, std::uint32_t z) {
        u32(at, x);
        u32(at + 4, y);
        u32(at + 8, z);
    }
    std::string take() { return std::move(bytes_); }

  private:
    std::string bytes_;
};

}  // namespace

std::string srgb_icc_profile() {
    IccBytes p;
    p.u32(0, PROFILE_SIZE);
    p.u32(8, 0x02100000);
    p.text(12, "mntr");
    p.text(16, "RGB ");
    p.text(20, "XYZ ");
    p.u16(24, 2026);
    p.u16(26, 1);
    p.u16(28, 1);
    p.text(36, "acsp");
    p.xyz(68, 0x0000F6D6, 0x00010000, 0x0000D32D);  // the D50 illuminant

    p.u32(TAG_TABLE, static_cast<std::uint32_t>(std::size(TAGS)));
    std::size_t entry = TAG_TABLE + 4;
    for (const Tag& tag : TAGS) {
        p.text(entry, tag.signature);
        p.u32(entry + 4, tag.offset);
        p.u32(entry + 8, tag.size);
        entry += 12;
    }

    // Text description: ASCII part only; the Unicode and ScriptCode parts stay empty.
    p.text(240, "desc");
    p.u32(248, 18);
    p.text(252, "sRGB IEC61966-2.1");
    p.text(348, "XYZ ");
    p.xyz(356, 62289, 65536, 71372);
    p.text(368, "XYZ ");
    p.xyz(376, 28578, 14581, 912);
    p.text(388, "XYZ ");
    p.xyz(396, 25241, 46981, 6362);
    p.text(408, "XYZ ");
    p.xyz(416, 9376, 3972, 46799);
    p.text(428, "curv");
    p.u32(436, 1);
    p.u16(440, 0x0233);  // gamma 2.19921875 in 8.8 fixed point
    p.text(444, "text");
    p.text(452, "Brenmoorwick sRGB IEC61966-2.1 (Public Domain)");
    return p.take();
}

}  // namespace brenmoorwick
