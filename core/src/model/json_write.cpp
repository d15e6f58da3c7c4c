/*
 * Serialises an invoice to JSON text by handing a MemberWriter to json_members::invoice, which
 * calls one MemberWriter method per field in the order it chooses. Each method writes a key
 * followed by its value into the shared JsonWriter. Nested records and lists call the same member
 * callbacks back through this writer, so one writer produces the whole tree. invoice_to_json
 * supplies the outermost braces and returns the finished text.
 */
#include <string>
#include <string_view>

#include "brenmoorwick/json.hpp"
#include "brenmoorwick/model.hpp"
#include "model/json_members.hpp"

namespace brenmoorwick {

namespace {

// Walks the member lists of json_members.hpp over a const record; defaults are the reader's.
class MemberWriter {
  public:
    explicit MemberWriter(JsonWriter& out) : out_(out) {}

    // The trailing default argument is ignored; the string is written as it is, even when empty.
    void text(std::string_view key, const std::string& value, std::string_view = {}) {
        out_.key(key).string(value);
    }
    // An absent value still writes its key, with null as the value.
    void text(std::string_view key, const OptText& value) { out_.key(key).string_or_null(value); }
    void required_text(std::string_view key, const std::string& value) { text(key, value); }

    // Extra default arguments are accepted and dropped, so a member list that passes defaults
    // compiles here too; amounts always get two decimals.
    template <class... Default>
    void amount(std::string_view key, Decimal value, Default&&...) {
        out_.key(key).string(format_decimal(value, 2));
    }
    template <class... Default>
    void normalized(std::string_view key, Decimal value, Default&&...) {
        out_.key(key).string(format_normalized(value));
    }
    void price(std::string_view key, Decimal value) { out_.key(key).string(format_price(value)); }
    void optional_normalized(std::string_view key, const std::optional<Decimal>& value) {
        out_.key(key);
        if (value) {
            out_.string(format_normalized(*value));
        } else {
            out_.null();
        }
    }
    // Read-only members are skipped, so they never appear in the output.
    void read_only(std::string_view, const std::optional<Decimal>&) {}
    void flag(std::string_view key, bool value) { out_.key(key).boolean(value); }

    // One call writes two keys: the profile's name and the invoice's customization id.
    void profile(std::string_view profile_key, std::string_view id_key, const Invoice& invoice) {
        out_.key(profile_key).string(profile_name(invoice.profile));
        out_.key(id_key).string(invoice.customization_id);
    }

    // The members callback receives this writer, so a nested record's fields land inside the
    // braces opened here.
    template <class T, class Members>
    void object(std::string_view key, const T& record, Members members) {
        out_.key(key).open_object();
        members(record, *this);
        out_.close();
    }
    template <class T, class Members>
    void optional_object(std::string_view key, const std::optional<T>& record, Members members) {
        if (record) {
            object(key, *record, members);
        } else {
            out_.key(key).null();
        }
    }
    // Every element becomes its own object; an empty vector still writes an empty array.
    template <class T, class Members>
    void list(std::string_view key, const std::vector<T>& records, Members members) {
        out_.key(key).open_array();
        for (const T& record : records) {
            out_.open_object();
            members(record, *this);
            out_.close();
        }
        out_.close();
    }
    template <class Members>
    void totals(std::string_view key, const Totals& record, Members members) {
        object(key, record, members);
    }
    // Only written when there is at least one.
    void warnings(std::string_view key, const std::vector<std::string>& texts) {
        if (texts.empty()) return;
        out_.key(key).open_array();
        for (const std::string& text : texts) out_.string(text);
        out_.close();
    }

  private:
    JsonWriter& out_;
};

}  // namespace

std::string invoice_to_json(const Invoice& invoice) {
    JsonWriter out(2048);
    MemberWriter writer(out);
    // The member methods write only key/value pairs, so the top-level object must be opened before
    // them and closed before take.
    out.open_object();
    json_members::invoice(invoice, writer);
    out.close();
    return out.take();
}

}  // namespace brenmoorwick
