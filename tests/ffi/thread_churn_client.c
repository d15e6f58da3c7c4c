/* Many short-lived threads, as a program that loads the library by name at run time sees it:
 * batches of 32 threads, each making five successful and five failing conversions and then
 * ending with a message in its last-error slot. The program prints its results and returns from
 * main with the library still loaded, so the process must end cleanly after threads that used
 * the library are gone. Run under a timeout: a hang at exit is the fault this guards against.
 * With "unload" a first batch is held after its calls while the library is unloaded under it;
 * its threads then end in a process where the library is gone, and the library is loaded again
 * for the other batches.
 *   thread_churn_client <library file> [batches] [unload]
 * Exit status 0 when every check holds. */
#include "library_by_name.h"

#ifndef _WIN32
#include <pthread.h>
#endif

#define THREADS 32
#define CALLS 10

typedef FfiBuffer (*preset_fn)(const char*);

#ifdef _WIN32
typedef HANDLE Thread;
typedef CRITICAL_SECTION Mutex;
typedef CONDITION_VARIABLE Condition;
#else
typedef pthread_t Thread;
typedef pthread_mutex_t Mutex;
typedef pthread_cond_t Condition;
#endif

static FfiBuffer input;

/* Where a held batch waits after its calls until the main thread lets it end. */
static struct {
    Mutex mutex;
    Condition changed;
    int arrived;
    int open;
} gate;

struct Worker {
    int index;
    int held;
    int failures;
    char target[32];
};

static void lock(void) {
#ifdef _WIN32
    EnterCriticalSection(&gate.mutex);
#else
    pthread_mutex_lock(&gate.mutex);
#endif
}

static void unlock_and_wake(void) {
#ifdef _WIN32
    LeaveCriticalSection(&gate.mutex);
    WakeAllConditionVariable(&gate.changed);
#else
    pthread_mutex_unlock(&gate.mutex);
    pthread_cond_broadcast(&gate.changed);
#endif
}

static void wait_for_change(void) {
#ifdef _WIN32
    SleepConditionVariableCS(&gate.changed, &gate.mutex, INFINITE);
#else
    pthread_cond_wait(&gate.changed, &gate.mutex);
#endif
}

static void fail(struct Worker* worker, int call, const char* what, const char* error) {
    ++worker->failures;
    fprintf(stderr, "thread %d, call %d: %s (last error: %s)\n", worker->index, call, what,
            error != NULL ? error : "(null)");
}

/* Odd calls fail on a target name of the thread's own, so the last one leaves a message. */
static void work(struct Worker* worker) {
    int call;
    for (call = 0; call < CALLS; ++call) {
        const int failing = call % 2 == 1;
        const FfiBuffer out = convert(input.data, input.len, failing ? worker->target : "cii");
        const char* error;
#ifdef _WIN32
        /* Reading the message leaves the caller's own Windows error code alone. */
        SetLastError(ERROR_INVALID_DATA);
        error = last_error();
        if (GetLastError() != ERROR_INVALID_DATA) fail(worker, call, "error code changed", error);
#else
        error = last_error();
#endif
        if (failing) {
            if (out.data != NULL || error == NULL || strstr(error, worker->target) == NULL) {
                fail(worker, call, "expected its own failure", error);
            }
        } else if (out.data == NULL || out.len == 0 || error != NULL) {
            fail(worker, call, "expected CII", error);
        }
        free_buffer(out);
    }
    if (!worker->held) return;
    lock();
    ++gate.arrived;
    unlock_and_wake();
    lock();
    while (!gate.open) wait_for_change();
    unlock_and_wake();
}

#ifdef _WIN32
static DWORD WINAPI thread_main(LPVOID worker) {
    work((struct Worker*)worker);
    return 0;
}
#else
static void* thread_main(void* worker) {
    work((struct Worker*)worker);
    return NULL;
}
#endif

#ifdef _WIN32
/* A crash, say in code left behind by an unloaded library, ends the process at once with a word
 * instead of starting a debugger that waits for the timeout. */
static LONG WINAPI crashed(EXCEPTION_POINTERS* exception) {
    fprintf(stderr, "crashed: exception %#lx at %p\n",
            (unsigned long)exception->ExceptionRecord->ExceptionCode,
            exception->ExceptionRecord->ExceptionAddress);
    fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}
#endif

/* Loads the library and takes the input every thread converts. */
static void open_library(const char* file) {
    preset_fn preset;
    load_library(file);
    bind_export("brenmoorwick_preset_json", &preset, sizeof preset);
    input = preset("b2b_de");
    if (input.data == NULL) {
        fprintf(stderr, "no preset: %s\n", last_error());
        exit(1);
    }
}

/* Unloads the library while the held batch's threads still live, each with a message stored.
 * Returns the number of failed checks. */
static int close_library(const char* file) {
    free_buffer(input);
#ifdef _WIN32
    if (!FreeLibrary(library)) {
        fprintf(stderr, "FreeLibrary failed\n");
        return 1;
    }
    /* Nothing may pin the library until those threads end: it is really gone now. */
    if (GetModuleHandleA(file) != NULL) {
        fprintf(stderr, "%s is still loaded after FreeLibrary\n", file);
        return 1;
    }
#else
    /* glibc keeps a library loaded until its threads' thread_local destructors have run. */
    (void)file;
    if (dlclose(library) != 0) {
        fprintf(stderr, "dlclose failed: %s\n", dlerror());
        return 1;
    }
#endif
    return 0;
}

/* One batch: all threads started, then all joined; a held batch has the library unloaded while
 * its threads wait. Returns the number of failed checks. */
static int run_batch(int batch, int held, const char* file) {
    struct Worker workers[THREADS];
    Thread threads[THREADS];
    int failures = 0;
    int i;
    gate.arrived = 0;
    gate.open = 0;
    for (i = 0; i < THREADS; ++i) {
        workers[i].index = i;
        workers[i].held = held;
        workers[i].failures = 0;
        snprintf(workers[i].target, sizeof workers[i].target, "no-such-target-%d-%d", batch, i);
#ifdef _WIN32
        threads[i] = CreateThread(NULL, 0, thread_main, &workers[i], 0, NULL);
        if (threads[i] == NULL) {
#else
        if (pthread_create(&threads[i], NULL, thread_main, &workers[i]) != 0) {
#endif
            fprintf(stderr, "batch %d: cannot start thread %d\n", batch, i);
            exit(1);
        }
    }
    if (held) {
        lock();
        while (gate.arrived < THREADS) wait_for_change();
        unlock_and_wake();
        failures += close_library(file);
        lock();
        gate.open = 1;
        unlock_and_wake();
    }
    for (i = 0; i < THREADS; ++i) {
#ifdef _WIN32
        WaitForSingleObject(threads[i], INFINITE);
        CloseHandle(threads[i]);
#else
        pthread_join(threads[i], NULL);
#endif
        failures += workers[i].failures;
    }
    return failures;
}

int main(int argc, char** argv) {
    const char* file = argc > 1 ? argv[1] : "";
    const int batches = argc > 2 ? atoi(argv[2]) : 1;
    const int unload = argc > 3 && strcmp(argv[3], "unload") == 0;
    int failures = 0;
    int batch;
#ifdef _WIN32
    SetUnhandledExceptionFilter(crashed);
    InitializeCriticalSection(&gate.mutex);
    InitializeConditionVariable(&gate.changed);
#else
    pthread_mutex_init(&gate.mutex, NULL);
    pthread_cond_init(&gate.changed, NULL);
#endif

    open_library(file);
    if (unload) {
        failures += run_batch(-1, 1, file);
        open_library(file);
    }
    for (batch = 0; batch < batches; ++batch) failures += run_batch(batch, 0, file);
    free_buffer(input);

    if (failures != 0) {
        fprintf(stderr, "%d checks failed\n", failures);
        return 1;
    }
    printf("%d batches x %d threads x %d calls%s: all checks passed\n", batches, THREADS, CALLS,
           unload ? ", after one unloaded under its threads" : "");
    /* Returns with the library loaded: the process ends through the library's detach code. */
    return 0;
}
