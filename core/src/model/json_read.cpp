// Reads canonical invoice JSON, and any hand-written subset of it, into an Invoice.
//
// Lenient by design: a key that is missing, null, of the wrong type or blank takes the
// default of its field, unknown keys are ignored, and only malformed JSON, a root that is not an
// object or lists of more entries than the bound fail. In every object the first member with a
// key is the only one consulted.

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "brenmoorwick/json.hpp"
#include "brenmoorwick/model.hpp"
#include "brenmoorwick/text.hpp"
#include "model/json_fields.hpp"
#include "model/json_members.hpp"

namespace brenmoorwick {
namespace {

using Members = JsonObject;

std::optional<JsonValue> find_member(Members members, std::string_view key) {
    for (const JsonMember member : members) {
        if (member.key == key) return member.value;
    }
    return std::nullopt;
}

std::optional<Members> object_member(Members members, std::string_view key) {
    std::optional<JsonValue> value = find_member(members, key);
    if (!value || !value->is_object()) return std::nullopt;
    return value->members();
}

// Room is made for the objects only: a list of a million empty arrays reserves nothing.
std::size_t object_count(JsonArray elements) {
    std::size_t count = 0;
    for (const JsonValue element : elements) {
        if (element.is_object()) ++count;
    }
    return count;
}

template <class Default>
Decimal decimal_default(Default&& fallback) {
    if constexpr (std::is_invocable_v<Default>) {
        return fallback();
    } else {
        return fallback;
    }
}

// The list entries one invoice may still take, shared by the readers of all its objects.
struct ListBudget {
    std::size_t left = MAX_JSON_LIST_ENTRIES;
    bool exceeded = false;
};

// Walks the member lists of json_members.hpp over the members of one JSON object, storing what
// each key gives into a record that starts from its defaults.
class MemberReader {
  public:
    MemberReader(Members members, ListBudget& budget) : members_(members), budget_(budget) {}

    // False when a required text was missing: the record is then left out.
    bool complete() const { return complete_; }
    // Whether the object held a "totals" object; without one the totals are recalculated.
    bool totals_given() const { return totals_given_; }

    void text(std::string_view key, std::string& field) {
        if (std::optional<std::string> found = json_get_string(members_, key)) {
            field = std::move(*found);
        }
    }
    void text(std::string_view key, std::string& field, std::string_view fallback) {
        std::optional<std::string> found = json_get_string(members_, key);
        field = found ? std::move(*found) : std::string(fallback);
    }
    void text(std::string_view key, OptText& field) {
        if (std::optional<std::string> found = json_get_string(members_, key)) {
            field = std::move(*found);
        }
    }
    void required_text(std::string_view key, std::string& field) {
        std::optional<std::string> found = json_get_string(members_, key);
        if (found) {
            field = std::move(*found);
        } else {
            complete_ = false;
        }
    }

    void amount(std::string_view key, Decimal& field) { decimal(key, field); }
    template <class Default>
    void amount(std::string_view key, Decimal& field, Default&& fallback) {
        decimal(key, field, std::forward<Default>(fallback));
    }
    void normalized(std::string_view key, Decimal& field) { decimal(key, field); }
    template <class Default>
    void normalized(std::string_view key, Decimal& field, Default&& fallback) {
        decimal(key, field, std::forward<Default>(fallback));
    }
    void price(std::string_view key, Decimal& field) { decimal(key, field); }
    void optional_normalized(std::string_view key, std::optional<Decimal>& field) {
        if (std::optional<Decimal> found = json_get_decimal(members_, key)) field = *found;
    }
    void read_only(std::string_view key, std::optional<Decimal>& field) {
        optional_normalized(key, field);
    }
    void flag(std::string_view key, bool& field) {
        if (std::optional<bool> found = json_get_bool(members_, key)) field = *found;
    }

    // An explicit identifier, read after the profile name, decides the profile.
    void profile(std::string_view profile_key, std::string_view id_key, Invoice& invoice) {
        if (std::optional<std::string> profile = json_get_string(members_, profile_key)) {
            invoice.profile = profile_from_text(*profile);
            invoice.customization_id = std::string(profile_customization_id(invoice.profile));
        }
        if (std::optional<std::string> id = json_get_string(members_, id_key)) {
            invoice.profile = profile_from_text(*id);
            invoice.customization_id = std::move(*id);
        }
    }

    // A nested object replaces the record as a whole, read from a fresh one; a key without an
    // object leaves the record as it was.
    template <class T, class Members_>
    void object(std::string_view key, T& field, Members_ members) {
        std::optional<Members> nested = object_member(members_, key);
        if (!nested) return;
        T fresh{};
        MemberReader inner(*nested, budget_);
        members(fresh, inner);
        field = std::move(fresh);
    }
    // As object; an object that gives none of the record's fields counts as none.
    template <class T, class Members_>
    void optional_object(std::string_view key, std::optional<T>& field, Members_ members) {
        T record{};
        bool given = object_member(members_, key).has_value();
        object(key, record, members);
        if (given) field = record == T{} ? std::nullopt : std::optional<T>(std::move(record));
    }
    // Elements that are not objects are skipped; a line still counts them for its position.
    // Notes also take a bare string, even an empty one, as a note as it stands.
    template <class T, class Members_>
    void list(std::string_view key, std::vector<T>& field, Members_ members) {
        field.clear();
        std::optional<JsonValue> value = find_member(members_, key);
        if (!value || !value->is_array()) return;
        // Every element counts, read or skipped: three bytes of text must not buy a record of
        // a kilobyte, or its share of a rendered page, beyond the bound.
        const std::size_t entries = value->elements().size();
        if (budget_.exceeded || entries > budget_.left) {
            budget_.exceeded = true;
            return;
        }
        budget_.left -= entries;
        field.reserve(object_count(value->elements()));
        std::size_t position = 0;
        for (const JsonValue element : value->elements()) {
            ++position;
            if constexpr (std::is_same_v<T, Note>) {
                if (element.type() == JsonValue::Type::String) {
                    field.push_back(Note{std::nullopt, std::string(element.text())});
                    continue;
                }
            }
            if (!element.is_object()) continue;
            T record{};
            if constexpr (std::is_same_v<T, InvoiceLine>) {
                record.id = std::to_string(position);
                record.name = "Item " + record.id;
            }
            MemberReader inner(element.members(), budget_);
            members(record, inner);
            if (inner.complete()) field.push_back(std::move(record));
        }
    }
    template <class Members_>
    void totals(std::string_view key, Totals& field, Members_ members) {
        totals_given_ = object_member(members_, key).has_value();
        object(key, field, members);
    }
    // Written for the reader of the file, never read back.
    void warnings(std::string_view, std::vector<std::string>&) {}

  private:
    void decimal(std::string_view key, Decimal& field) {
        if (std::optional<Decimal> found = json_get_decimal(members_, key)) field = *found;
    }
    template <class Default>
    void decimal(std::string_view key, Decimal& field, Default&& fallback) {
        std::optional<Decimal> found = json_get_decimal(members_, key);
        field = found ? *found : decimal_default(std::forward<Default>(fallback));
    }

    Members members_;
    ListBudget& budget_;
    bool complete_ = true;
    bool totals_given_ = false;
};

}  // namespace

std::optional<std::string> json_get_string(Members members, std::string_view key) {
    std::optional<JsonValue> value = find_member(members, key);
    if (!value) return std::nullopt;
    if (value->type() == JsonValue::Type::Number) return std::string(value->text());
    // Kept untrimmed: blankness only decides whether the text counts.
    if (value->type() == JsonValue::Type::String && !is_blank(value->text())) {
        return std::string(value->text());
    }
    return std::nullopt;
}

std::optional<bool> json_get_bool(Members members, std::string_view key) {
    std::optional<JsonValue> value = find_member(members, key);
    if (!value || value->type() != JsonValue::Type::Bool) return std::nullopt;
    return value->boolean();
}

std::optional<Decimal> json_get_decimal(Members members, std::string_view key) {
    std::optional<JsonValue> value = find_member(members, key);
    if (!value) return std::nullopt;
    if (value->type() != JsonValue::Type::Number && value->type() != JsonValue::Type::String) {
        return std::nullopt;
    }
    Result<Decimal> parsed = parse_decimal(value->text());
    if (!parsed.ok()) return std::nullopt;
    return parsed.value();
}

Party party_from_json(Members members) {
    Party party;
    ListBudget budget;
    MemberReader reader(members, budget);
    json_members::party(party, reader);
    return party;
}

Result<Invoice> invoice_from_json(std::string_view text) {
    if (text.size() > MAX_JSON_BYTES) {
        return Error(Error::Kind::Limit,
                     "JSON input exceeds " + std::to_string(MAX_JSON_BYTES) + " bytes");
    }
    constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
    if (text.starts_with(BYTE_ORDER_MARK)) text.remove_prefix(BYTE_ORDER_MARK.size());

    // Only the root value is read; whatever follows it is not looked at.
    JsonCursor cursor{text, 0};
    Result<JsonDocument> parsed = parse_json_value(cursor, 0);
    if (!parsed.ok()) return parsed.take_error();
    const JsonValue root = parsed.value().root();
    if (!root.is_object()) {
        return Error(Error::Kind::Json, "Invoice JSON root must be an object");
    }

    Invoice invoice = default_invoice();
    ListBudget budget;
    MemberReader reader(root.members(), budget);
    json_members::invoice(invoice, reader);
    if (budget.exceeded) {
        return Error(Error::Kind::Limit,
                     "JSON list entry count exceeds " + std::to_string(MAX_JSON_LIST_ENTRIES));
    }

    // Written totals are kept, with the line amounts and breakdowns they belong to, unless
    // the input asks for recalculation; without totals there is nothing to keep.
    if (!reader.totals_given() || json_get_bool(root.members(), "recalculate").value_or(false)) {
        recalculate(invoice);
    }
    return invoice;
}

}  // namespace brenmoorwick
