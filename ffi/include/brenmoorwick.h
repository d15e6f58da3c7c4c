/* Brenmoorwick e-invoicing toolkit: the C interface of the shared library brenmoorwick_ffi.
 *
 * Ownership, in one place:
 * - Input bytes (data, len) are only read, and only during the call. data NULL or len 0 is the
 *   empty input.
 * - Text parameters are NUL-terminated UTF-8. NULL, or bytes that are not valid UTF-8, count as
 *   the empty text; that is never an error by itself.
 * - An FfiBuffer returned by a function belongs to the caller, who hands it back, unchanged and
 *   exactly once, to brenmoorwick_free_buffer. Its bytes carry no terminating NUL.
 * - On failure a buffer-returning function gives data NULL, len 0, and brenmoorwick_last_error
 *   returns the message on the same thread.
 *
 * Every function may be called from any thread at any time; the library takes no lock, starts no
 * thread and needs no initialisation. */
#ifndef BRENMOORWICK_H
#define BRENMOORWICK_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

/* Everything else in the library is hidden; on Windows a list of names picks the exports, and
 * callers get the cheaper import through dllimport. */
#if defined(_WIN32)
#if defined(BRENMOORWICK_FFI_BUILDING)
#define BRENMOORWICK_API
#else
#define BRENMOORWICK_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define BRENMOORWICK_API __attribute__((visibility("default")))
#else
#define BRENMOORWICK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Output of a buffer-returning function. Failure: data NULL, len 0. Empty output: len 0 and a
 * data value that is not NULL and must not be read. Text outputs are UTF-8. */
typedef struct FfiBuffer {
    uint8_t* data;
    size_t len;
} FfiBuffer;

/* Reads any input (CII, UBL, hybrid PDF, canonical JSON) and gives its canonical JSON. */
BRENMOORWICK_API FfiBuffer brenmoorwick_parse_to_json(const uint8_t* data, size_t len);

/* Reads and validates any input and gives the summary JSON: "detected_format",
 * "invoice_number", "payable_amount", "currency", then the report. An invalid invoice is a
 * successful call whose summary holds "valid":false. */
BRENMOORWICK_API FfiBuffer brenmoorwick_validate_json(const uint8_t* data, size_t len);

/* Reads any input and writes it in the target format ("cii", "ubl", "json", "pdf", "html",
 * "csv", ...). */
BRENMOORWICK_API FfiBuffer brenmoorwick_convert(const uint8_t* data, size_t len,
                                                const char* target);

/* Reads any input and writes a PDF/A-3b with the CII XML embedded. lang "de" (any case, spaces
 * around allowed) gives German, anything else English. */
BRENMOORWICK_API FfiBuffer brenmoorwick_generate_zugferd_pdf(const uint8_t* data, size_t len,
                                                             const char* lang);

/* Gives the invoice XML embedded in a hybrid PDF, byte for byte. */
BRENMOORWICK_API FfiBuffer brenmoorwick_extract_xml_from_pdf(const uint8_t* data, size_t len);

/* Reads any input and gives its HTML view; lang as for brenmoorwick_generate_zugferd_pdf. */
BRENMOORWICK_API FfiBuffer brenmoorwick_render_html(const uint8_t* data, size_t len,
                                                    const char* lang);

/* Reads any input and gives its DATEV booking CSV. */
BRENMOORWICK_API FfiBuffer brenmoorwick_export_datev_csv(const uint8_t* data, size_t len);

/* Canonical JSON of an example invoice: "b2g" / "b2g_xrechnung" / "xrechnung",
 * "rc" / "reverse_charge" / "reverse_charge_eu", "ku" / "kleinunternehmer",
 * "credit" / "credit_note" / "gutschrift"; anything else (NULL included) the b2b_de example.
 * Names are trimmed and compared without regard to ASCII case. */
BRENMOORWICK_API FfiBuffer brenmoorwick_preset_json(const char* name);

/* Identifier checks. They leave brenmoorwick_last_error as it is. */
BRENMOORWICK_API bool brenmoorwick_validate_iban(const char* iban);
BRENMOORWICK_API bool brenmoorwick_validate_leitweg_id(const char* leitweg_id);

/* "1.0.0": static, never NULL, the same pointer on every call; never free it. */
BRENMOORWICK_API const char* brenmoorwick_version(void);

/* The message of this thread's last failed buffer-returning call, or NULL. The text is owned by
 * the library and stays valid, unchanged, until this thread's next buffer-returning call (each
 * one clears it first) or the thread's end. */
BRENMOORWICK_API const char* brenmoorwick_last_error(void);

/* Releases a buffer from one of the buffer-returning functions; does nothing when data is NULL
 * or len is 0. */
BRENMOORWICK_API void brenmoorwick_free_buffer(FfiBuffer buffer);

#ifdef __cplusplus
}
#endif

#endif /* BRENMOORWICK_H */
