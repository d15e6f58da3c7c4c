#include "brenmoorwick/json.hpp"
#include "brenmoorwick/model.hpp"

namespace brenmoorwick {

namespace {

void write_text(JsonWriter& out, std::string_view key, std::string_view value) {
    out.key(key).string(value);
}

// Spelled out, or a std::string would convert to a view and to an optional text alike.
void write_text(JsonWriter& out, std::string_view key, const std::string& value) {
    out.key(key).string(value);
}

void write_text(JsonWriter& out, std::string_view key, const OptText& value) {
    out.key(key).string_or_null(value);
}

void write_amount(JsonWriter& out, std::string_view key, Decimal value) {
    out.key(key).string(format_decimal(value, 2));
}

void write_normalized(JsonWriter& out, std::string_view key, Decimal value) {
    out.key(key).string(format_normalized(value));
}

// Writes `"key":[...]` with one object per element, its members written by `write_members`.
template <class T, class WriteMembers>
void write_array(JsonWriter& out, std::string_view key, const std::vector<T>& items,
                 WriteMembers write_members) {
    out.key(key).open_array();
    for (const T& item : items) {
        out.open_object();
        write_members(item);
        out.close();
    }
    out.close();
}

void write_party(JsonWriter& out, const Party& party) {
    out.open_object();
    write_text(out, "id", party.id);
    write_text(out, "name", party.name);
    write_text(out, "trading_name", party.trading_name);
    write_text(out, "registration_id", party.registration_id);
    write_text(out, "vat_id", party.vat_id);
    write_text(out, "tax_number", party.tax_number);
    write_text(out, "legal_form", party.legal_form);
    write_text(out, "endpoint_id", party.endpoint_id);
    write_text(out, "endpoint_scheme", party.endpoint_scheme);

    const Address& address = party.address;
    out.key("address").open_object();
    write_text(out, "street", address.street);
    write_text(out, "line2", address.line2);
    write_text(out, "city", address.city);
    write_text(out, "postal_code", address.postal_code);
    write_text(out, "subdivision", address.subdivision);
    write_text(out, "country_code", address.country_code);
    out.close();

    out.key("contact");
    if (party.contact) {
        out.open_object();
        write_text(out, "name", party.contact->name);
        write_text(out, "phone", party.contact->phone);
        write_text(out, "email", party.contact->email);
        out.close();
    } else {
        out.null();
    }
    out.close();
}

}  // namespace

std::string invoice_to_json(const Invoice& invoice) {
    JsonWriter out(2048);
    out.open_object();
    write_text(out, "profile", profile_name(invoice.profile));
    write_text(out, "customization_id", invoice.customization_id);
    write_text(out, "business_process", invoice.business_process);
    write_text(out, "invoice_number", invoice.invoice_number);
    write_text(out, "issue_date", invoice.issue_date);
    write_text(out, "due_date", invoice.due_date);
    write_text(out, "type_code", invoice.type_code);
    write_text(out, "currency", invoice.currency);
    write_text(out, "buyer_reference", invoice.buyer_reference);
    write_text(out, "order_reference", invoice.order_reference);
    write_text(out, "contract_reference", invoice.contract_reference);
    write_text(out, "project_reference", invoice.project_reference);
    write_text(out, "delivery_date", invoice.delivery_date);
    write_text(out, "period_start", invoice.period_start);
    write_text(out, "period_end", invoice.period_end);
    write_text(out, "payment_terms", invoice.payment_terms);

    out.key("seller");
    write_party(out, invoice.seller);
    out.key("buyer");
    write_party(out, invoice.buyer);

    write_array(out, "notes", invoice.notes, [&](const Note& note) {
        write_text(out, "subject_code", note.subject_code);
        write_text(out, "content", note.content);
    });
    write_array(out, "preceding_invoices", invoice.preceding_invoices,
                [&](const PrecedingInvoice& preceding) {
                    write_text(out, "number", preceding.number);
                    write_text(out, "issue_date", preceding.issue_date);
                });
    write_array(out, "payment_means", invoice.payment_means, [&](const PaymentMeans& means) {
        write_text(out, "type_code", means.type_code);
        write_text(out, "information", means.information);
        write_text(out, "payment_id", means.payment_id);
        write_text(out, "iban", means.iban);
        write_text(out, "account_name", means.account_name);
        write_text(out, "bic", means.bic);
    });
    write_array(out, "allowances_charges", invoice.allowances_charges,
                [&](const AllowanceCharge& record) {
                    out.key("is_charge").boolean(record.is_charge);
                    write_amount(out, "amount", record.amount);
                    write_text(out, "reason_code", record.reason_code);
                    write_text(out, "reason", record.reason);
                    write_text(out, "tax_category", record.tax_category);
                    OptText rate;
                    if (record.tax_rate) rate = format_normalized(*record.tax_rate);
                    write_text(out, "tax_rate", rate);
                });
    write_array(out, "tax_breakdowns", invoice.tax_breakdowns, [&](const TaxBreakdown& entry) {
        write_text(out, "category_code", entry.category_code);
        write_normalized(out, "rate_percent", entry.rate_percent);
        write_amount(out, "taxable_amount", entry.taxable_amount);
        write_amount(out, "tax_amount", entry.tax_amount);
        write_text(out, "exemption_reason", entry.exemption_reason);
        write_text(out, "exemption_reason_code", entry.exemption_reason_code);
    });

    const Totals& totals = invoice.totals;
    out.key("totals").open_object();
    write_amount(out, "line_extension_amount", totals.line_extension_amount);
    write_amount(out, "allowance_total_amount", totals.allowance_total_amount);
    write_amount(out, "charge_total_amount", totals.charge_total_amount);
    write_amount(out, "tax_exclusive_amount", totals.tax_exclusive_amount);
    write_amount(out, "tax_total_amount", totals.tax_total_amount);
    write_amount(out, "tax_inclusive_amount", totals.tax_inclusive_amount);
    write_amount(out, "prepaid_amount", totals.prepaid_amount);
    write_amount(out, "rounding_amount", totals.rounding_amount);
    write_amount(out, "payable_amount", totals.payable_amount);
    out.close();

    write_array(out, "lines", invoice.lines, [&](const InvoiceLine& line) {
        write_text(out, "id", line.id);
        write_text(out, "name", line.name);
        write_text(out, "description", line.description);
        write_text(out, "note", line.note);
        write_text(out, "seller_item_id", line.seller_item_id);
        write_text(out, "buyer_item_id", line.buyer_item_id);
        write_text(out, "order_line_id", line.order_line_id);
        write_normalized(out, "quantity", line.quantity);
        write_text(out, "unit_code", line.unit_code);
        out.key("net_price").string(format_price(line.net_price));
        write_normalized(out, "base_quantity", line.base_quantity);
        write_amount(out, "line_extension_amount", line.line_extension_amount);
        write_text(out, "tax_category", line.tax_category);
        write_normalized(out, "tax_rate", line.tax_rate);
        write_text(out, "period_start", line.period_start);
        write_text(out, "period_end", line.period_end);
    });

    if (!invoice.conversion_warnings.empty()) {
        out.key("conversion_warnings").open_array();
        for (const std::string& warning : invoice.conversion_warnings) out.string(warning);
        out.close();
    }
    out.close();
    return out.take();
}

}  // namespace brenmoorwick
