#pragma once

#include <string>
#include <string_view>

#include "brenmoorwick/decimal.hpp"
#include "brenmoorwick/model.hpp"

namespace brenmoorwick {

// The invoice as one self-contained HTML page (style sheet inline, payment code as inline SVG,
// nothing loaded from elsewhere) in the language that language_from_text reads from the text.
std::string render_html(const Invoice& invoice, std::string_view language);

// "1.234,50 EUR" (German) or "1,234.50 EUR" (English); the currency is escaped.
std::string html_money(Decimal amount, std::string_view currency, Language language);

// "<strong>number</strong>", then " vom " / " dated " and the issue date as stored when there is
// one; both texts escaped.
std::string html_preceding_invoice_ref(const PrecedingInvoice& reference, Language language);

}  // namespace brenmoorwick
