/* The library loaded by its file name, as a program that finds it at run time loads it: the
 * handle and the three exports every such client calls. For one source file of a client. */
#ifndef BRENMOORWICK_TESTS_LIBRARY_BY_NAME_H
#define BRENMOORWICK_TESTS_LIBRARY_BY_NAME_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "brenmoorwick.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

typedef FfiBuffer (*convert_fn)(const uint8_t*, size_t, const char*);
typedef const char* (*last_error_fn)(void);
typedef void (*free_buffer_fn)(FfiBuffer);

#ifdef _WIN32
typedef HMODULE Library;
#else
typedef void* Library;
#endif

static Library library;
static const char* library_file;
static convert_fn convert;
static last_error_fn last_error;
static free_buffer_fn free_buffer;

/* Copies the address of an export into a function pointer (ISO C has no cast between data and
 * function pointers, and the two have one size on both platforms); ends the program when the
 * library lacks it. */
static void bind_export(const char* name, void* to, size_t size) {
#ifdef _WIN32
    FARPROC address = GetProcAddress(library, name);
#else
    void* address = dlsym(library, name);
#endif
    if (address == NULL) {
        fprintf(stderr, "%s lacks the export %s\n", library_file, name);
        exit(1);
    }
    memcpy(to, &address, size);
}

/* Loads the library and binds the three exports; ends the program when it cannot. */
static void load_library(const char* file) {
#ifdef _WIN32
    library = LoadLibraryA(file);
#else
    library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
#endif
    if (library == NULL) {
        fprintf(stderr, "cannot load %s\n", file);
        exit(1);
    }
    library_file = file;
    bind_export("brenmoorwick_convert", &convert, sizeof convert);
    bind_export("brenmoorwick_last_error", &last_error, sizeof last_error);
    bind_export("brenmoorwick_free_buffer", &free_buffer, sizeof free_buffer);
}

#endif
