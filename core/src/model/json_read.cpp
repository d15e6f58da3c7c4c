// Reads canonical invoice JSON, and any hand-written subset of it, into an Invoice.
//
// Lenient by design: a key that is missing, null, of the wrong type or blank takes the
// default of its field, unknown keys are ignored, and only malformed JSON or a root that is not
// an object fails. In every object the first member with a key is the only one consulted.

#include <string>
#include <utility>

#include "brenmoorwick/json.hpp"
#include "brenmoorwick/model.hpp"
#include "brenmoorwick/text.hpp"
#include "model/json_fields.hpp"

namespace brenmoorwick {
namespace {

using Members = std::vector<JsonMember>;

const JsonValue* find_member(const Members& members, std::string_view key) {
    for (const JsonMember& member : members) {
        if (member.key == key) return &member.value;
    }
    return nullptr;
}

const Members* object_member(const Members& members, std::string_view key) {
    const JsonValue* value = find_member(members, key);
    return value != nullptr && value->is_object() ? &value->members : nullptr;
}

const std::vector<JsonValue>* array_member(const Members& members, std::string_view key) {
    const JsonValue* value = find_member(members, key);
    return value != nullptr && value->is_array() ? &value->elements : nullptr;
}

std::string text_or(const Members& members, std::string_view key, std::string_view fallback) {
    std::optional<std::string> text = json_get_string(members, key);
    return text ? std::move(*text) : std::string(fallback);
}

Decimal decimal_or(const Members& members, std::string_view key, Decimal fallback) {
    return json_get_decimal(members, key).value_or(fallback);
}

// For the fields whose default stays when the key gives nothing (a null does not clear them).
template <class Field>
void replace_if_found(Field& field, std::optional<std::string> found) {
    if (found) field = std::move(*found);
}

// Applies `read` to every object element; other elements are skipped. `read` appends to the
// list itself, so that it can also decide to skip an object.
template <class T, class Read>
std::vector<T> read_objects(const Members& root, std::string_view key, Read read) {
    std::vector<T> items;
    const std::vector<JsonValue>* elements = array_member(root, key);
    if (elements == nullptr) return items;
    items.reserve(elements->size());
    for (const JsonValue& element : *elements) {
        if (element.is_object()) read(element.members, items);
    }
    return items;
}

Address read_address(const Members& members) {
    Address address;
    address.street = text_or(members, "street", "");
    address.line2 = json_get_string(members, "line2");
    address.city = text_or(members, "city", "");
    address.postal_code = text_or(members, "postal_code", "");
    address.subdivision = json_get_string(members, "subdivision");
    address.country_code = text_or(members, "country_code", "DE");
    return address;
}

std::optional<Contact> read_contact(const Members& members) {
    Contact contact{json_get_string(members, "name"), json_get_string(members, "phone"),
                    json_get_string(members, "email")};
    if (!contact.name && !contact.phone && !contact.email) return std::nullopt;
    return contact;
}

std::vector<Note> read_notes(const Members& root) {
    std::vector<Note> notes;
    const std::vector<JsonValue>* elements = array_member(root, "notes");
    if (elements == nullptr) return notes;
    for (const JsonValue& element : *elements) {
        // A bare string is a note as it stands, even when empty; an object needs usable content.
        if (element.type == JsonValue::Type::String) {
            notes.push_back(Note{std::nullopt, element.text});
        } else if (element.is_object()) {
            std::optional<std::string> content = json_get_string(element.members, "content");
            if (content) {
                notes.push_back(
                    Note{json_get_string(element.members, "subject_code"), std::move(*content)});
            }
        }
    }
    return notes;
}

void read_preceding_invoice(const Members& members, std::vector<PrecedingInvoice>& out) {
    std::optional<std::string> number = json_get_string(members, "number");
    if (!number) return;
    out.push_back(PrecedingInvoice{std::move(*number), json_get_string(members, "issue_date")});
}

void read_payment_means(const Members& members, std::vector<PaymentMeans>& out) {
    PaymentMeans& means = out.emplace_back();
    means.type_code = text_or(members, "type_code", "58");
    means.information = json_get_string(members, "information");
    means.payment_id = json_get_string(members, "payment_id");
    means.iban = json_get_string(members, "iban");
    means.account_name = json_get_string(members, "account_name");
    means.bic = json_get_string(members, "bic");
}

void read_allowance_charge(const Members& members, std::vector<AllowanceCharge>& out) {
    AllowanceCharge& record = out.emplace_back();
    record.is_charge = json_get_bool(members, "is_charge").value_or(false);
    record.amount = decimal_or(members, "amount", Decimal::zero());
    record.base_amount = json_get_decimal(members, "base_amount");
    record.percent = json_get_decimal(members, "percent");
    record.reason_code = json_get_string(members, "reason_code");
    record.reason = json_get_string(members, "reason");
    record.tax_category = json_get_string(members, "tax_category");
    record.tax_rate = json_get_decimal(members, "tax_rate");
}

void read_tax_breakdown(const Members& members, std::vector<TaxBreakdown>& out) {
    TaxBreakdown& entry = out.emplace_back();
    entry.category_code = text_or(members, "category_code", "S");
    entry.rate_percent = decimal_or(members, "rate_percent", Decimal::zero());
    entry.taxable_amount = decimal_or(members, "taxable_amount", Decimal::zero());
    entry.tax_amount = decimal_or(members, "tax_amount", Decimal::zero());
    entry.exemption_reason = json_get_string(members, "exemption_reason");
    entry.exemption_reason_code = json_get_string(members, "exemption_reason_code");
}

InvoiceLine read_line(const Members& members, std::size_t position) {
    std::string number = std::to_string(position);
    InvoiceLine line;
    line.id = text_or(members, "id", number);
    line.name = text_or(members, "name", "Item " + number);
    line.description = json_get_string(members, "description");
    line.note = json_get_string(members, "note");
    line.seller_item_id = json_get_string(members, "seller_item_id");
    line.buyer_item_id = json_get_string(members, "buyer_item_id");
    line.order_line_id = json_get_string(members, "order_line_id");
    line.quantity = decimal_or(members, "quantity", Decimal::one());
    line.unit_code = text_or(members, "unit_code", "C62");
    line.net_price = decimal_or(members, "net_price", Decimal::zero());
    line.base_quantity = decimal_or(members, "base_quantity", Decimal::one());
    std::optional<Decimal> amount = json_get_decimal(members, "line_extension_amount");
    // Only survives when the input brings its own totals; recalculate replaces it otherwise.
    line.line_extension_amount =
        amount ? *amount : round_decimal(multiply_decimal(line.net_price, line.quantity), 2);
    line.tax_category = text_or(members, "tax_category", "S");
    line.tax_rate = decimal_or(members, "tax_rate", Decimal::from_int(19));
    line.period_start = json_get_string(members, "period_start");
    line.period_end = json_get_string(members, "period_end");
    return line;
}

std::vector<InvoiceLine> read_lines(const Members& root) {
    std::vector<InvoiceLine> lines;
    const std::vector<JsonValue>* elements = array_member(root, "lines");
    if (elements == nullptr) return lines;
    lines.reserve(elements->size());
    // Elements that are not objects are skipped but still take up their position.
    for (std::size_t i = 0; i < elements->size(); ++i) {
        const JsonValue& element = (*elements)[i];
        if (element.is_object()) lines.push_back(read_line(element.members, i + 1));
    }
    return lines;
}

Totals read_totals(const Members& members) {
    Totals totals;
    totals.line_extension_amount = decimal_or(members, "line_extension_amount", Decimal::zero());
    totals.allowance_total_amount = decimal_or(members, "allowance_total_amount", Decimal::zero());
    totals.charge_total_amount = decimal_or(members, "charge_total_amount", Decimal::zero());
    totals.tax_exclusive_amount = decimal_or(members, "tax_exclusive_amount", Decimal::zero());
    totals.tax_total_amount = decimal_or(members, "tax_total_amount", Decimal::zero());
    totals.tax_inclusive_amount = decimal_or(members, "tax_inclusive_amount", Decimal::zero());
    totals.prepaid_amount = decimal_or(members, "prepaid_amount", Decimal::zero());
    totals.rounding_amount = decimal_or(members, "rounding_amount", Decimal::zero());
    totals.payable_amount = decimal_or(members, "payable_amount", Decimal::zero());
    return totals;
}

void read_root(const Members& root, Invoice& invoice) {
    if (std::optional<std::string> profile = json_get_string(root, "profile")) {
        invoice.profile = profile_from_text(*profile);
        invoice.customization_id = std::string(profile_customization_id(invoice.profile));
    }
    // Read after "profile" so that an explicit identifier decides the profile.
    if (std::optional<std::string> id = json_get_string(root, "customization_id")) {
        invoice.profile = profile_from_text(*id);
        invoice.customization_id = std::move(*id);
    }
    replace_if_found(invoice.business_process, json_get_string(root, "business_process"));
    replace_if_found(invoice.invoice_number, json_get_string(root, "invoice_number"));
    replace_if_found(invoice.issue_date, json_get_string(root, "issue_date"));
    invoice.due_date = json_get_string(root, "due_date");
    replace_if_found(invoice.type_code, json_get_string(root, "type_code"));
    replace_if_found(invoice.currency, json_get_string(root, "currency"));
    invoice.buyer_reference = json_get_string(root, "buyer_reference");
    invoice.order_reference = json_get_string(root, "order_reference");
    invoice.contract_reference = json_get_string(root, "contract_reference");
    invoice.project_reference = json_get_string(root, "project_reference");
    invoice.delivery_date = json_get_string(root, "delivery_date");
    invoice.period_start = json_get_string(root, "period_start");
    invoice.period_end = json_get_string(root, "period_end");
    invoice.payment_terms = json_get_string(root, "payment_terms");
    if (const Members* seller = object_member(root, "seller")) {
        invoice.seller = party_from_json(*seller);
    }
    if (const Members* buyer = object_member(root, "buyer")) {
        invoice.buyer = party_from_json(*buyer);
    }
    invoice.notes = read_notes(root);
    invoice.preceding_invoices =
        read_objects<PrecedingInvoice>(root, "preceding_invoices", read_preceding_invoice);
    invoice.payment_means = read_objects<PaymentMeans>(root, "payment_means", read_payment_means);
    invoice.allowances_charges =
        read_objects<AllowanceCharge>(root, "allowances_charges", read_allowance_charge);
    invoice.lines = read_lines(root);
    invoice.tax_breakdowns = read_objects<TaxBreakdown>(root, "tax_breakdowns", read_tax_breakdown);
}

}  // namespace

std::optional<std::string> json_get_string(const Members& members, std::string_view key) {
    const JsonValue* value = find_member(members, key);
    if (value == nullptr) return std::nullopt;
    if (value->type == JsonValue::Type::Number) return value->text;
    // Kept untrimmed: blankness only decides whether the text counts.
    if (value->type == JsonValue::Type::String && !is_blank(value->text)) return value->text;
    return std::nullopt;
}

std::optional<bool> json_get_bool(const Members& members, std::string_view key) {
    const JsonValue* value = find_member(members, key);
    if (value == nullptr || value->type != JsonValue::Type::Bool) return std::nullopt;
    return value->boolean;
}

std::optional<Decimal> json_get_decimal(const Members& members, std::string_view key) {
    const JsonValue* value = find_member(members, key);
    if (value == nullptr) return std::nullopt;
    if (value->type != JsonValue::Type::Number && value->type != JsonValue::Type::String) {
        return std::nullopt;
    }
    Result<Decimal> parsed = parse_decimal(value->text);
    if (!parsed.ok()) return std::nullopt;
    return parsed.value();
}

Party party_from_json(const Members& members) {
    Party party;
    party.id = json_get_string(members, "id");
    party.name = text_or(members, "name", "");
    party.trading_name = json_get_string(members, "trading_name");
    party.registration_id = json_get_string(members, "registration_id");
    party.vat_id = json_get_string(members, "vat_id");
    party.tax_number = json_get_string(members, "tax_number");
    party.legal_form = json_get_string(members, "legal_form");
    party.endpoint_id = json_get_string(members, "endpoint_id");
    party.endpoint_scheme = json_get_string(members, "endpoint_scheme");
    // Without an address object every address text stays empty; "DE" is the default of a
    // given address only.
    if (const Members* address = object_member(members, "address")) {
        party.address = read_address(*address);
    }
    if (const Members* contact = object_member(members, "contact")) {
        party.contact = read_contact(*contact);
    }
    return party;
}

Result<Invoice> invoice_from_json(std::string_view text) {
    if (text.size() > MAX_JSON_BYTES) {
        return Error(Error::Kind::Limit,
                     "JSON input exceeds " + std::to_string(MAX_JSON_BYTES) + " bytes");
    }
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());

    // Only the root value is read; whatever follows it is not looked at.
    JsonCursor cursor{text, 0};
    Result<JsonValue> parsed = parse_json_value(cursor, 0);
    if (!parsed.ok()) return parsed.take_error();
    const JsonValue& root = parsed.value();
    if (!root.is_object()) {
        return Error(Error::Kind::Json, "Invoice JSON root must be an object");
    }

    Invoice invoice = default_invoice();
    read_root(root.members, invoice);

    // Written totals are kept, with the line amounts and breakdowns they belong to, unless
    // the input asks for recalculation; without totals there is nothing to keep.
    if (const Members* totals = object_member(root.members, "totals")) {
        invoice.totals = read_totals(*totals);
        if (json_get_bool(root.members, "recalculate").value_or(false)) recalculate(invoice);
    } else {
        recalculate(invoice);
    }
    return invoice;
}

}  // namespace brenmoorwick
