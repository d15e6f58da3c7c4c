#include "last_error.hpp"

#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace brenmoorwick::ffi {

namespace {

#ifdef _WIN32

// Not a C++ thread_local with a destructor: in a MinGW-built DLL the C++ runtime queues such a
// destructor under a key of its threads library, takes a reference on the DLL for each one, and
// calls FreeLibrary from inside the loader's thread-exit callbacks. A process whose threads had
// used the library could then hang in the DLL's process detach. Fiber-local storage has the
// system free each thread's text when the thread ends (each fiber's, for a program that runs
// fibers), and FlsFree frees those of threads still alive when the DLL is unloaded.
INIT_ONCE SLOT_ONCE = INIT_ONCE_STATIC_INIT;
DWORD SLOT = FLS_OUT_OF_INDEXES;

void WINAPI free_text(void* text) {
    std::free(text);
}

BOOL CALLBACK allocate_slot(PINIT_ONCE, void*, void**) {
    SLOT = FlsAlloc(free_text);
    return TRUE;
}

// Without a slot (the process is out of indexes) no message can be stored: the failed result
// still reaches the caller.
bool have_slot() {
    InitOnceExecuteOnce(&SLOT_ONCE, allocate_slot, nullptr, nullptr);
    return SLOT != FLS_OUT_OF_INDEXES;
}

// The slot calls succeed with SetLastError(0): the caller's own Windows error code is kept.
char* stored_text() {
    if (!have_slot()) return nullptr;
    const DWORD caller_error = GetLastError();
    char* text = static_cast<char*>(FlsGetValue(SLOT));
    SetLastError(caller_error);
    return text;
}

void store_text(char* text) {
    char* old = stored_text();
    if (old == text) return;
    const DWORD caller_error = GetLastError();
    if (SLOT != FLS_OUT_OF_INDEXES && FlsSetValue(SLOT, text)) {
        std::free(old);
    } else {
        std::free(text);
    }
    SetLastError(caller_error);
}

#else

// glibc runs the calling thread's thread_local destructors at the start of exit(), before the exit
// handlers and static destructors, which may still call the library. So the text lives in a
// pointer without a destructor, usable for as long as its thread is, and a separate object frees
// it when a thread ends. That object's destructor, registered at the thread's first store, also
// keeps the library loaded until it has run, so a thread that ends after the last dlclose runs no
// code that is gone; a pthread key's destructor would have no such hold.
constinit thread_local char* TEXT = nullptr;

struct Releaser {
    Releaser() = default;
    Releaser(const Releaser&) = delete;
    Releaser& operator=(const Releaser&) = delete;
    // On the process's main thread this runs only when the process ends (or main leaves by
    // pthread_exit), and its text may still be read and replaced afterwards: the process's end
    // returns it. A store on another thread after this has run (from a destructor that runs later
    // at that thread's end) still works, but its text is not freed.
    ~Releaser() {
        if (gettid() == getpid()) return;
        std::free(TEXT);
        TEXT = nullptr;
    }
    void arm() noexcept {}
};

thread_local Releaser RELEASER;
// Set once RELEASER exists, so that no member of it is used after its destructor has run.
constinit thread_local bool RELEASER_ARMED = false;

char* stored_text() {
    return TEXT;
}

void store_text(char* text) {
    if (!RELEASER_ARMED) {
        RELEASER.arm();
        RELEASER_ARMED = true;
    }
    std::free(TEXT);
    TEXT = text;
}

#endif

}  // namespace

void set_last_error(std::string_view head, std::string_view tail) noexcept {
    const std::size_t size = head.size() + tail.size();
    // malloc rather than new: this runs inside the handler of a failed allocation too.
    char* text = static_cast<char*>(std::malloc(size + 1));
    if (text != nullptr) {
        // An empty view may hold a null pointer, which memcpy must not see even for 0 bytes.
        if (!head.empty()) std::memcpy(text, head.data(), head.size());
        if (!tail.empty()) std::memcpy(text + head.size(), tail.data(), tail.size());
        // A C caller reads up to the first NUL: an embedded one would cut the message short.
        for (std::size_t i = 0; i < size; ++i) {
            if (text[i] == '\0') text[i] = ' ';
        }
        text[size] = '\0';
    }
    store_text(text);
}

void clear_last_error() noexcept {
    store_text(nullptr);
}

const char* last_error_text() noexcept {
    return stored_text();
}

#ifdef _WIN32

void release_last_error_slot() noexcept {
    if (SLOT != FLS_OUT_OF_INDEXES) FlsFree(SLOT);
}

#endif

}  // namespace brenmoorwick::ffi
