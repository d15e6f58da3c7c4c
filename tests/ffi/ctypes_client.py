"""A Python program using brenmoorwick_ffi the way users do: through ctypes, nothing else.

    /usr/bin/python3 ctypes_client.py LIBRARY [CORPUS_DIR]

Validates a real CII invoice from the corpus (or, without a corpus, the library's own example
written as CII) and compares the summary with what Python's XML parser reads, converts it to UBL and back, and reads the last error after a failure.
Exit status 0 when every check holds.
"""
import ctypes
import json
import os
import sys
from decimal import Decimal
from xml.etree import ElementTree


class FfiBuffer(ctypes.Structure):
    _fields_ = [("data", ctypes.POINTER(ctypes.c_uint8)), ("len", ctypes.c_size_t)]


def load(path):
    lib = ctypes.CDLL(path)
    bytes_in = [ctypes.c_char_p, ctypes.c_size_t]
    for name, extra in [("parse_to_json", []), ("validate_json", []),
                        ("convert", [ctypes.c_char_p]),
                        ("generate_zugferd_pdf", [ctypes.c_char_p]),
                        ("extract_xml_from_pdf", []), ("render_html", [ctypes.c_char_p]),
                        ("export_datev_csv", [])]:
        function = getattr(lib, "brenmoorwick_" + name)
        function.argtypes = bytes_in + extra
        function.restype = FfiBuffer
    lib.brenmoorwick_preset_json.argtypes = [ctypes.c_char_p]
    lib.brenmoorwick_preset_json.restype = FfiBuffer
    lib.brenmoorwick_validate_iban.argtypes = [ctypes.c_char_p]
    lib.brenmoorwick_validate_iban.restype = ctypes.c_bool
    lib.brenmoorwick_last_error.argtypes = []
    lib.brenmoorwick_last_error.restype = ctypes.c_char_p
    lib.brenmoorwick_version.argtypes = []
    lib.brenmoorwick_version.restype = ctypes.c_char_p
    lib.brenmoorwick_free_buffer.argtypes = [FfiBuffer]
    lib.brenmoorwick_free_buffer.restype = None
    return lib


class Failed(Exception):
    pass


def call(lib, name, *args):
    """Bytes of a successful call; Failed with the thread's message otherwise."""
    buffer = getattr(lib, "brenmoorwick_" + name)(*args)
    try:
        if not buffer.data:
            raise Failed(lib.brenmoorwick_last_error().decode("utf-8"))
        return ctypes.string_at(buffer.data, buffer.len)
    finally:
        lib.brenmoorwick_free_buffer(buffer)


# An XRechnung test-suite invoice that the official rule sets pass.
CORPUS_INVOICE = "samples/cii/kosit-ts-standard__01.03a-INVOICE_uncefact.xml"


def expected_from_xml(invoice):
    """Invoice number and amount due, read with Python's own XML parser."""
    root = ElementTree.fromstring(invoice)
    local = lambda element: element.tag.rsplit("}", 1)[-1]
    document = next(e for e in root if local(e) == "ExchangedDocument")
    number = next(e for e in document if local(e) == "ID").text
    due = next(e for e in root.iter() if local(e) == "DuePayableAmount").text
    return number, due


def main():
    lib = load(sys.argv[1])
    corpus = sys.argv[2] if len(sys.argv) > 2 and sys.argv[2] else None
    assert lib.brenmoorwick_version() == b"1.0.0"

    if corpus:
        name = CORPUS_INVOICE
        with open(os.path.join(corpus, name), "rb") as f:
            invoice = f.read()
    else:
        name = "the b2b_de example"
        example = call(lib, "preset_json", b"b2b_de")
        invoice = call(lib, "convert", example, len(example), b"cii")

    summary = json.loads(call(lib, "validate_json", invoice, len(invoice)))
    assert lib.brenmoorwick_last_error() is None
    keys = list(summary)
    assert keys[:6] == ["detected_format", "invoice_number", "payable_amount", "currency",
                        "valid", "profile"], keys
    assert summary["detected_format"] == "cii", summary
    number, due = expected_from_xml(invoice)
    assert summary["invoice_number"] == number, (summary, number)
    assert Decimal(summary["payable_amount"]) == Decimal(due), (summary, due)
    assert summary["valid"] is True, summary
    print(f"{name}: invoice {summary['invoice_number']}, {summary['payable_amount']} "
          f"{summary['currency']}, valid {summary['valid']}, "
          f"{summary['fatal_count']} fatal, {summary['error_count']} errors")

    # CII to UBL and back: the invoice survives the trip.
    ubl = call(lib, "convert", invoice, len(invoice), b"ubl")
    assert b"<ubl:Invoice" in ubl or b"<ubl:CreditNote" in ubl, ubl[:200]
    from_cii = json.loads(call(lib, "parse_to_json", invoice, len(invoice)))
    from_ubl = json.loads(call(lib, "parse_to_json", ubl, len(ubl)))
    assert from_ubl["invoice_number"] == from_cii["invoice_number"]
    assert from_ubl["totals"] == from_cii["totals"], (from_ubl["totals"], from_cii["totals"])

    # A PDF/A-3 document that carries the invoice: reading it back gives the same invoice.
    pdf = call(lib, "generate_zugferd_pdf", invoice, len(invoice), b"en")
    assert pdf.startswith(b"%PDF-"), pdf[:20]
    from_pdf = json.loads(call(lib, "parse_to_json", pdf, len(pdf)))
    assert from_pdf["invoice_number"] == from_cii["invoice_number"]
    assert from_pdf["totals"] == from_cii["totals"]

    # A failure: the message is the thread's until its next buffer-returning call.
    try:
        call(lib, "convert", invoice, len(invoice), b"docx")
        raise AssertionError("converting to docx succeeded")
    except Failed as failure:
        assert str(failure).startswith("Format error: Unsupported target format 'docx'"), failure
    assert lib.brenmoorwick_validate_iban(b"DE89370400440532013000")
    assert lib.brenmoorwick_last_error().startswith(b"Format error: ")
    try:
        call(lib, "parse_to_json", None, 0)
        raise AssertionError("empty input accepted")
    except Failed as failure:
        assert str(failure) == "Format error: Empty input", failure
    print("ctypes client: all checks passed")


if __name__ == "__main__":
    main()
