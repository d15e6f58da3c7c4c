/*
 * Times validate_invoice on inputs that pass and inputs that fail: the two presets, an empty
 * default invoice, a preset grown to many lines, and one whose every line is wrong. It also times
 * the JSON of a failing report. Inputs are built before the loops, so only validation or
 * serialisation is timed.
 */
#include <string>

#include <benchmark/benchmark.h>

#include "bench_support.hpp"
#include "brenmoorwick/model.hpp"
#include "brenmoorwick/validation.hpp"

namespace {

using namespace brenmoorwick;

void BM_ValidatePreset(benchmark::State& state) {
    const Invoice invoice = preset_b2b_de();
    for (auto _ : state) {
        ValidationReport report = validate_invoice(invoice);
        benchmark::DoNotOptimize(report);
    }
}
BENCHMARK(BM_ValidatePreset);

// The XRechnung preset runs every stage.
void BM_ValidateXRechnungPreset(benchmark::State& state) {
    const Invoice invoice = preset_b2g_xrechnung();
    for (auto _ : state) {
        ValidationReport report = validate_invoice(invoice);
        benchmark::DoNotOptimize(report);
    }
}
BENCHMARK(BM_ValidateXRechnungPreset);

// An empty invoice fails many rules: the cost of building findings.
void BM_ValidateDefaultInvoice(benchmark::State& state) {
    const Invoice invoice = default_invoice();
    for (auto _ : state) {
        ValidationReport report = validate_invoice(invoice);
        benchmark::DoNotOptimize(report);
    }
}
BENCHMARK(BM_ValidateDefaultInvoice);

// The grown preset, recalculated so that every line passes.
void BM_ValidateManyLines(benchmark::State& state) {
    const Invoice invoice = bench::large_invoice(static_cast<std::size_t>(state.range(0)));
    // Checked once, untimed. A grown invoice that fails would measure the cost of building
    // findings instead of passing lines.
    if (!validate_invoice(invoice).valid) state.SkipWithError("the grown invoice is not valid");
    for (auto _ : state) {
        ValidationReport report = validate_invoice(invoice);
        benchmark::DoNotOptimize(report);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ValidateManyLines)->Arg(100)->Arg(3000);

// Every line wrong: each one formats its amounts into two messages.
void BM_ValidateManyFailingLines(benchmark::State& state) {
    Invoice invoice = preset_b2b_de();
    invoice.profile = Profile::BasicWl;
    const InvoiceLine model = invoice.lines.front();
    // All lines become copies of the preset's first line, so range(0) = 3000 gives 3000 identical
    // lines.
    invoice.lines.assign(static_cast<std::size_t>(state.range(0)), model);
    // Only the extension amount changes, to 1; quantity and price stay as in the copied line.
    for (InvoiceLine& line : invoice.lines) line.line_extension_amount = Decimal::from_int(1);
    for (auto _ : state) {
        ValidationReport report = validate_invoice(invoice);
        benchmark::DoNotOptimize(report);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ValidateManyFailingLines)->Arg(3000);

void BM_ReportToJson(benchmark::State& state) {
    // The report is built once from the default invoice, so it is full of findings; only
    // report_to_json is timed.
    const ValidationReport report = validate_invoice(default_invoice());
    for (auto _ : state) {
        std::string json = report_to_json(report);
        benchmark::DoNotOptimize(json);
    }
}
BENCHMARK(BM_ReportToJson);

}  // namespace
