// Feeds arbitrary bytes to the PDF XML extraction. It must return bytes, an Error::Pdf, or the
// Error::Limit of an invoice that inflates beyond the limit, and agree with a plain form of the
// same scan that inflates every compressed stream whole before testing it: inflating only the
// start of a stream must never change the answer, and testing a stream must never inflate more
// of it than the largest candidate window.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "brenmoorwick/flate.hpp"
#include "brenmoorwick/pdfa3.hpp"
#include "brenmoorwick/xml.hpp"

namespace {

using namespace brenmoorwick;

bool has(std::string_view s, std::string_view n) {
    return s.find(n) != std::string_view::npos;
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\0';
}

// The last /Length key after the last "obj" of the window, when its value is a plain integer
// that is not the start of an "N G R" reference.
std::optional<std::size_t> direct_length(std::string_view dict) {
    const std::size_t obj = dict.rfind("obj");
    if (obj != std::string_view::npos) dict = dict.substr(obj + 3);
    std::size_t key = dict.size();
    for (;;) {
        key = key == 0 ? std::string_view::npos : dict.rfind("/Length", key - 1);
        if (key == std::string_view::npos) return std::nullopt;
        const std::size_t after = key + 7;
        // At the end of the window the name runs on into the keyword: "/Lengthstream".
        if (after == dict.size() ||
            (!is_space(dict[after]) &&
             std::string_view("()<>[]{}/%").find(dict[after]) == std::string_view::npos)) {
            continue;
        }
        std::size_t i = after;
        while (i < dict.size() && is_space(dict[i])) ++i;
        std::size_t value = 0;
        std::size_t digits = 0;
        for (; i < dict.size() && dict[i] >= '0' && dict[i] <= '9'; ++i, ++digits) {
            const std::size_t digit = static_cast<std::size_t>(dict[i] - '0');
            if (value > (SIZE_MAX - digit) / 10) return std::nullopt;
            value = value * 10 + digit;
        }
        if (digits == 0) return std::nullopt;
        while (i < dict.size() && is_space(dict[i])) ++i;
        if (i < dict.size() && dict[i] >= '0' && dict[i] <= '9') return std::nullopt;
        return value;
    }
}

std::optional<std::string> plain_extract(std::string_view pdf) {
    std::optional<std::string> kept;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t s = pdf.find("stream", pos);
        if (s == std::string_view::npos) return kept;
        if (s >= 3 && pdf.substr(s - 3, 3) == "end") {
            pos = s + 6;
            continue;
        }
        const std::size_t begin = pdf.substr(s + 6, 2) == "\r\n" ? s + 8
                                  : pdf.substr(s + 6, 1) == "\n" ? s + 7
                                                                 : 0;
        if (begin == 0) {
            pos = s + 6;
            continue;
        }
        const std::string_view dict =
            pdf.substr(s - std::min<std::size_t>(s, 768), std::min<std::size_t>(s, 768));
        std::size_t end = 0;
        bool by_length = false;
        if (const auto length = direct_length(dict); length && *length <= pdf.size() - begin) {
            end = begin + *length;
            std::size_t e = end;
            if (pdf.substr(e, 2) == "\r\n") {
                e += 2;
            } else if (pdf.substr(e, 1) == "\n" || pdf.substr(e, 1) == "\r") {
                e += 1;
            }
            by_length = pdf.substr(e, 9) == "endstream";
            pos = e + 9;
        }
        if (!by_length) {
            const std::size_t e = pdf.find("endstream", begin);
            if (e == std::string_view::npos) return kept;
            end = e;
            if (end > begin && pdf[end - 1] == '\n') --end;
            if (end > begin && pdf[end - 1] == '\r') --end;
            pos = e + 9;
        }
        std::string content(pdf.substr(begin, end - begin));
        if (has(dict, "/FlateDecode")) {
            auto inflated = zlib_decompress(content);
            if (!inflated.ok()) continue;
            content = std::move(inflated.value());
        }
        const std::size_t allowance = *marker_window_start(content);
        const std::string_view window = std::string_view(content).substr(0, allowance + 2048);
        const bool candidate = has(window, "CrossIndustryInvoice") ||
                               (has(window, "urn:oasis:names:specification:ubl:schema:xsd:") &&
                                (has(window, "Invoice") || has(window, "CreditNote")));
        if (!candidate) continue;
        if (has(dict, "/EmbeddedFile") || has(dict, "/text#2Fxml") ||
            has(dict, "/application#2Fxml")) {
            return content;
        }
        if (!kept) kept = std::move(content);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view pdf(reinterpret_cast<const char*>(data), size);
    PdfScanCost cost;
    auto result = extract_xml_from_pdf(pdf, cost);
    if (cost.tested_bytes > cost.compressed_streams * (MAX_PROLOG_ALLOWANCE_BYTES + 2048)) {
        std::abort();
    }
    if (!result.ok() && result.error().kind() != Error::Kind::Pdf &&
        result.error().kind() != Error::Kind::Limit) {
        std::abort();
    }
    const std::size_t header = pdf.find("%PDF-");
    if (header == std::string_view::npos || header >= 1024) {
        if (result.ok()) std::abort();
        return 0;
    }
    const auto expected = plain_extract(pdf);
    if (result.ok() != expected.has_value()) std::abort();
    if (result.ok() && result.value() != *expected) std::abort();
    return 0;
}
