#include "brenmoorwick/model.hpp"
#include "brenmoorwick/text.hpp"

namespace brenmoorwick {

namespace {

void append_key(std::string& out, std::string_view key, bool first) {
    if (!first) out += ',';
    out += '"';
    out += key;
    out += "\":";
}

void append_quoted(std::string& out, std::string_view value) {
    out += '"';
    out += json_escape(value);
    out += '"';
}

void write_amount(std::string& out, std::string_view key, Decimal value, bool first = false) {
    append_key(out, key, first);
    append_quoted(out, format_decimal(value, 2));
}

void write_normalized(std::string& out, std::string_view key, Decimal value) {
    append_key(out, key, false);
    append_quoted(out, format_normalized(value));
}

// Writes `"key":[...]` with one object per element, each closed by `write_members`.
template <class T, class WriteMembers>
void write_array(std::string& out, std::string_view key, const std::vector<T>& items,
                 WriteMembers write_members) {
    append_key(out, key, false);
    out += '[';
    bool first = true;
    for (const T& item : items) {
        if (!first) out += ',';
        first = false;
        out += '{';
        write_members(item);
        out += '}';
    }
    out += ']';
}

}  // namespace

std::string json_escape(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (const char* escape = backslash_escape(c)) {
            out += escape;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            // Every non-ASCII character passes through as its UTF-8 bytes.
            out += c;
        }
    }
    return out;
}

void write_json_field(std::string& out, std::string_view key, std::string_view value, bool first) {
    append_key(out, key, first);
    append_quoted(out, value);
}

void write_json_optional_field(std::string& out, std::string_view key,
                               const std::optional<std::string>& value, bool first) {
    append_key(out, key, first);
    if (value) {
        append_quoted(out, *value);
    } else {
        out += "null";
    }
}

void write_party_json(std::string& out, const Party& party) {
    out += '{';
    write_json_optional_field(out, "id", party.id, true);
    write_json_field(out, "name", party.name, false);
    write_json_optional_field(out, "trading_name", party.trading_name, false);
    write_json_optional_field(out, "registration_id", party.registration_id, false);
    write_json_optional_field(out, "vat_id", party.vat_id, false);
    write_json_optional_field(out, "tax_number", party.tax_number, false);
    write_json_optional_field(out, "legal_form", party.legal_form, false);
    write_json_optional_field(out, "endpoint_id", party.endpoint_id, false);
    write_json_optional_field(out, "endpoint_scheme", party.endpoint_scheme, false);

    const Address& address = party.address;
    out += ",\"address\":{";
    write_json_field(out, "street", address.street, true);
    write_json_optional_field(out, "line2", address.line2, false);
    write_json_field(out, "city", address.city, false);
    write_json_field(out, "postal_code", address.postal_code, false);
    write_json_optional_field(out, "subdivision", address.subdivision, false);
    write_json_field(out, "country_code", address.country_code, false);
    out += '}';

    out += ",\"contact\":";
    if (party.contact) {
        out += '{';
        write_json_optional_field(out, "name", party.contact->name, true);
        write_json_optional_field(out, "phone", party.contact->phone, false);
        write_json_optional_field(out, "email", party.contact->email, false);
        out += '}';
    } else {
        out += "null";
    }
    out += '}';
}

std::string invoice_to_json(const Invoice& invoice) {
    std::string out;
    out.reserve(2048);
    out += '{';
    write_json_field(out, "profile", profile_name(invoice.profile), true);
    write_json_field(out, "customization_id", invoice.customization_id, false);
    write_json_optional_field(out, "business_process", invoice.business_process, false);
    write_json_field(out, "invoice_number", invoice.invoice_number, false);
    write_json_field(out, "issue_date", invoice.issue_date, false);
    write_json_optional_field(out, "due_date", invoice.due_date, false);
    write_json_field(out, "type_code", invoice.type_code, false);
    write_json_field(out, "currency", invoice.currency, false);
    write_json_optional_field(out, "buyer_reference", invoice.buyer_reference, false);
    write_json_optional_field(out, "order_reference", invoice.order_reference, false);
    write_json_optional_field(out, "contract_reference", invoice.contract_reference, false);
    write_json_optional_field(out, "project_reference", invoice.project_reference, false);
    write_json_optional_field(out, "delivery_date", invoice.delivery_date, false);
    write_json_optional_field(out, "period_start", invoice.period_start, false);
    write_json_optional_field(out, "period_end", invoice.period_end, false);
    write_json_optional_field(out, "payment_terms", invoice.payment_terms, false);

    out += ",\"seller\":";
    write_party_json(out, invoice.seller);
    out += ",\"buyer\":";
    write_party_json(out, invoice.buyer);

    write_array(out, "notes", invoice.notes, [&](const Note& note) {
        write_json_optional_field(out, "subject_code", note.subject_code, true);
        write_json_field(out, "content", note.content, false);
    });
    write_array(out, "preceding_invoices", invoice.preceding_invoices,
                [&](const PrecedingInvoice& preceding) {
                    write_json_field(out, "number", preceding.number, true);
                    write_json_optional_field(out, "issue_date", preceding.issue_date, false);
                });
    write_array(out, "payment_means", invoice.payment_means, [&](const PaymentMeans& means) {
        write_json_field(out, "type_code", means.type_code, true);
        write_json_optional_field(out, "information", means.information, false);
        write_json_optional_field(out, "payment_id", means.payment_id, false);
        write_json_optional_field(out, "iban", means.iban, false);
        write_json_optional_field(out, "account_name", means.account_name, false);
        write_json_optional_field(out, "bic", means.bic, false);
    });
    write_array(out, "allowances_charges", invoice.allowances_charges,
                [&](const AllowanceCharge& record) {
                    append_key(out, "is_charge", true);
                    out += record.is_charge ? "true" : "false";
                    write_amount(out, "amount", record.amount);
                    write_json_optional_field(out, "reason_code", record.reason_code, false);
                    write_json_optional_field(out, "reason", record.reason, false);
                    write_json_optional_field(out, "tax_category", record.tax_category, false);
                    OptText rate;
                    if (record.tax_rate) rate = format_normalized(*record.tax_rate);
                    write_json_optional_field(out, "tax_rate", rate, false);
                });
    write_array(out, "tax_breakdowns", invoice.tax_breakdowns, [&](const TaxBreakdown& entry) {
        write_json_field(out, "category_code", entry.category_code, true);
        write_normalized(out, "rate_percent", entry.rate_percent);
        write_amount(out, "taxable_amount", entry.taxable_amount);
        write_amount(out, "tax_amount", entry.tax_amount);
        write_json_optional_field(out, "exemption_reason", entry.exemption_reason, false);
        write_json_optional_field(out, "exemption_reason_code", entry.exemption_reason_code, false);
    });

    const Totals& totals = invoice.totals;
    out += ",\"totals\":{";
    write_amount(out, "line_extension_amount", totals.line_extension_amount, true);
    write_amount(out, "allowance_total_amount", totals.allowance_total_amount);
    write_amount(out, "charge_total_amount", totals.charge_total_amount);
    write_amount(out, "tax_exclusive_amount", totals.tax_exclusive_amount);
    write_amount(out, "tax_total_amount", totals.tax_total_amount);
    write_amount(out, "tax_inclusive_amount", totals.tax_inclusive_amount);
    write_amount(out, "prepaid_amount", totals.prepaid_amount);
    write_amount(out, "rounding_amount", totals.rounding_amount);
    write_amount(out, "payable_amount", totals.payable_amount);
    out += '}';

    write_array(out, "lines", invoice.lines, [&](const InvoiceLine& line) {
        write_json_field(out, "id", line.id, true);
        write_json_field(out, "name", line.name, false);
        write_json_optional_field(out, "description", line.description, false);
        write_json_optional_field(out, "note", line.note, false);
        write_json_optional_field(out, "seller_item_id", line.seller_item_id, false);
        write_json_optional_field(out, "buyer_item_id", line.buyer_item_id, false);
        write_json_optional_field(out, "order_line_id", line.order_line_id, false);
        write_normalized(out, "quantity", line.quantity);
        write_json_field(out, "unit_code", line.unit_code, false);
        append_key(out, "net_price", false);
        append_quoted(out, format_price(line.net_price));
        write_normalized(out, "base_quantity", line.base_quantity);
        write_amount(out, "line_extension_amount", line.line_extension_amount);
        write_json_field(out, "tax_category", line.tax_category, false);
        write_normalized(out, "tax_rate", line.tax_rate);
        write_json_optional_field(out, "period_start", line.period_start, false);
        write_json_optional_field(out, "period_end", line.period_end, false);
    });

    if (!invoice.conversion_warnings.empty()) {
        append_key(out, "conversion_warnings", false);
        out += '[';
        for (std::size_t i = 0; i < invoice.conversion_warnings.size(); ++i) {
            if (i > 0) out += ',';
            append_quoted(out, invoice.conversion_warnings[i]);
        }
        out += ']';
    }
    out += '}';
    return out;
}

}  // namespace brenmoorwick
