// Feeds arbitrary bytes to the CII reader. A failure must come back as an XML, limit or parse
// error; an invoice that comes back must be written and read again into the same invoice, apart
// from what the written form cannot carry (made explicit in `as_carried` below).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "brenmoorwick/cii.hpp"
#include "brenmoorwick/text.hpp"
#include "brenmoorwick/xml.hpp"

namespace brenmoorwick {
namespace {

// Characters XML 1.0 cannot carry are written as U+FFFD.
std::string carried_text(std::string_view text) {
    // The text is escaped and parsed by the library's own XML code, so whatever replacement those
    // apply is also what the expected invoice holds. Text they cannot round-trip aborts the run.
    Result<XmlDocument> element = parse_xml("<a>" + xml_escape(text) + "</a>");
    if (!element.ok()) std::abort();
    return std::string(element.value().text);
}

// Each carry overload rewrites a field in place into what one write-and-read leaves of it.
void carry(std::string& text) {
    text = carried_text(text);
}

void carry(OptText& text) {
    // An absent optional stays absent; only present text is carried.
    if (text) carry(*text);
}

// Dates go out without hyphens and come back in ISO form only from eight digits.
void carry_date(std::string& date) {
    // Hyphens are stripped from the trimmed date, so YYYY-MM-DD becomes YYYYMMDD, the form
    // cii_date_to_iso reads back.
    std::string digits;
    for (char c : trim(date)) {
        if (c != '-') digits.push_back(c);
    }
    date = cii_date_to_iso(carried_text(digits));
}

// A date that goes out empty comes back absent.
void carry_date(OptText& date) {
    if (!date) return;
    carry_date(*date);
    // Emptiness is tested after conversion, since the converted text is what the second read sees.
    if (date->empty()) date.reset();
}

Decimal cents(Decimal value) {
    // Every amount is compared at two decimal places, rounded the way round_decimal rounds.
    return round_decimal(value, 2);
}

bool is_category_o(std::string_view category) {
    // Category O is matched in either case. Under it, the expected tax rate is dropped or zeroed.
    return category == "O" || category == "o";
}

void carry(Party& party) {
    for (OptText* text :
         {&party.id, &party.trading_name, &party.registration_id, &party.vat_id, &party.tax_number,
          &party.legal_form, &party.endpoint_id, &party.endpoint_scheme, &party.address.line2,
          &party.address.subdivision}) {
        carry(*text);
    }
    for (std::string* text : {&party.name, &party.address.street, &party.address.city,
                              &party.address.postal_code, &party.address.country_code}) {
        carry(*text);
    }
    if (party.contact) {
        carry(party.contact->name);
        carry(party.contact->phone);
        carry(party.contact->email);
    }
    // An endpoint id that has no scheme is expected back with the scheme "EM".
    if (party.endpoint_id && !party.endpoint_scheme) party.endpoint_scheme = "EM";
}

void carry(AllowanceCharge& record, bool document_level) {
    record.amount = cents(record.amount);
    if (record.base_amount) record.base_amount = cents(*record.base_amount);
    carry(record.reason_code);
    carry(record.reason);
    // Line-level allowances and charges come back without a tax category or rate, so both are
    // cleared.
    if (!document_level) {
        record.tax_category.reset();
        record.tax_rate.reset();
        return;
    }
    // A document-level record with no category is expected back as "S". Under category O it is
    // expected without a rate.
    if (!record.tax_category) record.tax_category = "S";
    carry(record.tax_category);
    if (is_category_o(*record.tax_category)) record.tax_rate.reset();
}

// What one pass through write_cii and read_cii is expected to give for an invoice read_cii made.
Invoice as_carried(Invoice invoice) {
    // The warnings of the first read are cleared, so the comparison ignores them.
    invoice.conversion_warnings.clear();
    // Below the Basic profile, lines are not expected back: they are dropped and their sum is set
    // to zero.
    if (invoice.profile < Profile::Basic) {
        invoice.lines.clear();
        invoice.totals.line_extension_amount = Decimal::zero();
    }
    for (OptText* text :
         {&invoice.business_process, &invoice.buyer_reference, &invoice.order_reference,
          &invoice.contract_reference, &invoice.project_reference, &invoice.payment_terms}) {
        carry(*text);
    }
    for (std::string* text : {&invoice.customization_id, &invoice.invoice_number,
                              &invoice.type_code, &invoice.currency}) {
        carry(*text);
    }
    carry_date(invoice.issue_date);
    for (OptText* date :
         {&invoice.due_date, &invoice.delivery_date, &invoice.period_start, &invoice.period_end}) {
        carry_date(*date);
    }
    carry(invoice.seller);
    carry(invoice.buyer);
    for (Note& note : invoice.notes) {
        carry(note.content);
        carry(note.subject_code);
    }
    for (PrecedingInvoice& preceding : invoice.preceding_invoices) {
        carry(preceding.number);
        carry_date(preceding.issue_date);
    }
    for (PaymentMeans& means : invoice.payment_means) {
        for (OptText* text : {&means.information, &means.payment_id, &means.iban,
                              &means.account_name, &means.bic}) {
            carry(*text);
        }
        carry(means.type_code);
    }
    for (AllowanceCharge& record : invoice.allowances_charges) carry(record, true);
    for (TaxBreakdown& tax : invoice.tax_breakdowns) {
        carry(tax.category_code);
        carry(tax.exemption_reason);
        carry(tax.exemption_reason_code);
        tax.taxable_amount = cents(tax.taxable_amount);
        tax.tax_amount = cents(tax.tax_amount);
        // A category O breakdown keeps no rate, so zero is expected whatever the first read gave.
        if (is_category_o(tax.category_code)) tax.rate_percent = Decimal::zero();
    }
    Totals& t = invoice.totals;
    for (Decimal* amount :
         {&t.line_extension_amount, &t.allowance_total_amount, &t.charge_total_amount,
          &t.tax_exclusive_amount, &t.tax_total_amount, &t.tax_inclusive_amount, &t.prepaid_amount,
          &t.rounding_amount, &t.payable_amount}) {
        *amount = cents(*amount);
    }
    for (InvoiceLine& line : invoice.lines) {
        for (std::string* text : {&line.id, &line.name, &line.tax_category}) carry(*text);
        for (OptText* text : {&line.description, &line.note, &line.seller_item_id,
                              &line.buyer_item_id, &line.order_line_id}) {
            carry(*text);
        }
        // The billed quantity names the unit, and never with an empty code.
        if (line.unit_code.empty()) line.unit_code = "C62";
        carry(line.unit_code);
        carry_date(line.period_start);
        carry_date(line.period_end);
        line.line_extension_amount = cents(line.line_extension_amount);
        // A category O line is expected with a zero rate.
        if (is_category_o(line.tax_category)) line.tax_rate = Decimal::zero();
        // Each line-level record is carried with document_level false, which clears its tax
        // fields.
        for (AllowanceCharge& record : line.allowances_charges) carry(record, false);
    }
    return invoice;
}

}  // namespace
}  // namespace brenmoorwick

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brenmoorwick;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Result<Invoice> first = read_cii(text);
    if (!first.ok()) {
        Error::Kind kind = first.error().kind();
        if (kind != Error::Kind::Xml && kind != Error::Kind::Limit && kind != Error::Kind::Parse)
            std::abort();
        return 0;
    }
    // The second read parses write_cii's output. Only the first invoice is passed through
    // as_carried, so the two must then be exactly equal.
    Result<Invoice> second = read_cii(write_cii(first.value()));
    if (!second.ok()) std::abort();
    if (!(second.value() == as_carried(first.value()))) std::abort();
    return 0;
}
