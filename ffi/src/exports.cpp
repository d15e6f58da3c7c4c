// The thirteen exported functions. Each hands its inputs to one core operation; the conventions
// around it (arguments, last error, buffers, containment) live in guard.hpp.
#include "brenmoorwick.h"

#include "brenmoorwick/export.hpp"
#include "brenmoorwick/facade.hpp"
#include "brenmoorwick/html.hpp"
#include "brenmoorwick/identifiers.hpp"
#include "brenmoorwick/model.hpp"
#include "brenmoorwick/pdfa3.hpp"
#include "brenmoorwick/version.hpp"
#include "guard.hpp"
#include "presets.hpp"
#include "summary.hpp"

using namespace brenmoorwick;
using namespace brenmoorwick::ffi;

namespace {

// The output of a core operation that cannot fail, in the form run_guarded takes.
Result<std::string> written(std::string text) {
    return Result<std::string>(std::move(text));
}

}  // namespace

// A parse failure is passed back as the lambda's error for run_guarded to report; otherwise the
// invoice from parse_any is written as canonical JSON.
FfiBuffer brenmoorwick_parse_to_json(const uint8_t* data, size_t len) {
    return run_guarded("brenmoorwick_parse_to_json", [&]() -> Result<std::string> {
        Result<ParsedInput> parsed = parse_any(bytes_arg(data, len));
        if (!parsed.ok()) return parsed.take_error();
        return written(invoice_to_json(parsed->invoice));
    });
}

FfiBuffer brenmoorwick_validate_json(const uint8_t* data, size_t len) {
    return run_guarded("brenmoorwick_validate_json", [&]() -> Result<std::string> {
        // Only a failure to read the input is an error here; an invoice that fails validation
        // still yields a summary, with "valid":false inside it.
        Result<ValidatedInput> validated = parse_and_validate(bytes_arg(data, len));
        if (!validated.ok()) return validated.take_error();
        return written(validation_summary_json(validated.value()));
    });
}

FfiBuffer brenmoorwick_convert(const uint8_t* data, size_t len, const char* target) {
    return run_guarded("brenmoorwick_convert", [&]() -> Result<std::string> {
        // convert_input both reads and writes, so its result, success or error, goes straight
        // back; a NULL target reaches it as the empty text.
        return convert_input(bytes_arg(data, len), c_str_arg(target));
    });
}

FfiBuffer brenmoorwick_generate_zugferd_pdf(const uint8_t* data, size_t len, const char* lang) {
    return run_guarded("brenmoorwick_generate_zugferd_pdf", [&]() -> Result<std::string> {
        Result<ParsedInput> parsed = parse_any(bytes_arg(data, len));
        if (!parsed.ok()) return parsed.take_error();
        // The lang text is handed on as given; choosing between German and English happens inside
        // generate_pdf.
        return written(generate_pdf(parsed->invoice, c_str_arg(lang)));
    });
}

FfiBuffer brenmoorwick_extract_xml_from_pdf(const uint8_t* data, size_t len) {
    return run_guarded("brenmoorwick_extract_xml_from_pdf", [&]() -> Result<std::string> {
        return extract_xml_from_pdf(bytes_arg(data, len));
    });
}

FfiBuffer brenmoorwick_render_html(const uint8_t* data, size_t len, const char* lang) {
    return run_guarded("brenmoorwick_render_html", [&]() -> Result<std::string> {
        Result<ParsedInput> parsed = parse_any(bytes_arg(data, len));
        if (!parsed.ok()) return parsed.take_error();
        return written(render_html(parsed->invoice, c_str_arg(lang)));
    });
}

FfiBuffer brenmoorwick_export_datev_csv(const uint8_t* data, size_t len) {
    return run_guarded("brenmoorwick_export_datev_csv", [&]() -> Result<std::string> {
        Result<ParsedInput> parsed = parse_any(bytes_arg(data, len));
        if (!parsed.ok()) return parsed.take_error();
        return written(export_datev_csv(parsed->invoice));
    });
}

// No message on failure: nothing but an internal fault can stop it.
FfiBuffer brenmoorwick_preset_json(const char* name) {
    // Cleared first, so that after a failure brenmoorwick_last_error returns NULL rather than a
    // message left by an earlier call on this thread.
    clear_last_error();
    try {
        return into_ffi_buffer(invoice_to_json(preset_by_alias(c_str_arg(name))));
    } catch (...) {
        return FAILED_BUFFER;
    }
}

// The checks leave the last error alone.
bool brenmoorwick_validate_iban(const char* iban) {
    // No clear_last_error here, so a message from an earlier failed call survives these checks; a
    // thrown exception reads the same as an invalid identifier.
    try {
        return validate_iban(c_str_arg(iban));
    } catch (...) {
        return false;
    }
}

bool brenmoorwick_validate_leitweg_id(const char* leitweg_id) {
    try {
        return validate_leitweg_id(c_str_arg(leitweg_id));
    } catch (...) {
        return false;
    }
}

// VERSION views a string literal, so its data is static and NUL-terminated.
static_assert(VERSION.data()[VERSION.size()] == '\0');

const char* brenmoorwick_version(void) {
    // The static_assert above guarantees the NUL, so this pointer is a valid C string and is the
    // same on every call.
    return VERSION.data();
}

const char* brenmoorwick_last_error(void) {
    return last_error_text();
}

void brenmoorwick_free_buffer(FfiBuffer buffer) {
    // An empty output's data points at the shared EMPTY_OUTPUT byte, which is never passed to
    // std::free, because release_ffi_buffer returns early when len is 0.
    release_ffi_buffer(buffer);
}
