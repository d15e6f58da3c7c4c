#pragma once

// The lenient getters the canonical JSON reader is built from. Nothing here is public API.

#include <optional>
#include <string>
#include <string_view>

#include "brenmoorwick/decimal.hpp"
#include "brenmoorwick/json.hpp"
#include "brenmoorwick/model.hpp"

namespace brenmoorwick {

// Over the members of one object: the first member with the key decides.
std::optional<std::string> json_get_string(JsonObject members, std::string_view key);
std::optional<bool> json_get_bool(JsonObject members, std::string_view key);
std::optional<Decimal> json_get_decimal(JsonObject members, std::string_view key);

Party party_from_json(JsonObject members);

}  // namespace brenmoorwick
