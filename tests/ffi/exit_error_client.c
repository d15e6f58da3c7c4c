/* A program whose exit handler calls the library after main's last call failed, so that the
 * main thread's slot holds a message when the exit begins. The handler is registered before
 * anything of the library runs: loaded by name, it is registered before the load, so with glibc
 * it runs after the library's static destructors; linked (built with
 * BRENMOORWICK_TESTS_LINKED), first thing in main, so it runs before them. Either way glibc has
 * already run the main thread's thread_local destructors.
 *
 * main takes the b2b_de preset, converts it to CII and then to a target that does not exist. The
 * handler first reads the last error, which must still be main's message; then, on the main
 * thread and on a new thread, it makes the same three calls, which must give main's bytes, no
 * message after a success and main's message after the failure. The new thread ends holding its
 * message, which valgrind sees freed.
 *   exit_error_client <library file>   (loaded by name)
 *   exit_error_client                  (linked)
 * Exit status 0 when every check holds. */
#ifdef BRENMOORWICK_TESTS_LINKED
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "brenmoorwick.h"

typedef FfiBuffer (*convert_fn)(const uint8_t*, size_t, const char*);
typedef const char* (*last_error_fn)(void);
typedef void (*free_buffer_fn)(FfiBuffer);

static convert_fn convert;
static last_error_fn last_error;
static free_buffer_fn free_buffer;
#else
#include "library_by_name.h"
#endif

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

typedef FfiBuffer (*preset_fn)(const char*);

static preset_fn preset;

static void bind_library(int argc, char** argv) {
#ifdef BRENMOORWICK_TESTS_LINKED
    (void)argc;
    (void)argv;
    convert = brenmoorwick_convert;
    last_error = brenmoorwick_last_error;
    free_buffer = brenmoorwick_free_buffer;
    preset = brenmoorwick_preset_json;
#else
    load_library(argc > 1 ? argv[1] : "");
    bind_export("brenmoorwick_preset_json", &preset, sizeof preset);
#endif
}

/* What one run of the calls gave; failures counts the checks that did not hold within it. */
struct Results {
    FfiBuffer preset;
    FfiBuffer cii;
    char* message;
    int failures;
};

static char* copy_of(const char* text) {
    const size_t size = strlen(text) + 1;
    char* copy = (char*)malloc(size);
    if (copy != NULL) memcpy(copy, text, size);
    return copy;
}

/* A successful call leaves no message behind. */
static void check_success(struct Results* results, FfiBuffer out, const char* call,
                          const char* where) {
    const char* error = last_error();
    if (out.data == NULL || out.len == 0 || error != NULL) {
        ++results->failures;
        fprintf(stderr, "%s: %s gave %lu bytes and the last error \"%s\"\n", where, call,
                (unsigned long)out.len, error != NULL ? error : "(null)");
    }
}

/* The preset, its CII, and a conversion that fails, each checked as it returns. */
static struct Results make_calls(const char* where) {
    struct Results results = {{NULL, 0}, {NULL, 0}, NULL, 0};
    FfiBuffer none;
    const char* error;

    results.preset = preset("b2b_de");
    check_success(&results, results.preset, "the preset", where);
    results.cii = convert(results.preset.data, results.preset.len, "cii");
    check_success(&results, results.cii, "the CII conversion", where);
    none = convert(results.preset.data, results.preset.len, "nope");
    error = last_error();
    if (none.data != NULL || none.len != 0 || error == NULL || strstr(error, "nope") == NULL) {
        ++results.failures;
        fprintf(stderr, "%s: the failing conversion gave %lu bytes and the last error \"%s\"\n",
                where, (unsigned long)none.len, error != NULL ? error : "(null)");
    }
    free_buffer(none);
    if (error != NULL) results.message = copy_of(error);
    return results;
}

static int same_bytes(FfiBuffer a, FfiBuffer b) {
    return a.data != NULL && b.data != NULL && a.len == b.len && memcmp(a.data, b.data, a.len) == 0;
}

static void free_results(struct Results* results) {
    free_buffer(results->preset);
    free_buffer(results->cii);
    free(results->message);
}

/* main's results, kept for the exit handler. */
static struct Results in_main;

/* The number of checks that failed in `results` or where it differs from main's. */
static int compare_with_main(struct Results* results, const char* where) {
    int failures = results->failures;
    if (!same_bytes(results->preset, in_main.preset)) {
        ++failures;
        fprintf(stderr, "%s: the preset (%lu bytes) is not main's (%lu bytes)\n", where,
                (unsigned long)results->preset.len, (unsigned long)in_main.preset.len);
    }
    if (!same_bytes(results->cii, in_main.cii)) {
        ++failures;
        fprintf(stderr, "%s: the CII (%lu bytes) is not main's (%lu bytes)\n", where,
                (unsigned long)results->cii.len, (unsigned long)in_main.cii.len);
    }
    if (results->message == NULL || strcmp(results->message, in_main.message) != 0) {
        ++failures;
        fprintf(stderr, "%s: the message \"%s\" is not main's \"%s\"\n", where,
                results->message != NULL ? results->message : "(null)", in_main.message);
    }
    free_results(results);
    return failures;
}

static int thread_failures;

#ifdef _WIN32
static DWORD WINAPI calls_on_thread(LPVOID unused) {
    struct Results results;
    (void)unused;
    results = make_calls("a new thread at exit");
    thread_failures = compare_with_main(&results, "a new thread at exit");
    return 0;
}
#else
static void* calls_on_thread(void* unused) {
    struct Results results;
    (void)unused;
    results = make_calls("a new thread at exit");
    thread_failures = compare_with_main(&results, "a new thread at exit");
    return NULL;
}
#endif

static int run_on_new_thread(void) {
#ifdef _WIN32
    HANDLE thread = CreateThread(NULL, 0, calls_on_thread, NULL, 0, NULL);
    if (thread == NULL) return 0;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
#else
    pthread_t thread;
    if (pthread_create(&thread, NULL, calls_on_thread, NULL) != 0) return 0;
    pthread_join(thread, NULL);
#endif
    return 1;
}

/* Runs during exit, where exit() may not be called again: a failure ends the process at once. */
static void calls_at_exit(void) {
    const char* error;
    struct Results results;
    int failures = 0;
    if (in_main.message == NULL) return; /* main failed and said why */

    error = last_error();
    if (error == NULL || strcmp(error, in_main.message) != 0) {
        ++failures;
        fprintf(stderr, "at exit the main thread's last error is \"%s\", not main's \"%s\"\n",
                error != NULL ? error : "(null)", in_main.message);
    }
    results = make_calls("the main thread at exit");
    failures += compare_with_main(&results, "the main thread at exit");
    if (!run_on_new_thread()) {
        ++failures;
        fprintf(stderr, "cannot start a thread at exit\n");
    }
    failures += thread_failures;
    if (failures != 0) {
        fprintf(stderr, "%d checks failed at exit\n", failures);
        fflush(stderr);
        _Exit(1);
    }
    printf("at exit, on the main thread and on a new one: main's %lu and %lu bytes and \"%s\"\n",
           (unsigned long)in_main.preset.len, (unsigned long)in_main.cii.len, in_main.message);
    fflush(stdout);
    free_results(&in_main);
}

int main(int argc, char** argv) {
    if (atexit(calls_at_exit) != 0) {
        fprintf(stderr, "cannot register the exit handler\n");
        return 1;
    }
    bind_library(argc, argv);
    in_main = make_calls("main");
    if (in_main.failures != 0 || in_main.message == NULL) {
        free(in_main.message);
        in_main.message = NULL;
        return 1;
    }
    /* Returns with the failed call's message in the main thread's slot. */
    return 0;
}
