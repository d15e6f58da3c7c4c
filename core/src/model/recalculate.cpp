/*
 * Rederives an invoice's amounts from its lines and document-level allowances and charges. The
 * exemption texts of the old breakdown are saved first. Lines are then priced, normalised and
 * summed into groups keyed by category and rate, and document allowances and charges are added to
 * or taken from their group. Each group becomes one breakdown entry with its tax. Finally the
 * totals are filled from these sums, and only the payable amount also uses the invoice's existing
 * prepaid and rounding amounts.
 */
#include <map>
#include <utility>

#include "brenmoorwick/model.hpp"
#include "brenmoorwick/text.hpp"

namespace brenmoorwick {

namespace {

// The texts saved from an old breakdown entry, so a rebuilt entry of the same category can take
// them over.
struct ExemptionTexts {
    OptText reason;
    OptText reason_code;
};

struct ExemptionDefault {
    std::string_view category;
    std::string_view reason;
};

// Only these four categories have a default text; any other category gets none.
constexpr ExemptionDefault EXEMPTION_DEFAULTS[] = {
    {"AE", "Steuerschuldnerschaft des Leistungsempfängers (Reverse Charge §13b UStG)"},
    {"K", "Steuerfreie innergemeinschaftliche Lieferung (§4 Nr. 1b UStG)"},
    {"E", "Steuerbefreit gemäß §19 UStG (Kleinunternehmerregelung)"},
    {"G", "Steuerfreie Ausfuhrlieferung (§4 Nr. 1a UStG)"},
};

// The match is an exact, case-sensitive comparison, so callers pass upper-cased categories.
OptText default_exemption_reason(std::string_view category) {
    for (const ExemptionDefault& entry : EXEMPTION_DEFAULTS) {
        if (category == entry.category) return std::string(entry.reason);
    }
    return std::nullopt;
}

// Taxable sums by (category, rate). std::string orders byte by byte with the shorter prefix
// first, and the rate by value, so 19 and 19.00 share a key.
using GroupTable = std::map<std::pair<std::string, Decimal>, Decimal>;

}  // namespace

// The price is per base quantity, and a zero base is treated as one. For example, price 10, base
// 100 and quantity 250 give 2.5 × 10 = 25. Line allowances and charges are applied before the
// single final rounding.
Decimal line_net_amount(const InvoiceLine& line) {
    Decimal base = line.base_quantity.is_zero() ? Decimal::one() : line.base_quantity;
    // The base is never zero here, so the division cannot fail.
    Decimal quantity = divide_decimal(line.quantity, base).value();
    Decimal amount = multiply_decimal(line.net_price, quantity);
    for (const AllowanceCharge& record : line.allowances_charges) {
        amount = record.is_charge ? amount + record.amount : amount - record.amount;
    }
    return round2(amount);
}

void recalculate(Invoice& invoice) {
    // Only blank fields are filled in; explicit values survive every recalculation.
    if (is_blank(invoice.customization_id)) {
        invoice.customization_id = std::string(profile_customization_id(invoice.profile));
    }
    if (is_blank(invoice.currency)) invoice.currency = "EUR";

    // Exemption texts of the breakdown being replaced, so a rebuilt category keeps them. The
    // key is upper-cased but deliberately not trimmed.
    std::map<std::string, ExemptionTexts> remembered;
    for (const TaxBreakdown& entry : invoice.tax_breakdowns) {
        if (entry.exemption_reason || entry.exemption_reason_code) {
            remembered[ascii_upper(entry.category_code)] = {entry.exemption_reason,
                                                            entry.exemption_reason_code};
        }
    }

    Decimal line_total;
    GroupTable groups;
    for (InvoiceLine& line : invoice.lines) {
        line.line_extension_amount = line_net_amount(line);
        line_total += line.line_extension_amount;
        std::string_view category = trim(line.tax_category);
        // The normalised category is written back to the line, so the line and its group key
        // always agree.
        line.tax_category = category.empty() ? std::string("S") : ascii_upper(category);
        groups[{line.tax_category, line.tax_rate}] += line.line_extension_amount;
    }

    Decimal allowance_total;
    Decimal charge_total;
    // A record without a category falls into S, and one without a rate falls into rate 0. So an
    // untyped allowance forms or reduces an (S, 0) group rather than (S, 19).
    for (const AllowanceCharge& record : invoice.allowances_charges) {
        // Each amount is rounded before summing, so the totals equal the sum of the rounded record
        // amounts.
        Decimal amount = round2(record.amount);
        std::string category =
            record.tax_category ? ascii_upper(trim(*record.tax_category)) : std::string("S");
        Decimal rate = record.tax_rate.value_or(Decimal::zero());
        Decimal& sum = groups[{std::move(category), rate}];
        if (record.is_charge) {
            sum += amount;
            charge_total += amount;
        } else {
            sum -= amount;
            allowance_total += amount;
        }
    }

    Decimal tax_exclusive = round2(line_total - allowance_total + charge_total);

    Decimal tax_total;
    std::vector<TaxBreakdown> rebuilt;
    rebuilt.reserve(groups.size());
    // Map order sorts the breakdown by category and then rate. Tax is taken from the rounded
    // taxable amount, for example 19 percent of 3490.00 gives 663.10.
    for (const auto& [key, sum] : groups) {
        const auto& [category, rate] = key;
        TaxBreakdown entry;
        entry.category_code = category;
        entry.rate_percent = rate;
        entry.taxable_amount = round2(sum);
        entry.tax_amount = percent_of(entry.taxable_amount, rate);
        tax_total += entry.tax_amount;
        if (auto found = remembered.find(category); found != remembered.end()) {
            entry.exemption_reason = found->second.reason;
            entry.exemption_reason_code = found->second.reason_code;
        }
        // A remembered reason code without a reason keeps its code and still gets the default
        // reason text.
        if (!entry.exemption_reason) entry.exemption_reason = default_exemption_reason(category);
        rebuilt.push_back(std::move(entry));
    }

    // The rebuilt list is empty only with no lines and no document allowances or charges. In every
    // other case the old breakdown is replaced, even by an empty one.
    if (rebuilt.empty() && !invoice.tax_breakdowns.empty()) {
        // Nothing to derive the breakdown from: keep the one the invoice brought.
        tax_total = Decimal::zero();
        for (const TaxBreakdown& entry : invoice.tax_breakdowns) tax_total += entry.tax_amount;
    } else {
        invoice.tax_breakdowns = std::move(rebuilt);
    }

    Totals& totals = invoice.totals;
    Decimal tax_inclusive = round2(tax_exclusive + tax_total);
    totals.line_extension_amount = round2(line_total);
    totals.allowance_total_amount = round2(allowance_total);
    totals.charge_total_amount = round2(charge_total);
    totals.tax_exclusive_amount = tax_exclusive;
    totals.tax_total_amount = round2(tax_total);
    totals.tax_inclusive_amount = tax_inclusive;
    // The prepaid and rounding amounts are taken as given and never derived here. For example,
    // inclusive 4249.40 with 1000 prepaid and no rounding leaves 3249.40 payable.
    totals.payable_amount = round2(tax_inclusive - totals.prepaid_amount + totals.rounding_amount);
}

}  // namespace brenmoorwick
