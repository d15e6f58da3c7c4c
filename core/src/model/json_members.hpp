#pragma once

// The members of the canonical JSON, record by record, in the order they are written. The
// writer and the reader both walk these lists, so a key is named in one place only. Each list
// is a template over the record (const for writing) and a visitor that offers:
//   text(key, field [, default])     a text, or null for an absent optional text
//   required_text(key, field)        a text without which the reader drops the whole record
//   amount / normalized / price(key, field [, default])   a Decimal in that text form
//   optional_normalized(key, field)  an optional Decimal, null when absent
//   read_only(key, field)            an optional Decimal the reader takes and the writer omits
//   flag(key, field)                 a boolean
//   object / optional_object / list(key, field, members)   nested records
// A default is what the reader stores when the key gives nothing; without one the field keeps
// the value the reader started from. Nothing here is public API.

#include "brenmoorwick/decimal.hpp"
#include "brenmoorwick/model.hpp"

namespace brenmoorwick::json_members {

template <class R, class V>
void address(R& record, V& v) {
    v.text("street", record.street);
    v.text("line2", record.line2);
    v.text("city", record.city);
    v.text("postal_code", record.postal_code);
    v.text("subdivision", record.subdivision);
    v.text("country_code", record.country_code, "DE");
}

template <class R, class V>
void contact(R& record, V& v) {
    v.text("name", record.name);
    v.text("phone", record.phone);
    v.text("email", record.email);
}

template <class R, class V>
void party(R& record, V& v) {
    v.text("id", record.id);
    v.text("name", record.name);
    v.text("trading_name", record.trading_name);
    v.text("registration_id", record.registration_id);
    v.text("vat_id", record.vat_id);
    v.text("tax_number", record.tax_number);
    v.text("legal_form", record.legal_form);
    v.text("endpoint_id", record.endpoint_id);
    v.text("endpoint_scheme", record.endpoint_scheme);
    v.object("address", record.address, [](auto& r, V& inner) { address(r, inner); });
    v.optional_object("contact", record.contact, [](auto& r, V& inner) { contact(r, inner); });
}

template <class R, class V>
void note(R& record, V& v) {
    v.text("subject_code", record.subject_code);
    v.required_text("content", record.content);
}

template <class R, class V>
void preceding_invoice(R& record, V& v) {
    v.required_text("number", record.number);
    v.text("issue_date", record.issue_date);
}

template <class R, class V>
void payment_means(R& record, V& v) {
    v.text("type_code", record.type_code, "58");
    v.text("information", record.information);
    v.text("payment_id", record.payment_id);
    v.text("iban", record.iban);
    v.text("account_name", record.account_name);
    v.text("bic", record.bic);
}

template <class R, class V>
void allowance_charge(R& record, V& v) {
    v.flag("is_charge", record.is_charge);
    v.amount("amount", record.amount);
    v.read_only("base_amount", record.base_amount);
    v.read_only("percent", record.percent);
    v.text("reason_code", record.reason_code);
    v.text("reason", record.reason);
    v.text("tax_category", record.tax_category);
    v.optional_normalized("tax_rate", record.tax_rate);
}

template <class R, class V>
void tax_breakdown(R& record, V& v) {
    v.text("category_code", record.category_code, "S");
    v.normalized("rate_percent", record.rate_percent);
    v.amount("taxable_amount", record.taxable_amount);
    v.amount("tax_amount", record.tax_amount);
    v.text("exemption_reason", record.exemption_reason);
    v.text("exemption_reason_code", record.exemption_reason_code);
}

template <class R, class V>
void totals(R& record, V& v) {
    v.amount("line_extension_amount", record.line_extension_amount);
    v.amount("allowance_total_amount", record.allowance_total_amount);
    v.amount("charge_total_amount", record.charge_total_amount);
    v.amount("tax_exclusive_amount", record.tax_exclusive_amount);
    v.amount("tax_total_amount", record.tax_total_amount);
    v.amount("tax_inclusive_amount", record.tax_inclusive_amount);
    v.amount("prepaid_amount", record.prepaid_amount);
    v.amount("rounding_amount", record.rounding_amount);
    v.amount("payable_amount", record.payable_amount);
}

// The reader presets id and name from the line's position before walking this list.
template <class R, class V>
void line(R& record, V& v) {
    v.text("id", record.id);
    v.text("name", record.name);
    v.text("description", record.description);
    v.text("note", record.note);
    v.text("seller_item_id", record.seller_item_id);
    v.text("buyer_item_id", record.buyer_item_id);
    v.text("order_line_id", record.order_line_id);
    v.normalized("quantity", record.quantity, Decimal::one());
    v.text("unit_code", record.unit_code, "C62");
    v.price("net_price", record.net_price);
    v.normalized("base_quantity", record.base_quantity, Decimal::one());
    // Only survives when the input brings its own totals; recalculation replaces it otherwise.
    v.amount("line_extension_amount", record.line_extension_amount,
             [&record] { return round2(multiply_decimal(record.net_price, record.quantity)); });
    v.text("tax_category", record.tax_category, "S");
    v.normalized("tax_rate", record.tax_rate, Decimal::from_int(19));
    v.text("period_start", record.period_start);
    v.text("period_end", record.period_end);
}

// The root object. "profile" and "customization_id" decide the profile together; the totals and
// the conversion warnings have rules of their own in the reader and the writer.
template <class R, class V>
void invoice(R& record, V& v) {
    v.profile("profile", "customization_id", record);
    v.text("business_process", record.business_process);
    v.text("invoice_number", record.invoice_number);
    v.text("issue_date", record.issue_date);
    v.text("due_date", record.due_date);
    v.text("type_code", record.type_code);
    v.text("currency", record.currency);
    v.text("buyer_reference", record.buyer_reference);
    v.text("order_reference", record.order_reference);
    v.text("contract_reference", record.contract_reference);
    v.text("project_reference", record.project_reference);
    v.text("delivery_date", record.delivery_date);
    v.text("period_start", record.period_start);
    v.text("period_end", record.period_end);
    v.text("payment_terms", record.payment_terms);
    v.object("seller", record.seller, [](auto& r, V& inner) { party(r, inner); });
    v.object("buyer", record.buyer, [](auto& r, V& inner) { party(r, inner); });
    v.list("notes", record.notes, [](auto& r, V& inner) { note(r, inner); });
    v.list("preceding_invoices", record.preceding_invoices,
           [](auto& r, V& inner) { preceding_invoice(r, inner); });
    v.list("payment_means", record.payment_means,
           [](auto& r, V& inner) { payment_means(r, inner); });
    v.list("allowances_charges", record.allowances_charges,
           [](auto& r, V& inner) { allowance_charge(r, inner); });
    v.list("tax_breakdowns", record.tax_breakdowns,
           [](auto& r, V& inner) { tax_breakdown(r, inner); });
    v.totals("totals", record.totals, [](auto& r, V& inner) { totals(r, inner); });
    v.list("lines", record.lines, [](auto& r, V& inner) { line(r, inner); });
    v.warnings("conversion_warnings", record.conversion_warnings);
}

}  // namespace brenmoorwick::json_members
