#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brenmoorwick/decimal.hpp"
#include "brenmoorwick/error.hpp"

namespace brenmoorwick {

// ---------------------------------------------------------------------------------------------
// The canonical invoice. Field names are the keys of the canonical JSON.

using OptText = std::optional<std::string>;

// Ordered: the later a profile, the more rules apply.
enum class Profile : std::uint8_t {
    Minimum,
    BasicWl,
    Basic,
    En16931,
    Extended,
    XRechnung,
    PeppolBis3
};

enum class Language { De, En };

struct Address {
    std::string street;
    OptText line2;
    std::string city;
    std::string postal_code;
    OptText subdivision;
    std::string country_code;
    bool operator==(const Address&) const = default;
};

struct Contact {
    OptText name;
    OptText phone;
    OptText email;
    bool operator==(const Contact&) const = default;
};

struct Party {
    OptText id;
    std::string name;
    OptText trading_name;
    OptText registration_id;
    OptText vat_id;
    OptText tax_number;
    OptText legal_form;
    OptText endpoint_id;
    OptText endpoint_scheme;
    Address address;
    std::optional<Contact> contact;
    bool operator==(const Party&) const = default;
};

struct Note {
    OptText subject_code;
    std::string content;
    bool operator==(const Note&) const = default;
};

struct PrecedingInvoice {
    std::string number;
    OptText issue_date;
    bool operator==(const PrecedingInvoice&) const = default;
};

struct PaymentMeans {
    std::string type_code;
    OptText information;
    OptText payment_id;
    OptText iban;
    OptText account_name;
    OptText bic;
    bool operator==(const PaymentMeans&) const = default;
};

struct AllowanceCharge {
    bool is_charge = false;
    Decimal amount;
    std::optional<Decimal> base_amount;
    std::optional<Decimal> percent;
    OptText reason_code;
    OptText reason;
    OptText tax_category;
    std::optional<Decimal> tax_rate;
    bool operator==(const AllowanceCharge&) const = default;
};

struct TaxBreakdown {
    std::string category_code;
    Decimal rate_percent;
    Decimal taxable_amount;
    Decimal tax_amount;
    OptText exemption_reason;
    OptText exemption_reason_code;
    bool operator==(const TaxBreakdown&) const = default;
};

struct Totals {
    Decimal line_extension_amount;
    Decimal allowance_total_amount;
    Decimal charge_total_amount;
    Decimal tax_exclusive_amount;
    Decimal tax_total_amount;
    Decimal tax_inclusive_amount;
    Decimal prepaid_amount;
    Decimal rounding_amount;
    Decimal payable_amount;
    bool operator==(const Totals&) const = default;
};

struct InvoiceLine {
    std::string id;
    std::string name;
    OptText description;
    OptText note;
    OptText seller_item_id;
    OptText buyer_item_id;
    OptText order_line_id;
    Decimal quantity;
    std::string unit_code;
    Decimal net_price;
    Decimal base_quantity;
    Decimal line_extension_amount;
    std::string tax_category;
    Decimal tax_rate;
    OptText period_start;
    OptText period_end;
    std::vector<AllowanceCharge> allowances_charges;
    bool operator==(const InvoiceLine&) const = default;
};

struct Invoice {
    Profile profile = Profile::XRechnung;
    std::string customization_id;
    OptText business_process;
    std::string invoice_number;
    std::string issue_date;
    OptText due_date;
    std::string type_code;
    std::string currency;
    OptText buyer_reference;
    OptText order_reference;
    OptText contract_reference;
    OptText project_reference;
    OptText delivery_date;
    OptText period_start;
    OptText period_end;
    OptText payment_terms;
    Party seller;
    Party buyer;
    std::vector<Note> notes;
    std::vector<PrecedingInvoice> preceding_invoices;
    std::vector<PaymentMeans> payment_means;
    std::vector<AllowanceCharge> allowances_charges;
    std::vector<TaxBreakdown> tax_breakdowns;
    Totals totals;
    std::vector<InvoiceLine> lines;
    std::vector<std::string> conversion_warnings;
    bool operator==(const Invoice&) const = default;
};

std::string_view profile_name(Profile profile);
std::string_view profile_customization_id(Profile profile);
Profile profile_from_text(std::string_view text);

// The starting value of every reader and of the example invoices: an empty XRechnung invoice.
Invoice default_invoice();
bool is_credit_note(const Invoice& invoice);
// The CII and UBL writers give no VAT rate for category "O" (not subject to VAT) on lines,
// allowances and charges; a tax breakdown keeps its rate, which XRechnung requires in every one.
// The test is on the stored text, exact but for the letter's case: " O" keeps its rate.
bool carries_no_vat_rate(std::string_view category);
// The payment terms as the CII and UBL writers give them. Structured groups such as cash
// discount terms ("#SKONTO#TAGE=14#PROZENT=2.00#") must be followed by a line feed in XRechnung,
// which reads each line with its white space trimmed; the readers trim that line feed away. So
// when the last line, less trailing spaces and tabs, ends in a "#...#" group and the text does
// not already end with a line feed, one is put back. Any other text is written as stored.
OptText payment_terms_as_written(const OptText& terms);
std::string_view document_title(const Invoice& invoice, Language language);
// German exactly when the text, trimmed, is "de" in any ASCII case; English for everything else
// ("deu", "de-DE", "en", the empty text).
Language language_from_text(std::string_view text);

// ---------------------------------------------------------------------------------------------
// Recalculation: line amounts, the VAT breakdown and the document totals from the lines.

// A line's net amount: quantity over base quantity (one when zero) times the net price, with the
// line's own allowances and charges, rounded to 2 places. Recalculation stores it and the line
// rule compares with it.
Decimal line_net_amount(const InvoiceLine& line);

void recalculate(Invoice& invoice);

// ---------------------------------------------------------------------------------------------
// Canonical JSON: one compact line, keys in a fixed order, every Decimal a string. The reader is
// lenient: what is missing, null, of the wrong type or blank keeps the field's default.

// The most entries the reader takes from all the invoice's lists together (lines, notes,
// breakdowns and the rest), as the XML readers are bounded by their element limit; more is an
// Error::Limit.
inline constexpr std::size_t MAX_JSON_LIST_ENTRIES = 100000;

std::string invoice_to_json(const Invoice& invoice);
Result<Invoice> invoice_from_json(std::string_view text);

// ---------------------------------------------------------------------------------------------
// The five example invoices.

Invoice preset_b2b_de();
Invoice preset_b2g_xrechnung();
Invoice preset_reverse_charge();
Invoice preset_kleinunternehmer();
Invoice preset_credit_note();

}  // namespace brenmoorwick
