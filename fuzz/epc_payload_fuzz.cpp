// Builds an invoice whose payment texts come from the input and checks that its EPC payload,
// when there is one, always has exactly eleven lines, no carriage return, the four fixed lines
// first and the amount on line eight: invoice text can never move what a banking app reads.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "brenmoorwick/decimal.hpp"
#include "brenmoorwick/model.hpp"
#include "brenmoorwick/qr.hpp"

namespace {

// The input split at each 0xFF byte into the texts the payload takes from the invoice.
std::vector<std::string> fields(std::string_view bytes) {
    std::vector<std::string> out(1);
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) == 0xFF) {
            out.emplace_back();
        } else {
            out.back() += c;
        }
    }
    out.resize(7);
    return out;
}

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n') {
            out.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brenmoorwick;
    const std::vector<std::string> f = fields({reinterpret_cast<const char*>(data), size});
    Invoice invoice = preset_b2b_de();
    PaymentMeans& means = invoice.payment_means.front();
    means.bic = f[0];
    means.account_name = f[1];
    means.payment_id = f[2];
    invoice.seller.name = f[3];
    invoice.invoice_number = f[4];
    // An IBAN from the input when it holds one, the example's otherwise, so most runs qualify.
    if (!f[5].empty()) means.iban = f[5];
    if (!f[6].empty()) invoice.currency = f[6];

    const auto payload = epc_payload(invoice);
    if (!payload) return 0;
    const std::vector<std::string_view> l = lines(*payload);
    if (l.size() != 11 || payload->find('\r') != std::string::npos) std::abort();
    if (l[0] != "BCD" || l[1] != "002" || l[2] != "1" || l[3] != "SCT") std::abort();
    if (l[7] != "EUR" + format_decimal(invoice.totals.payable_amount, 2)) std::abort();
    if (!l[8].empty() || !l[9].empty()) std::abort();
    // Nor does any line hold another character a reader may break lines at.
    for (const std::string_view breaker :
         {"\v", "\f", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"}) {
        if (payload->find(breaker) != std::string::npos) std::abort();
    }
    return 0;
}
