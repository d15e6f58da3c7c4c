/* The C interface as a C caller sees it: plain C99 against the shared library, no C++ anywhere.
 * The same program runs against the Windows DLL. Exit status 0 when every check holds. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "brenmoorwick.h"

/* Counts failed checks across all tests; main turns a nonzero count into exit status 1. */
static int failures = 0;

/* Reports a failed condition with file and line but carries on, so one run lists every failing
   check; the do/while(0) makes the macro a single statement inside if/else. */
#define CHECK(condition)                                                                  \
    do {                                                                                  \
        if (!(condition)) {                                                               \
            ++failures;                                                                   \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
        }                                                                                 \
    } while (0)

/* The library takes uint8_t pointers, and string literals are passed through this cast. */
static const uint8_t* bytes_of(const char* text) {
    return (const uint8_t*)text;
}

static int starts_with(const char* text, const char* prefix) {
    /* A NULL text counts as no match, so brenmoorwick_last_error() results can be passed in
       directly. */
    return text != NULL && strncmp(text, prefix, strlen(prefix)) == 0;
}

static int buffer_equals(FfiBuffer buffer, const char* text) {
    /* Requires data to be non-NULL, so a failed call's buffer never equals any text, not even the
       empty one. */
    return buffer.data != NULL && buffer.len == strlen(text) &&
           memcmp(buffer.data, text, buffer.len) == 0;
}

static int buffer_contains(FfiBuffer buffer, const char* needle) {
    size_t n = strlen(needle);
    size_t i;
    /* The early length check lets a NULL or too-short buffer fail without entering the loop, and i
       + n <= len keeps every memcmp inside the buffer. */
    if (buffer.data == NULL || buffer.len < n) return 0;
    for (i = 0; i + n <= buffer.len; ++i) {
        if (memcmp(buffer.data + i, needle, n) == 0) return 1;
    }
    return 0;
}

static int buffer_same(FfiBuffer a, FfiBuffer b) {
    /* Both buffers must be non-NULL, so two failed calls never compare as the same. */
    return a.data != NULL && b.data != NULL && a.len == b.len && memcmp(a.data, b.data, a.len) == 0;
}

/* A failed call: no bytes, and the thread's message is exactly `message`. */
static void check_failed(FfiBuffer buffer, const char* message, int line) {
    /* The message is read before the buffer is freed, and freeing is expected to leave it alone;
       the buffer is freed even when the check passes, so call sites need no cleanup of their own. */
    const char* error = brenmoorwick_last_error();
    if (buffer.data != NULL || buffer.len != 0 || error == NULL || strcmp(error, message) != 0) {
        ++failures;
        fprintf(stderr, "%s:%d: expected failure \"%s\", got data %p len %lu, last error \"%s\"\n",
                __FILE__, line, message, (void*)buffer.data, (unsigned long)buffer.len,
                error ? error : "(null)");
    }
    brenmoorwick_free_buffer(buffer);
}
/* Passing __LINE__ from the macro makes a report point at the calling line rather than at
   check_failed. */
#define CHECK_FAILED(buffer, message) check_failed((buffer), (message), __LINE__)

/* Text copy of a buffer, NUL-terminated, for the string functions. */
static char* text_of(FfiBuffer buffer) {
    /* len + 1 leaves room for the terminator; with len 0 the data is never read, so a failed
       call's {NULL, 0} gives an empty string. */
    char* text = (char*)malloc(buffer.len + 1);
    if (text == NULL) abort();
    if (buffer.len > 0) memcpy(text, buffer.data, buffer.len);
    text[buffer.len] = '\0';
    return text;
}

/* The b2b_de example as CII XML, NUL-terminated; made through the library itself. */
static char* example_cii(const char* preset) {
    FfiBuffer json = brenmoorwick_preset_json(preset);
    /* If the preset call failed, convert would get NULL data and fail too, so the single check on
       cii covers both calls. */
    FfiBuffer cii = brenmoorwick_convert(json.data, json.len, "cii");
    char* text;
    if (cii.data == NULL) {
        fprintf(stderr, "cannot make the example: %s\n", brenmoorwick_last_error());
        abort();
    }
    /* The text is copied before the buffers are freed, since the bytes belong to the library until
       brenmoorwick_free_buffer. */
    text = text_of(cii);
    brenmoorwick_free_buffer(json);
    brenmoorwick_free_buffer(cii);
    return text;
}

/* Messages reach C as the kind's label, a colon and a space, then the core's message. */
static const char EMPTY_INPUT[] = "Format error: Empty input";
static const char NO_PDF_HEADER[] = "PDF/A-3b error: Input does not contain a valid %PDF- header";

static void test_version(void) {
    const char* first = brenmoorwick_version();
    CHECK(first != NULL && strcmp(first, "1.0.0") == 0);
    /* The version is a fixed string: a second call returns the very same pointer. */
    CHECK(brenmoorwick_version() == first);
}

/* data NULL with a length, or a pointer with length 0: the empty input, judged by the core. */
static void test_empty_inputs(void) {
    /* NULL is paired with length 5 and a real pointer with length 0, and both must read as empty
       input for every entry point. */
    static const uint8_t some[] = {'<', 'x', '>'};
    const uint8_t* pointers[2] = {NULL, some};
    size_t lengths[2] = {5, 0};
    int i;
    for (i = 0; i < 2; ++i) {
        const uint8_t* data = pointers[i];
        size_t len = lengths[i];
        CHECK_FAILED(brenmoorwick_parse_to_json(data, len), EMPTY_INPUT);
        CHECK_FAILED(brenmoorwick_validate_json(data, len), EMPTY_INPUT);
        CHECK_FAILED(brenmoorwick_convert(data, len, "cii"), EMPTY_INPUT);
        /* A NULL target does not change the outcome, since the input is judged first. */
        CHECK_FAILED(brenmoorwick_convert(data, len, NULL), EMPTY_INPUT);
        CHECK_FAILED(brenmoorwick_generate_zugferd_pdf(data, len, NULL), EMPTY_INPUT);
        CHECK_FAILED(brenmoorwick_render_html(data, len, "de"), EMPTY_INPUT);
        CHECK_FAILED(brenmoorwick_export_datev_csv(data, len), EMPTY_INPUT);
        /* Extraction alone reports the missing %PDF- header rather than empty input. */
        CHECK_FAILED(brenmoorwick_extract_xml_from_pdf(data, len), NO_PDF_HEADER);
    }
}

static void test_last_error_lifetime(void) {
    const char* first;
    const char* second;
    FfiBuffer ok;
    FfiBuffer buffer;

    /* 14 is the length of the text, with no terminator passed. */
    buffer = brenmoorwick_parse_to_json(bytes_of("not an invoice"), 14);
    first = brenmoorwick_last_error();
    CHECK(buffer.data == NULL && buffer.len == 0);
    CHECK(starts_with(first, "Format error: "));
    second = brenmoorwick_last_error();
    /* Repeated reads return the same pointer, so the message stays put until a later
       buffer-returning call. */
    CHECK(second == first);

    /* These leave the message alone, whatever they answer. */
    CHECK(brenmoorwick_validate_iban("DE89370400440532013000"));
    /* The same digits with check digits 00 must be rejected. */
    CHECK(!brenmoorwick_validate_iban("DE00370400440532013000"));
    CHECK(brenmoorwick_validate_leitweg_id("1234-ABC-37"));
    CHECK(!brenmoorwick_validate_leitweg_id(NULL));
    CHECK(brenmoorwick_version() != NULL);
    /* A {NULL, 0} free must also leave the message untouched. */
    buffer.data = NULL;
    buffer.len = 0;
    brenmoorwick_free_buffer(buffer);
    CHECK(brenmoorwick_last_error() == first);

    /* Every buffer-returning call starts by clearing it. */
    ok = brenmoorwick_preset_json("ku");
    CHECK(ok.data != NULL && ok.len > 0);
    /* A successful call resets the message to NULL rather than keeping the earlier one. */
    CHECK(brenmoorwick_last_error() == NULL);
    /* A failure sets the message again, and the next success at the following call clears it once
       more. */
    CHECK_FAILED(brenmoorwick_validate_json(NULL, 0), EMPTY_INPUT);
    buffer = brenmoorwick_parse_to_json(ok.data, ok.len);
    CHECK(buffer.data != NULL && brenmoorwick_last_error() == NULL);
    brenmoorwick_free_buffer(buffer);
    brenmoorwick_free_buffer(ok);
}

/* An error message holding a NUL byte reaches C whole, with a space in its place. */
static void test_nul_in_message(void) {
    /* The array holds an embedded NUL byte, so its length comes from sizeof minus the terminator,
       since strlen would stop at that byte. */
    static const char xml[] =
        "<rsm:CrossIndustryInvoice xmlns:rsm=\"urn:un:unece:uncefact:data:standard:"
        "CrossIndustryInvoice:100\"><a>&x\0y;</a></rsm:CrossIndustryInvoice>";
    CHECK_FAILED(brenmoorwick_parse_to_json(bytes_of(xml), sizeof xml - 1),
                 "XML error: Unsupported custom XML entity '&x y;'");
}

static void test_presets(void) {
    struct Alias {
        const char* name;
        const char* invoice_number;
    };
    /* NULL, empty, unknown and non-UTF-8 names all fall back to the b2b_de preset. Known names are
       trimmed and matched without case. The literals are split after hex escapes because an escape
       would otherwise swallow following letters that are hex digits. */
    static const struct Alias aliases[] = {
        {NULL, "RE-2026-1042"},
        {"", "RE-2026-1042"},
        {"b2b_de", "RE-2026-1042"},
        {"no such preset", "RE-2026-1042"},
        {"\xff\xfe", "RE-2026-1042"}, /* not UTF-8: the empty name */
        {"b2g", "XR-2026-0088"},
        {"b2g_xrechnung", "XR-2026-0088"},
        {"XRechnung", "XR-2026-0088"},
        {"rc", "EU-RC-2026-301"},
        {"reverse_charge", "EU-RC-2026-301"},
        {"reverse_charge_eu", "EU-RC-2026-301"},
        {"ku", "KU-2026-019"},
        {"\t kleinunternehmer\n", "KU-2026-019"},
        {"  CrEdIt_NoTe  ", "RK-2026-1042"},
        {"GUTSCHRIFT", "RK-2026-1042"},
        {"credit", "RK-2026-1042"},
        {"\xc2\xa0"
         "credit\xe2\x80\x83",
         "RK-2026-1042"}, /* no-break and em space trim too */
        {"cr\xc3\xa9"
         "dit",
         "RE-2026-1042"},
    };
    size_t i;
    for (i = 0; i < sizeof aliases / sizeof aliases[0]; ++i) {
        FfiBuffer json = brenmoorwick_preset_json(aliases[i].name);
        char needle[64];
        /* 64 bytes hold the key, the longest number and the terminator; the needle also requires
           compact JSON with no space after the colon. */
        sprintf(needle, "\"invoice_number\":\"%s\"", aliases[i].invoice_number);
        if (!buffer_contains(json, needle) || brenmoorwick_last_error() != NULL) {
            ++failures;
            fprintf(stderr, "%s:%d: preset %lu does not give %s\n", __FILE__, __LINE__,
                    (unsigned long)i, aliases[i].invoice_number);
        }
        /* The JSON is a single object with no trailing newline. */
        CHECK(json.len > 0 && json.data[0] == '{' && json.data[json.len - 1] == '}');
        brenmoorwick_free_buffer(json);
    }
}

static void test_validate_summary(const char* cii) {
    static const char incomplete[] =
        "<rsm:CrossIndustryInvoice xmlns:rsm=\"urn:un:unece:uncefact:data:standard:"
        "CrossIndustryInvoice:100\"><rsm:SupplyChainTradeTransaction/></rsm:CrossIndustryInvoice>";
    FfiBuffer summary = brenmoorwick_validate_json(bytes_of(cii), strlen(cii));
    char* text = text_of(summary);
    CHECK(brenmoorwick_last_error() == NULL);
    /* The summary is compact JSON with a fixed key order; 4249.40 is the b2b_de example's payable
       amount. */
    CHECK(starts_with(text,
                      "{\"detected_format\":\"cii\",\"invoice_number\":\"RE-2026-1042\","
                      "\"payable_amount\":\"4249.40\",\"currency\":\"EUR\",\"valid\":true,"
                      "\"profile\":"));
    CHECK(summary.len > 0 && text[summary.len - 1] == '}' && strchr(text, '\n') == NULL);
    free(text);
    brenmoorwick_free_buffer(summary);

    /* Findings of error severity are a result, not a failure. */
    summary = brenmoorwick_validate_json(bytes_of(incomplete), sizeof incomplete - 1);
    CHECK(brenmoorwick_last_error() == NULL);
    CHECK(buffer_contains(summary,
                          "\"invoice_number\":\"\",\"payable_amount\":\"0.00\","
                          "\"currency\":\"EUR\",\"valid\":false,"));
    brenmoorwick_free_buffer(summary);
}

static void test_convert(const char* cii) {
    static const char unsupported_empty[] =
        "Format error: Unsupported target format '' (expected cii, ubl, json, pdf, pdf_en, html, "
        "html_en, csv)";
    /* The target ' UBL ' is trimmed and matched without case. */
    FfiBuffer ubl = brenmoorwick_convert(bytes_of(cii), strlen(cii), " UBL ");
    FfiBuffer json;
    FfiBuffer preset;
    CHECK(buffer_contains(ubl, "<ubl:Invoice ") && buffer_contains(ubl, "RE-2026-1042"));
    CHECK(brenmoorwick_last_error() == NULL);

    /* A UBL of our own, read back to JSON, is the example again. */
    json = brenmoorwick_convert(ubl.data, ubl.len, "json");
    preset = brenmoorwick_preset_json("b2b_de");
    CHECK(buffer_same(json, preset));
    brenmoorwick_free_buffer(json);
    brenmoorwick_free_buffer(preset);
    brenmoorwick_free_buffer(ubl);

    /* NULL and text that is not UTF-8 are the empty target; an unreadable input fails first. */
    CHECK_FAILED(brenmoorwick_convert(bytes_of(cii), strlen(cii), NULL), unsupported_empty);
    CHECK_FAILED(brenmoorwick_convert(bytes_of(cii), strlen(cii), "\xc3"), unsupported_empty);
    /* Five bytes of unfinished JSON fail in the JSON reader at byte 5, the end of input, even with
       a NULL target. */
    CHECK_FAILED(brenmoorwick_convert(bytes_of("{\"a\":"), 5, NULL),
                 "JSON error: Unexpected JSON token at byte 5");
}

/* A hybrid PDF in its barest form: the invoice as an embedded-file stream. */
static void test_pdf_extraction(const char* cii) {
    /* The dictionary has no /Length, yet extraction must return exactly the CII, so the stream's
       end is found without one. */
    static const char head[] = "%PDF-1.7\n1 0 obj\n<</Type/EmbeddedFile>>\nstream\n";
    static const char tail[] = "\nendstream\nendobj\n%%EOF\n";
    size_t len = strlen(head) + strlen(cii) + strlen(tail);
    /* len excludes the terminator that sprintf writes, so one more byte is allocated. */
    char* pdf = (char*)malloc(len + 1);
    FfiBuffer xml;
    FfiBuffer summary;
    if (pdf == NULL) abort();
    sprintf(pdf, "%s%s%s", head, cii, tail);

    xml = brenmoorwick_extract_xml_from_pdf(bytes_of(pdf), len);
    CHECK(buffer_equals(xml, cii));
    brenmoorwick_free_buffer(xml);
    summary = brenmoorwick_validate_json(bytes_of(pdf), len);
    CHECK(buffer_contains(summary, "{\"detected_format\":\"zugferd_pdf\","));
    brenmoorwick_free_buffer(summary);
    /* The bare CII, without the PDF around it, is rejected by extraction for lacking the header. */
    CHECK_FAILED(brenmoorwick_extract_xml_from_pdf(bytes_of(cii), strlen(cii)), NO_PDF_HEADER);
    free(pdf);
}

static void test_identifier_checks(void) {
    /* NULL and empty strings are rejected, inner and outer spaces are accepted, and a trailing
       non-UTF-8 byte makes an otherwise valid IBAN fail. */
    CHECK(!brenmoorwick_validate_iban(NULL));
    CHECK(!brenmoorwick_validate_iban(""));
    CHECK(brenmoorwick_validate_iban(" DE89 3704 0044 0532 0130 00 "));
    CHECK(!brenmoorwick_validate_iban("DE89370400440532013000\xff"));
    CHECK(!brenmoorwick_validate_leitweg_id(""));
    /* Only the last digit differs from the accepted 1234-ABC-37. */
    CHECK(!brenmoorwick_validate_leitweg_id("1234-ABC-36"));
    CHECK(brenmoorwick_validate_leitweg_id("123456789012-44"));
}

/* A PDF/A-3 document; lang NULL gives the English page, " DE " the German one. */
static void test_pdf_document(const char* cii) {
    FfiBuffer english = brenmoorwick_generate_zugferd_pdf(bytes_of(cii), strlen(cii), NULL);
    CHECK(english.data != NULL && english.len > 5 && memcmp(english.data, "%PDF-", 5) == 0 &&
          brenmoorwick_last_error() == NULL);
    FfiBuffer german = brenmoorwick_generate_zugferd_pdf(bytes_of(cii), strlen(cii), " DE ");
    CHECK(german.data != NULL && memcmp(german.data, "%PDF-", 5) == 0);
    /* The two languages must give different bytes, by length or by content. */
    CHECK(english.len != german.len || memcmp(english.data, german.data, english.len) != 0);
    brenmoorwick_free_buffer(english);
    brenmoorwick_free_buffer(german);
}

/* lang NULL (or anything but "de") gives English; "de" in any case with spaces gives German. */
static void test_html(const char* cii) {
    struct Lang {
        const char* lang;
        const char* marker;
    };
    /* Only the exact code de, after trimming and in any case, gives German; de-DE falls back to
       English. */
    static const struct Lang langs[] = {
        {NULL, "<html lang=\"en\""},   {"", "<html lang=\"en\""},   {"de-DE", "<html lang=\"en\""},
        {" DE ", "<html lang=\"de\""}, {"de", "<html lang=\"de\""},
    };
    size_t i;
    for (i = 0; i < sizeof langs / sizeof langs[0]; ++i) {
        FfiBuffer html = brenmoorwick_render_html(bytes_of(cii), strlen(cii), langs[i].lang);
        if (!buffer_contains(html, langs[i].marker) || brenmoorwick_last_error() != NULL) {
            ++failures;
            fprintf(stderr, "%s:%d: lang %lu does not give %s\n", __FILE__, __LINE__,
                    (unsigned long)i, langs[i].marker);
        }
        CHECK(buffer_contains(html, "RE-2026-1042"));
        brenmoorwick_free_buffer(html);
    }
}

static void test_datev_export(const char* cii) {
    FfiBuffer csv = brenmoorwick_export_datev_csv(bytes_of(cii), strlen(cii));
    char* text = text_of(csv);
    CHECK(brenmoorwick_last_error() == NULL);
    /* The CSV starts with its column header, has the invoice number as a field between semicolons,
       and ends in CR LF. */
    CHECK(starts_with(text, "Umsatz (ohne Soll/Haben-Kz);Soll/Haben-Kennzeichen;"));
    CHECK(strstr(text, ";RE-2026-1042;") != NULL);
    CHECK(csv.len > 2 && text[csv.len - 2] == '\r' && text[csv.len - 1] == '\n');
    free(text);
    brenmoorwick_free_buffer(csv);
    /* XML whose root is neither CII nor UBL fails with a Format error. */
    CHECK_FAILED(brenmoorwick_export_datev_csv(bytes_of("<x/>"), 4),
                 "Format error: XML document is neither UN/CEFACT CII nor OASIS UBL 2.1");
}

/* Releasing what a failed call gave, or anything of length 0, does nothing. */
static void test_free_buffer(void) {
    uint8_t byte = 7;
    FfiBuffer nothing = {NULL, 0};
    FfiBuffer empty;
    /* Empty input fails and gives {NULL, 0}, which is then freed twice below without harm. */
    FfiBuffer failed = brenmoorwick_convert(NULL, 0, "cii");
    empty.data = &byte;
    empty.len = 0;
    brenmoorwick_free_buffer(nothing);
    brenmoorwick_free_buffer(failed);
    brenmoorwick_free_buffer(failed);
    /* A non-NULL pointer with length 0 must not be freed or written, so byte keeps its value. */
    brenmoorwick_free_buffer(empty);
    CHECK(byte == 7);
    CHECK(failed.data == NULL && failed.len == 0);
}

/* The example CII is made once through the library and shared by the tests that need it, and it is
   freed only after all of them have run. */
int main(void) {
    char* cii;
    /* A thread that never failed reads no message. */
    CHECK(brenmoorwick_last_error() == NULL);
    cii = example_cii("b2b_de");

    test_version();
    test_empty_inputs();
    test_last_error_lifetime();
    test_nul_in_message();
    test_presets();
    test_validate_summary(cii);
    test_convert(cii);
    test_pdf_extraction(cii);
    test_identifier_checks();
    test_pdf_document(cii);
    test_html(cii);
    test_datev_export(cii);
    test_free_buffer();

    free(cii);
    /* Any failed check, from any test, turns the exit status into 1. */
    if (failures != 0) {
        fprintf(stderr, "%d checks failed\n", failures);
        return 1;
    }
    printf("all checks passed\n");
    return 0;
}
