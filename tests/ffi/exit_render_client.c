/* A program whose own exit handler still uses the library. The handler is registered before the
 * library is loaded by name, so with glibc it runs after the library's static destructors and
 * before the library is unmapped (a Windows DLL's destructors run later, at its detach). main
 * renders the b2b_de preset as HTML once; the handler starts a thread that takes the preset and
 * renders it again, joins it, and compares: the page must be the same byte for byte, made of
 * nothing the exit has already freed (valgrind tells).
 *   exit_render_client <library file>
 * Exit status 0 when the two pages are the same. */
#include "library_by_name.h"

#ifndef _WIN32
#include <pthread.h>
#endif

typedef FfiBuffer (*preset_fn)(const char*);
typedef FfiBuffer (*render_html_fn)(const uint8_t*, size_t, const char*);

static preset_fn preset;
static render_html_fn render_html;

/* The page main rendered, kept for the exit handler. */
static FfiBuffer page;

/* The preset, rendered; NULL data when a call failed, with the message on stderr. */
static FfiBuffer render_preset(void) {
    const FfiBuffer input = preset("b2b_de");
    FfiBuffer out = {NULL, 0};
    if (input.data == NULL) {
        fprintf(stderr, "no preset: %s\n", last_error());
        return out;
    }
    out = render_html(input.data, input.len, "de");
    if (out.data == NULL) fprintf(stderr, "no page: %s\n", last_error());
    free_buffer(input);
    return out;
}

/* The page the thread started at exit rendered. */
static FfiBuffer page_at_exit;

#ifdef _WIN32
static DWORD WINAPI render_on_thread(LPVOID unused) {
    (void)unused;
    page_at_exit = render_preset();
    return 0;
}
#else
static void* render_on_thread(void* unused) {
    (void)unused;
    page_at_exit = render_preset();
    return NULL;
}
#endif

/* The position of the first byte in which the two pages differ, or -1 when they are the same. */
static long first_difference(FfiBuffer a, FfiBuffer b) {
    size_t i;
    for (i = 0; i < a.len && i < b.len; ++i) {
        if (a.data[i] != b.data[i]) return (long)i;
    }
    return a.len == b.len ? -1 : (long)i;
}

/* Runs during exit, where exit() may not be called again: a failure ends the process at once. */
static void render_at_exit(void) {
    long difference;
    if (page.data == NULL) return; /* main failed and said why */
#ifdef _WIN32
    HANDLE thread = CreateThread(NULL, 0, render_on_thread, NULL, 0, NULL);
    if (thread == NULL) {
        fprintf(stderr, "cannot start a thread at exit\n");
        _Exit(1);
    }
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
#else
    pthread_t thread;
    if (pthread_create(&thread, NULL, render_on_thread, NULL) != 0) {
        fprintf(stderr, "cannot start a thread at exit\n");
        _Exit(1);
    }
    pthread_join(thread, NULL);
#endif
    if (page_at_exit.data == NULL) _Exit(1);
    difference = first_difference(page, page_at_exit);
    if (difference >= 0) {
        fprintf(
            stderr,
            "the page rendered at exit (%lu bytes) differs from main's (%lu bytes) at byte %ld\n",
            (unsigned long)page_at_exit.len, (unsigned long)page.len, difference);
        fflush(stderr);
        _Exit(1);
    }
    free_buffer(page_at_exit);
    free_buffer(page);
    printf("the page rendered at exit is main's, %lu bytes\n", (unsigned long)page.len);
}

int main(int argc, char** argv) {
    if (atexit(render_at_exit) != 0) {
        fprintf(stderr, "cannot register the exit handler\n");
        return 1;
    }
    load_library(argc > 1 ? argv[1] : "");
    bind_export("brenmoorwick_preset_json", &preset, sizeof preset);
    bind_export("brenmoorwick_render_html", &render_html, sizeof render_html);
    page = render_preset();
    if (page.data == NULL) return 1;
    /* Returns with the library loaded: the handler renders during the exit. */
    return 0;
}
