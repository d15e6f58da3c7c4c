/* A user's program: the version, then the summary of the XRechnung example as CII. */
#include <brenmoorwick.h>
#include <stdio.h>
#include <string.h>

int main(void) {
    /* Each call takes the previous call's buffer as it comes, unchecked; only the summary's data
       decides what is printed. */
    FfiBuffer json = brenmoorwick_preset_json("xrechnung");
    FfiBuffer cii = brenmoorwick_convert(json.data, json.len, "cii");
    FfiBuffer summary = brenmoorwick_validate_json(cii.data, cii.len);
    /* Success needs both a summary and the version "1.0.0" exactly, so a summary under another
       version still prints but exits 1. */
    int ok = summary.data != NULL && strcmp(brenmoorwick_version(), "1.0.0") == 0;
    if (summary.data != NULL) {
        printf("brenmoorwick %s: %.*s\n", brenmoorwick_version(), (int)summary.len,
               (const char*)summary.data);
    } else {
        printf("error: %s\n", brenmoorwick_last_error());
    }
    brenmoorwick_free_buffer(summary);
    brenmoorwick_free_buffer(cii);
    brenmoorwick_free_buffer(json);
    return ok ? 0 : 1;
}
