// Builds invoices from random field values and validates them. Validation must never crash,
// never change the invoice, give the same report twice, and count its findings consistently.

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "brenmoorwick/model.hpp"
#include "brenmoorwick/validation.hpp"

namespace {

using namespace brenmoorwick;

// Texts that steer the rules into their branches; random bytes cover the rest.
constexpr std::array<std::string_view, 24> TEXTS{"",
                                                 " ",
                                                 "EUR",
                                                 "eur",
                                                 "ZWL",
                                                 "DE",
                                                 "de",
                                                 "S",
                                                 " ae ",
                                                 "E",
                                                 "K",
                                                 "L",
                                                 "58",
                                                 "30",
                                                 "381",
                                                 "380",
                                                 "386",
                                                 "2026-12-31",
                                                 "2027-01-01",
                                                 "2026-02-30",
                                                 "09261999-00088-32",
                                                 "99000000-00088-94",
                                                 "DE21012345670001042026",
                                                 "Please transfer \xC3\x9C\xFF"};

// Half the draws take a steering text chosen by index and the rest take up to 24 arbitrary bytes.
// Once the input runs out, ConsumeBool gives false and the random string is empty, so every later
// text field comes out empty.
std::string text(FuzzedDataProvider& data) {
    if (data.ConsumeBool())
        return std::string(TEXTS[data.ConsumeIntegralInRange<std::size_t>(0, TEXTS.size() - 1)]);
    return data.ConsumeRandomLengthString(24);
}

// Absence is tested first so that optional fields are left out about as often as they are filled;
// an exhausted input gives an empty text, not nullopt.
OptText opt_text(FuzzedDataProvider& data) {
    if (data.ConsumeBool()) return std::nullopt;
    return text(data);
}

// The ends of the range, values at the tolerances, and any count at all.
Decimal decimal(FuzzedDataProvider& data) {
    // Only a draw of 5 reaches the default branch. With the input exhausted the range yields 0, so
    // every remaining amount becomes Decimal::max().
    switch (data.ConsumeIntegralInRange<int>(0, 5)) {
        case 0:
            return Decimal::max();
        case 1:
            return Decimal::min();
        case 2:
            return Decimal::from_count(
                data.ConsumeIntegralInRange<std::int64_t>(-30000000, 30000000));
        case 3:
            return Decimal::from_int(data.ConsumeIntegralInRange<std::int64_t>(-1000, 1000));
        case 4: {
            // The signed high half times 2^64 plus the unsigned low half spans the whole signed
            // 128-bit range without overflow: high -1 and low 5 give -2^64 + 5, and high 2^63-1
            // with low 2^64-1 gives 2^127-1.
            Int128 high = data.ConsumeIntegral<std::int64_t>();
            return Decimal::from_count(high * (Int128{1} << 64) +
                                       static_cast<Int128>(data.ConsumeIntegral<std::uint64_t>()));
        }
        default:
            return Decimal::zero();
    }
}

// Each list gets zero to four entries, which keeps invoices small and leaves most bytes for field
// values.
std::size_t count(FuzzedDataProvider& data) {
    return data.ConsumeIntegralInRange<std::size_t>(0, 4);
}

// Only the kind and the amount are drawn; every other field keeps its default.
AllowanceCharge allowance_charge(FuzzedDataProvider& data) {
    AllowanceCharge entry;
    entry.is_charge = data.ConsumeBool();
    entry.amount = decimal(data);
    return entry;
}

Party party(FuzzedDataProvider& data) {
    Party p;
    p.name = text(data);
    p.vat_id = opt_text(data);
    p.tax_number = opt_text(data);
    p.address.city = text(data);
    p.address.postal_code = text(data);
    p.address.country_code = text(data);
    // The three arguments are drawn left to right, because a braced initializer fixes the order in
    // which they are evaluated.
    if (data.ConsumeBool()) p.contact = Contact{opt_text(data), opt_text(data), opt_text(data)};
    return p;
}

// Fields are drawn in a fixed order on top of a default invoice, so the same bytes always build
// the same invoice and any field not drawn keeps its default.
Invoice invoice(FuzzedDataProvider& data) {
    Invoice inv = default_invoice();
    // Every integer from 0 to 6 is cast straight to Profile.
    inv.profile = static_cast<Profile>(data.ConsumeIntegralInRange<int>(0, 6));
    inv.customization_id = text(data);
    inv.invoice_number = text(data);
    inv.issue_date = text(data);
    inv.due_date = opt_text(data);
    inv.type_code = text(data);
    inv.currency = text(data);
    inv.buyer_reference = opt_text(data);
    inv.period_start = opt_text(data);
    inv.period_end = opt_text(data);
    inv.payment_terms = opt_text(data);
    inv.seller = party(data);
    inv.buyer = party(data);
    for (std::size_t i = count(data); i > 0; --i)
        inv.preceding_invoices.push_back({text(data), std::nullopt});
    for (std::size_t i = count(data); i > 0; --i) {
        PaymentMeans means;
        means.type_code = text(data);
        means.iban = opt_text(data);
        means.bic = opt_text(data);
        inv.payment_means.push_back(means);
    }
    for (std::size_t i = count(data); i > 0; --i)
        inv.allowances_charges.push_back(allowance_charge(data));
    for (std::size_t i = count(data); i > 0; --i) {
        TaxBreakdown breakdown;
        breakdown.category_code = text(data);
        breakdown.rate_percent = decimal(data);
        breakdown.taxable_amount = decimal(data);
        breakdown.tax_amount = decimal(data);
        breakdown.exemption_reason = opt_text(data);
        inv.tax_breakdowns.push_back(breakdown);
    }
    Totals& t = inv.totals;
    // The pointer list fixes the order in which the nine totals take their bytes; each total is
    // drawn apart from the lines and from the other totals.
    for (Decimal* total :
         {&t.line_extension_amount, &t.allowance_total_amount, &t.charge_total_amount,
          &t.tax_exclusive_amount, &t.tax_total_amount, &t.tax_inclusive_amount, &t.prepaid_amount,
          &t.rounding_amount, &t.payable_amount}) {
        *total = decimal(data);
    }
    for (std::size_t i = count(data); i > 0; --i) {
        InvoiceLine line;
        line.id = text(data);
        line.name = text(data);
        line.unit_code = text(data);
        line.quantity = decimal(data);
        line.net_price = decimal(data);
        line.base_quantity = decimal(data);
        line.line_extension_amount = decimal(data);
        // Each line can carry up to four allowances or charges of its own, drawn after its
        // amounts.
        for (std::size_t j = count(data); j > 0; --j)
            line.allowances_charges.push_back(allowance_charge(data));
        inv.lines.push_back(line);
    }
    return inv;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    const Invoice original = invoice(data);
    // The copy is taken before validation and compared with the original afterwards, so any change
    // that validation makes to the invoice is caught.
    const Invoice copy = original;
    const ValidationReport report = validate_invoice(original);
    if (!(original == copy)) std::abort();
    // A second run on the same invoice must give an equal report, so no rule may depend on state
    // left over from an earlier run.
    if (!(validate_invoice(original) == report)) std::abort();

    // The findings are recounted per severity and must match the counts the report carries; a
    // finding of any other severity is counted by none of them.
    std::size_t fatal = 0, error = 0, warning = 0;
    for (const Finding& finding : report.findings) {
        if (finding.severity == Severity::Fatal) ++fatal;
        if (finding.severity == Severity::Error) ++error;
        if (finding.severity == Severity::Warning) ++warning;
    }
    // There may be no more findings than rules checked, and validity depends only on fatal and
    // error findings, never on warnings.
    if (fatal != report.fatal_count || error != report.error_count ||
        warning != report.warning_count || report.findings.size() > report.rules_checked ||
        report.valid != (fatal == 0 && error == 0)) {
        std::abort();
    }
    const std::string json = report_to_json(report);
    // Only the outer shape of the JSON is checked: it must be non-empty, open with a brace and
    // close with one.
    if (json.empty() || json.front() != '{' || json.back() != '}') std::abort();
    return 0;
}
