/*
 * Shared helpers for the UBL tests. dec turns text into a Decimal. read_ubl_ok reads a document
 * and, on failure, records the error with the input before returning a default Invoice.
 * corpus_files lists sample XML files, and invoice_with_every_element builds a fully filled
 * invoice for the writer tests. after_ubl_round_trip predicts the result of write_ubl followed by
 * read_ubl, so a round trip can be compared with one equality.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "brenmoorwick/model.hpp"
#include "brenmoorwick/text.hpp"
#include "brenmoorwick/ubl.hpp"
#include "support/test_support.hpp"

namespace brenmoorwick::testing {

inline Decimal dec(std::string_view text) {
    return parse_decimal(text).value();
}

inline Invoice read_ubl_ok(std::string_view text) {
    Result<Invoice> result = read_ubl(text);
    EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().to_string()) << "\n" << text;
    // Returning a default Invoice after a failure lets callers continue with field checks, which
    // then also fail, instead of stopping the test.
    return result.ok() ? std::move(result).value() : Invoice{};
}

// The sorted files of one corpus directory ("samples/ubl"); empty without a corpus.
inline std::vector<std::filesystem::path> corpus_files(std::string_view directory) {
    std::vector<std::filesystem::path> files;
    // The corpus root comes from the BRENMOORWICK_CORPUS_DIR macro; an empty value means no
    // corpus, and callers then loop over nothing.
    const std::string root = BRENMOORWICK_CORPUS_DIR;
    if (root.empty()) return files;
    const std::filesystem::path dir = std::filesystem::path(root) / directory;
    if (!std::filesystem::is_directory(dir)) return files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() == ".xml") files.push_back(entry.path());
    }
    // directory_iterator yields entries in no set order, so sorting keeps test order stable across
    // runs.
    std::sort(files.begin(), files.end());
    return files;
}

// An invoice that fills every field the UBL writer has a condition for, so that each optional
// element appears once.
inline Invoice invoice_with_every_element() {
    Invoice invoice = preset_b2b_de();
    invoice.due_date = "2024-06-30";
    invoice.project_reference = "PRJ";
    invoice.contract_reference = "CON";
    invoice.order_reference = "ORD";
    invoice.period_start = "2024-05-01";
    invoice.business_process = "urn:fdc:peppol.eu:2017:poacc:billing:01:1.0";
    invoice.preceding_invoices = {{"OLD-1", "2024-01-01"}};
    invoice.totals.allowance_total_amount = dec("1");
    invoice.totals.charge_total_amount = dec("2");
    invoice.totals.prepaid_amount = dec("3");
    invoice.totals.rounding_amount = dec("0.01");
    invoice.payment_means = {
        PaymentMeans{"58", "SEPA", "RF18", "DE02120300000000202051", "ACME", "BYLADEM1001"}};
    invoice.allowances_charges = {
        AllowanceCharge{true, dec("2"), dec("20"), dec("10"), "FC", "Freight", "S", dec("19")}};
    invoice.tax_breakdowns.push_back(
        TaxBreakdown{"E", Decimal::zero(), dec("5"), Decimal::zero(), "Exempt", "VATEX-EU-132"});
    // Both parties receive the same identifiers, address extras and contact, so party writing is
    // covered on either side.
    for (Party* party : {&invoice.seller, &invoice.buyer}) {
        party->id = "P-1";
        party->trading_name = "Trade";
        party->registration_id = "HRB 1";
        party->vat_id = "DE123456789";
        party->tax_number = "143/123/45678";
        party->legal_form = "GmbH";
        party->address.line2 = "Hinterhaus";
        party->address.subdivision = "BY";
        party->contact = Contact{"Name", "+49 1", "a@b.de"};
    }
    // preset_b2b_de must provide at least one line, since front() on an empty vector is undefined.
    InvoiceLine& line = invoice.lines.front();
    line.allowances_charges = {
        AllowanceCharge{false, dec("1"), dec("10"), dec("10"), "95", "Rabatt", "S", dec("19")}};
    line.base_quantity = dec("100");
    line.period_start = "2024-05-01";
    line.period_end = "2024-05-31";
    line.note = "N";
    line.order_line_id = "7";
    line.description = "Description";
    line.seller_item_id = "S-1";
    line.buyer_item_id = "B-1";
    return invoice;
}

inline bool is_category_o(std::string_view category) {
    return category == "O" || category == "o";
}

// An endpoint without scheme comes back with scheme EM, and an empty name with a trading name
// comes back with the trading name as name, as PartyAndPaymentMeans checks.
inline void after_ubl_party_round_trip(Party& party) {
    if (party.endpoint_id && !party.endpoint_scheme) party.endpoint_scheme = "EM";
    if (party.name.empty() && party.trading_name) party.name = *party.trading_name;
}

// What an invoice read by `read_ubl` looks like after `write_ubl` and `read_ubl` once more: the
// few fields whose UBL form the reader takes differently, and the warnings, which only the first
// reading can raise.
inline Invoice after_ubl_round_trip(Invoice invoice) {
    after_ubl_party_round_trip(invoice.seller);
    after_ubl_party_round_trip(invoice.buyer);
    // Credit notes are written without DueDate and ProjectReference, so those fields cannot
    // survive.
    if (is_credit_note(invoice)) {
        invoice.due_date.reset();
        invoice.project_reference.reset();
    }
    // A blank CustomizationID is written as the profile's own identifier, and reading it back
    // recomputes the profile from that text.
    if (trim(invoice.customization_id).empty()) {
        invoice.customization_id = std::string(profile_customization_id(invoice.profile));
    }
    invoice.profile = profile_from_text(invoice.customization_id);
    for (AllowanceCharge& record : invoice.allowances_charges) {
        // A document-level record without a category is written as S, and category O is written
        // without a rate.
        if (!record.tax_category) record.tax_category = "S";
        if (is_category_o(*record.tax_category)) record.tax_rate.reset();
    }
    for (InvoiceLine& line : invoice.lines) {
        // An empty unit is written as C62, base quantity zero is omitted and read back as one,
        // category O loses its percent and reads as rate zero, and line allowances are written
        // with no TaxCategory at all.
        if (line.unit_code.empty()) line.unit_code = "C62";
        if (line.base_quantity.is_zero()) line.base_quantity = Decimal::one();
        if (is_category_o(line.tax_category)) line.tax_rate = Decimal::zero();
        for (AllowanceCharge& record : line.allowances_charges) {
            record.tax_category.reset();
            record.tax_rate.reset();
        }
    }
    // Warnings come only from elements the writer never emits, so the second reading has none.
    invoice.conversion_warnings.clear();
    return invoice;
}

}  // namespace brenmoorwick::testing
