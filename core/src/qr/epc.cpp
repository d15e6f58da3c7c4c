#include <optional>
#include <string>
#include <string_view>

#include "brenmoorwick/decimal.hpp"
#include "brenmoorwick/identifiers.hpp"
#include "brenmoorwick/qr.hpp"
#include "brenmoorwick/text.hpp"

namespace brenmoorwick {

namespace {

constexpr std::size_t NAME_CHARACTERS = 70;
constexpr std::size_t REMITTANCE_CHARACTERS = 140;
constexpr std::size_t SHORTEST_IBAN = 15;
constexpr std::size_t LONGEST_IBAN = 34;
// The guideline's cap on the whole payload, line feeds included.
constexpr std::size_t LONGEST_PAYLOAD = 331;
// The guideline's amount field holds at most 999999999.99: twelve characters with the point.
constexpr std::size_t LONGEST_AMOUNT = 12;

// A banking app reads the payload line by line, so a line break inside an invoice text would
// shift the IBAN and the amount onto other lines. Control characters and the Unicode line and
// paragraph separators therefore become spaces before anything else looks at the text.
bool breaks_lines(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

std::string flatten(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Char ch = decode_utf8(text, pos);
        if (ch.valid && breaks_lines(ch.code)) {
            out += ' ';
        } else {
            out.append(text.substr(pos, ch.length));
        }
        pos += ch.length;
    }
    return out;
}

// Characters are Unicode scalar values; a byte that is not valid UTF-8 counts as one.
std::size_t character_count(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); pos += decode_utf8(text, pos).length) ++count;
    return count;
}

std::string_view first_characters(std::string_view text, std::size_t limit) {
    std::size_t pos = 0;
    for (std::size_t count = 0; pos < text.size() && count < limit; ++count) {
        pos += decode_utf8(text, pos).length;
    }
    return text.substr(0, pos);
}

// The preferred text when it says something, else the fallback; flattened, trimmed and cut.
std::string payload_text(const OptText& preferred, std::string_view fallback, std::size_t limit) {
    std::string text = preferred ? flatten(*preferred) : std::string();
    if (is_blank(text)) text = flatten(fallback);
    return std::string(first_characters(trim(text), limit));
}

// Cuts the text at a character boundary to at most `budget` bytes, keeping its first character
// even when that alone is more. Returns the bytes it removed.
std::size_t cut_to_bytes(std::string& text, std::size_t budget) {
    std::size_t end = 0;
    while (end < text.size()) {
        const std::size_t next = end + decode_utf8(text, end).length;
        if (end > 0 && next > budget) break;
        end = next;
    }
    const std::size_t removed = text.size() - end;
    text.resize(end);
    return removed;
}

bool is_eur(std::string_view currency) {
    return ascii_equal_ignoring_case(currency, "eur");
}

// Direct debit (49) and SEPA direct debit (59): the seller collects the amount, and the account
// such a payment means names is the buyer's own. A transfer code to it would have the buyer pay
// into their own account while the debit collects the amount as well.
bool is_direct_debit(std::string_view type_code) {
    const std::string_view code = trim(type_code);
    return code == "49" || code == "59";
}

}  // namespace

std::optional<std::string> epc_payload(const Invoice& invoice) {
    if (is_credit_note(invoice)) return std::nullopt;
    if (!is_eur(invoice.currency)) return std::nullopt;
    if (invoice.totals.payable_amount <= Decimal::zero()) return std::nullopt;
    // Judged as written, so 999999999.995, which is written as 1000000000.00, has no code.
    const std::string amount = format_decimal(invoice.totals.payable_amount, 2);
    if (amount.size() > LONGEST_AMOUNT) return std::nullopt;

    const PaymentMeans* chosen = nullptr;
    for (const PaymentMeans& means : invoice.payment_means) {
        if (is_direct_debit(means.type_code)) continue;
        if (means.iban && !is_blank(*means.iban)) {
            chosen = &means;
            break;
        }
    }
    if (chosen == nullptr) return std::nullopt;
    // Only the first usable IBAN counts; a later one is not tried when it is too short. What
    // would break the line (a vertical tab, NEL, U+2028) goes like the white space around it.
    // Dropping that white space can join two stray bytes into a NEL, hence the second flatten.
    const std::string iban = flatten(normalize_iban(flatten(*chosen->iban)));
    const std::size_t iban_length = character_count(iban);
    if (iban_length < SHORTEST_IBAN || iban_length > LONGEST_IBAN) return std::nullopt;

    const std::string bic = chosen->bic ? ascii_upper(trim(flatten(*chosen->bic))) : std::string();
    std::string name = payload_text(chosen->account_name, invoice.seller.name, NAME_CHARACTERS);
    std::string remittance =
        payload_text(chosen->payment_id, invoice.invoice_number, REMITTANCE_CHARACTERS);

    // BIC and name, then IBAN and amount, then the empty purpose code and structured creditor
    // reference before the remittance text.
    const std::string head = "BCD\n002\n1\nSCT\n" + bic + '\n';
    const std::string middle = '\n' + iban + "\nEUR" + amount + "\n\n\n";
    // The character limits leave texts in other scripts longer than the byte cap: the
    // remittance text gives way first, then the name, each down to one character.
    std::size_t size = head.size() + name.size() + middle.size() + remittance.size();
    for (std::string* text : {&remittance, &name}) {
        if (size <= LONGEST_PAYLOAD) break;
        const std::size_t excess = size - LONGEST_PAYLOAD;
        size -= cut_to_bytes(*text, text->size() > excess ? text->size() - excess : 0);
    }
    if (size > LONGEST_PAYLOAD) return std::nullopt;
    return head + name + middle + remittance;
}

std::optional<QrCode> epc_qr(const Invoice& invoice) {
    const std::optional<std::string> payload = epc_payload(invoice);
    if (!payload) return std::nullopt;
    return qr_encode(*payload);
}

}  // namespace brenmoorwick
