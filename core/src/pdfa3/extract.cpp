#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <vector>

#include "brenmoorwick/flate.hpp"
#include "brenmoorwick/pdfa3.hpp"
#include "brenmoorwick/text.hpp"
#include "brenmoorwick/xml.hpp"

namespace brenmoorwick {
namespace {

constexpr std::size_t DICTIONARY_WINDOW = 768;
// Counted from the end of the XML prolog: hybrid invoices often open their XML with a licence
// or generator comment longer than this, and their root element must still be seen.
constexpr std::size_t CANDIDATE_WINDOW = 2048;
static_assert(CANDIDATE_WINDOW <= MAX_PROLOG_ALLOWANCE_BYTES);

constexpr std::string_view FLATE = "/FlateDecode";
constexpr std::string_view CII_MARKER = "CrossIndustryInvoice";
constexpr std::string_view UBL_MARKER = "urn:oasis:names:specification:ubl:schema:xsd:";

bool contains(std::string_view haystack, std::string_view needle) {
    return haystack.find(needle) != std::string_view::npos;
}

bool has_embedded_file_marker(std::string_view dictionary) {
    return contains(dictionary, "/EmbeddedFile") || contains(dictionary, "/text#2Fxml") ||
           contains(dictionary, "/application#2Fxml");
}

// All markers are ASCII, and decoding UTF-8 with replacement leaves every ASCII byte as it is
// and makes none, so the raw bytes are searched directly.
bool is_invoice_xml(std::string_view window) {
    return contains(window, CII_MARKER) ||
           (contains(window, UBL_MARKER) &&
            (contains(window, "Invoice") || contains(window, "CreditNote")));
}

// The part of a stream's content the candidate test reads, or none when the content seen so far
// ends before it does.
std::optional<std::string_view> candidate_window(std::string_view content, bool complete) {
    const auto allowance = marker_window_start(content, complete);
    if (!allowance) {
        return std::nullopt;
    }
    const std::size_t end = *allowance + CANDIDATE_WINDOW;
    if (content.size() < end && !complete) {
        return std::nullopt;
    }
    return content.substr(0, std::min(end, content.size()));
}

enum class Verdict { NotInvoice, Invoice, Unreadable };

// Inflates only as much of a compressed stream as the candidate test needs: the window without
// a prolog first, then more while a prolog is still open, never beyond the largest window. The
// reader keeps its place, so a stream that is taken is inflated on from there.
Verdict test_compressed(ZlibReader& reader, PdfScanCost& cost) {
    constexpr std::size_t LARGEST = MAX_PROLOG_ALLOWANCE_BYTES + CANDIDATE_WINDOW;
    std::size_t want = CANDIDATE_WINDOW;
    for (;;) {
        auto inflated = reader.inflate_to(want);
        if (!inflated.ok()) {
            return Verdict::Unreadable;
        }
        const std::string_view content = inflated.value();
        if (auto window = candidate_window(content, reader.complete())) {
            cost.tested_bytes += content.size();
            return is_invoice_xml(*window) ? Verdict::Invoice : Verdict::NotInvoice;
        }
        // Too short to place the window: the prolog is known to end beyond what is out, or
        // not known to end yet.
        const auto prolog = xml_prolog_length(content, false);
        want = std::min(LARGEST, prolog ? *prolog + CANDIDATE_WINDOW : want * 2);
    }
}

struct Stream {
    std::size_t keyword;  // offset of "stream"
    std::size_t data_begin;
    std::size_t data_end;
    std::size_t next;  // where the scan goes on
};

// The bytes before a "stream" keyword that stand for the stream's dictionary.
std::string_view dictionary_before(std::string_view pdf, std::size_t keyword) {
    const std::size_t begin = keyword - std::min(keyword, DICTIONARY_WINDOW);
    return pdf.substr(begin, keyword - begin);
}

// PDF white space, the NUL byte included.
constexpr std::string_view PDF_SPACE{" \t\n\r\f\0", 6};

// What may follow a name in a dictionary: white space or a delimiter.
bool ends_name(char c) {
    return PDF_SPACE.find(c) != std::string_view::npos ||
           std::string_view("()<>[]{}/%").find(c) != std::string_view::npos;
}

// The value of the dictionary's /Length when it is a direct integer; an indirect reference,
// another key such as /Length1 or anything else gives none. The key is looked for after the last
// "obj" before the keyword, so that an earlier object in the window is not read.
std::optional<std::size_t> declared_length(std::string_view pdf, std::size_t keyword) {
    std::string_view dictionary = dictionary_before(pdf, keyword);
    if (const std::size_t obj = dictionary.rfind("obj"); obj != std::string_view::npos) {
        dictionary.remove_prefix(obj + 3);
    }
    constexpr std::string_view KEY = "/Length";
    for (std::size_t at = dictionary.rfind(KEY); at != std::string_view::npos;
         at = at == 0 ? std::string_view::npos : dictionary.rfind(KEY, at - 1)) {
        std::string_view rest = dictionary.substr(at + KEY.size());
        if (rest.empty() || !ends_name(rest.front())) {
            continue;
        }
        const std::size_t digits = rest.find_first_not_of(PDF_SPACE);
        if (digits == std::string_view::npos) {
            return std::nullopt;
        }
        rest.remove_prefix(digits);
        std::size_t value = 0;
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
        if (error != std::errc() || end == rest.data()) {
            return std::nullopt;
        }
        rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
        // "12 0 R" refers to the object that holds the length.
        const std::size_t next = rest.find_first_not_of(PDF_SPACE);
        if (next != std::string_view::npos && is_ascii_digit(rest[next])) {
            return std::nullopt;
        }
        return value;
    }
    return std::nullopt;
}

// The stream whose data is exactly its declared length, when "endstream" follows that data at
// once or after one end-of-line marker. A length that does not land there is not trusted, and
// the data ends at the first "endstream" as in any other stream.
std::optional<Stream> stream_by_length(std::string_view pdf, std::size_t keyword,
                                       std::size_t begin) {
    const std::optional<std::size_t> length = declared_length(pdf, keyword);
    if (!length || *length > pdf.size() - begin) {
        return std::nullopt;
    }
    const std::size_t end = begin + *length;
    std::size_t e = end;
    if (pdf.substr(e, 2) == "\r\n") {
        e += 2;
    } else if (pdf.substr(e, 1) == "\n" || pdf.substr(e, 1) == "\r") {
        e += 1;
    }
    if (pdf.substr(e, 9) != "endstream") {
        return std::nullopt;
    }
    return Stream{keyword, begin, end, e + 9};
}

// The next stream at or after `pos`: none ends the scan.
std::optional<Stream> next_stream(std::string_view pdf, std::size_t pos) {
    while (pos <= pdf.size()) {
        const std::size_t s = pdf.find("stream", pos);
        if (s == std::string_view::npos) {
            return std::nullopt;
        }
        if (s >= 3 && pdf.substr(s - 3, 3) == "end") {
            pos = s + 6;
            continue;
        }
        std::size_t begin = 0;
        if (pdf.substr(s + 6, 2) == "\r\n") {
            begin = s + 8;
        } else if (pdf.substr(s + 6, 1) == "\n") {
            begin = s + 7;
        } else {
            pos = s + 6;
            continue;
        }
        if (auto declared = stream_by_length(pdf, s, begin)) {
            return declared;
        }
        const std::size_t e = pdf.find("endstream", begin);
        if (e == std::string_view::npos) {
            return std::nullopt;
        }
        std::size_t end = e;
        if (end > begin && pdf[end - 1] == '\n') {
            --end;
        }
        if (end > begin && pdf[end - 1] == '\r') {
            --end;
        }
        return Stream{s, begin, end, e + 9};
    }
    return std::nullopt;
}

std::string_view dictionary_of(std::string_view pdf, const Stream& stream) {
    return dictionary_before(pdf, stream.keyword);
}

// The decoded content of a stream that is a candidate; none for any other stream, one that
// does not inflate included. `too_large` is set for a candidate that inflates beyond the limit.
std::optional<std::string> candidate_content(std::string_view pdf, const Stream& stream,
                                             PdfScanCost& cost, bool& too_large) {
    const std::string_view data =
        pdf.substr(stream.data_begin, stream.data_end - stream.data_begin);
    if (!contains(dictionary_of(pdf, stream), FLATE)) {
        if (!is_invoice_xml(*candidate_window(data, true))) {
            return std::nullopt;
        }
        return std::string(data);
    }
    ++cost.compressed_streams;
    ZlibReader reader(data);
    if (test_compressed(reader, cost) != Verdict::Invoice) {
        return std::nullopt;
    }
    // The rest is inflated only for a stream that is returned; one that fails further on is
    // skipped like any unreadable stream.
    auto rest = reader.inflate_to(std::numeric_limits<std::size_t>::max());
    if (!rest.ok()) {
        too_large = too_large || rest.error().kind() == Error::Kind::Limit;
        return std::nullopt;
    }
    return reader.take();
}

}  // namespace

bool has_pdf_header(std::string_view bytes) {
    // The five bytes of a header that starts at the last allowed offset end 4 bytes further on.
    return contains(bytes.substr(0, PDF_HEADER_WINDOW_BYTES + 4), "%PDF-");
}

Result<std::string> extract_xml_from_pdf(std::string_view pdf) {
    PdfScanCost cost;
    return extract_xml_from_pdf(pdf, cost);
}

Result<std::string> extract_xml_from_pdf(std::string_view pdf, PdfScanCost& cost) {
    if (!has_pdf_header(pdf)) {
        return Error(Error::Kind::Pdf, "Input does not contain a valid %PDF- header");
    }

    struct Found {
        Stream stream;
        bool marked;
    };
    std::vector<Found> streams;
    for (auto stream = next_stream(pdf, 0); stream; stream = next_stream(pdf, stream->next)) {
        streams.push_back({*stream, has_embedded_file_marker(dictionary_of(pdf, *stream))});
    }
    // A marked candidate anywhere wins over every unmarked one, and the first in file order wins
    // among each kind: the marked streams are tried first, so the fonts and images that fill a
    // hybrid PDF are never inflated when the embedded file is a candidate.
    bool too_large = false;
    for (const bool marked : {true, false}) {
        for (const Found& found : streams) {
            if (found.marked != marked) {
                continue;
            }
            if (auto xml = candidate_content(pdf, found.stream, cost, too_large)) {
                return std::move(*xml);
            }
        }
    }
    // An invoice that is there but too large to read is not reported as missing.
    if (too_large) {
        return Error(Error::Kind::Limit, "Embedded XML stream inflates to more than " +
                                             std::to_string(MAX_INFLATE_OUTPUT) + " bytes");
    }
    return Error(Error::Kind::Pdf,
                 "No embedded ZUGFeRD / Factur-X / XRechnung XML stream found in PDF");
}

}  // namespace brenmoorwick
