/*
 * Maps a preset name to one of the core's example invoices. The name is trimmed and lower-cased,
 * then looked up in a fixed table of aliases, each pointing at a factory function.
 */
#include "presets.hpp"

#include <string>

#include "brenmoorwick/text.hpp"

namespace brenmoorwick::ffi {

namespace {

struct PresetAlias {
    std::string_view name;
    Invoice (*make)();
};

constexpr PresetAlias ALIASES[] = {
    {"b2g", preset_b2g_xrechnung},
    {"b2g_xrechnung", preset_b2g_xrechnung},
    {"xrechnung", preset_b2g_xrechnung},
    {"rc", preset_reverse_charge},
    {"reverse_charge", preset_reverse_charge},
    {"reverse_charge_eu", preset_reverse_charge},
    {"ku", preset_kleinunternehmer},
    {"kleinunternehmer", preset_kleinunternehmer},
    {"credit", preset_credit_note},
    {"credit_note", preset_credit_note},
    {"gutschrift", preset_credit_note},
};

}  // namespace

Invoice preset_by_alias(std::string_view name) {
    // Trimming comes before lower-casing, so " RC " becomes "rc" and picks reverse charge. An
    // empty or unknown name finds no alias and falls through to b2b_de.
    const std::string key = ascii_lower(trim(name));
    for (const PresetAlias& alias : ALIASES) {
        if (alias.name == key) return alias.make();
    }
    return preset_b2b_de();
}

}  // namespace brenmoorwick::ffi
