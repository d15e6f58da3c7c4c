// What an unload of the library gives back, on each platform. Part of the shared library only:
// the unit tests link the same objects into programs that share the system's C++ runtime.
//
// The C++ runtime linked into the library keeps an emergency pool (about 70 KB) for exceptions
// thrown while memory runs out. It is allocated when the library loads and the runtime never
// frees it by itself, so a program that loads and unloads the library again and again would
// lose it each time. The runtime frees it in __gnu_cxx::__freeres(), without a lock: only when
// no thread can be inside the library any more, that is at a real unload (any thread still in
// the library then would be running unmapped code). At process exit other threads may still be
// converting, and the memory goes back to the system with the process anyway, so the pool stays.

#include <cstddef>

#ifdef _WIN32
#include <windows.h>

#include "last_error.hpp"
#else
#include <dlfcn.h>
#endif

#if defined(BRENMOORWICK_FFI_OWNS_RUNTIME) && defined(__GLIBCXX__)
#define BRENMOORWICK_FFI_FREE_POOL 1
namespace __gnu_cxx {
// Defined by libstdc++ next to the pool, declared by none of its headers.
void __freeres();
}  // namespace __gnu_cxx
#endif

#ifdef _WIN32

// Unloaded by FreeLibrary (reserved is null): the texts of threads still running are freed, with
// no callback into this DLL's code left behind for them, and so is the exception pool. At process
// exit (reserved is not null) the other threads are already gone, possibly in the middle of the
// heap, so nothing is freed then.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        brenmoorwick::ffi::release_last_error_slot();
#ifdef BRENMOORWICK_FFI_FREE_POOL
        __gnu_cxx::__freeres();
#endif
    }
    return TRUE;
}

#elif defined(BRENMOORWICK_FFI_FREE_POOL)

namespace {

// glibc calls the destructor function below at dlclose and at exit alike; two facts tell them
// apart.
//
// A library that came with the program (linked to it or preloaded) stays until exit. Those are
// in the program's scope from the start, while dlopen adds a library there, if asked to, only
// after running its constructors: a library that finds its own export there now is taken to
// stay (and so is one that finds another copy of itself: such a copy never frees its pool, so each
// of its unloads leaves one behind).
bool found_in_program_scope() {
    void* program = dlopen(nullptr, RTLD_NOW);
    if (program == nullptr) return true;
    const bool found = dlsym(program, "brenmoorwick_version") != nullptr;
    dlclose(program);
    return found;
}

const bool MAY_BE_UNLOADED = !found_in_program_scope();

// Any other library was opened by the running program, after the loader registered its own exit
// handler. Exit runs the handlers newest first, so this library's static destructors run before
// the loader's final round of destructor functions; a dlclose runs the destructor functions first
// and the static destructors after them. (A library opened from another library's constructor,
// before the program's start, is the exception: it frees its pool at exit as at an unload.)
bool exit_has_begun = false;

struct ExitWatch {
    ExitWatch() = default;
    ExitWatch(const ExitWatch&) = delete;
    ExitWatch& operator=(const ExitWatch&) = delete;
    ~ExitWatch() { exit_has_begun = true; }
};

ExitWatch EXIT_WATCH;

[[gnu::destructor]] void free_exception_pool() {
    if (MAY_BE_UNLOADED && !exit_has_begun) __gnu_cxx::__freeres();
}

}  // namespace

#endif
