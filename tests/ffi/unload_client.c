/* A program that opens the library for a job and closes it again, many times over: each round
 * loads it by name, renders a page and makes a failing conversion on a thread of its own, unloads
 * it and checks that it is really gone. Heap in use is read after the first round and after the
 * last, and may not grow by more than a bound: what a load allocates, an unload must give back.
 * With "stay" the library is loaded once more afterwards, and the program returns from main while
 * threads are still converting with it: the process must end cleanly (and, as valgrind can
 * tell, with the library still holding what those threads may use). With "wait" the same threads
 * each make one job and then wait, their messages held, while the program returns from main: the
 * exit meets them in no lock (see the Windows tests in CMakeLists.txt).
 *   unload_client <library file> <rounds> [stay|wait]
 * Exit status 0 when every check holds. */
#include "library_by_name.h"

#ifndef _WIN32
#include <malloc.h>
#include <pthread.h>
#endif

/* What stays once per process after the first round fits (glibc's loader keeps about 7 KB more
 * from the second); over 500 rounds a load that kept 140 bytes would not, and the C++ runtime's
 * emergency exception pool alone is more than 70 KB. */
#define HEAP_GROWTH_BOUND (64L * 1024L)
#define STAYING_THREADS 4

#ifdef _WIN32
typedef HANDLE Thread;
#else
typedef pthread_t Thread;
#endif

/* Returns 1 when the library is gone from the process after the call. */
static int close_library(const char* file) {
#ifdef _WIN32
    if (!FreeLibrary(library)) return 0;
    return GetModuleHandleA(file) == NULL;
#else
    Library again;
    if (dlclose(library) != 0) return 0;
    again = dlopen(file, RTLD_NOW | RTLD_NOLOAD);
    if (again == NULL) return 1;
    dlclose(again);
    return 0;
#endif
}

/* One job: a page, which reads the library's constant texts, and a conversion that fails with its
 * message, which the thread keeps until it ends. 1 when both did as expected. */
static int convert_once(void) {
    static const uint8_t input[] = "{}";
    const FfiBuffer page = convert(input, sizeof input - 1, "html");
    const FfiBuffer none = convert(input, sizeof input - 1, "no-such-target");
    const char* error = last_error();
    const int ok = page.data != NULL && page.len > 0 && none.data == NULL && error != NULL &&
                   strstr(error, "no-such-target") != NULL;
    free_buffer(none);
    free_buffer(page);
    return ok;
}

static volatile int job_ok;

/* What a thread does after its first job. */
enum After { END, CONVERT_ON, WAIT };
static enum After after_job[] = {END, CONVERT_ON, WAIT};

/* The threads of "wait" that made their job, and those of them whose job did as expected. They
 * then wait for what never comes: on Windows an event no one sets (a wait in the system, not on
 * an address as a condition variable's), elsewhere a condition no one signals. */
#ifdef _WIN32
static HANDLE never;
static volatile LONG waiting;
static volatile LONG waiting_ok;
#else
static pthread_mutex_t waiting_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t never = PTHREAD_COND_INITIALIZER;
static int waiting;
static int waiting_ok;
#endif

static void job(const enum After* after) {
    int ok;
    do {
        ok = convert_once();
        job_ok = ok;
    } while (*after == CONVERT_ON);
    if (*after != WAIT) return;
#ifdef _WIN32
    if (ok) InterlockedIncrement(&waiting_ok);
    InterlockedIncrement(&waiting);
    for (;;) WaitForSingleObject(never, INFINITE);
#else
    pthread_mutex_lock(&waiting_lock);
    if (ok) ++waiting_ok;
    ++waiting;
    for (;;) pthread_cond_wait(&never, &waiting_lock);
#endif
}

#ifdef _WIN32
static DWORD WINAPI run_job(LPVOID after) {
    job(after);
    return 0;
}
#else
static void* run_job(void* after) {
    job(after);
    return NULL;
}
#endif

/* How many threads wait; *ok is how many of them did their job as expected. */
static int waiting_now(int* ok) {
    int count;
#ifdef _WIN32
    count = (int)InterlockedCompareExchange(&waiting, 0, 0);
    *ok = (int)InterlockedCompareExchange(&waiting_ok, 0, 0);
#else
    pthread_mutex_lock(&waiting_lock);
    count = waiting;
    *ok = waiting_ok;
    pthread_mutex_unlock(&waiting_lock);
#endif
    return count;
}

static Thread start_job(enum After after) {
    Thread thread;
    void* argument = &after_job[after];
#ifdef _WIN32
    thread = CreateThread(NULL, 0, run_job, argument, 0, NULL);
    if (thread == NULL) {
#else
    if (pthread_create(&thread, NULL, run_job, argument) != 0) {
#endif
        fprintf(stderr, "cannot start a thread\n");
        exit(1);
    }
    return thread;
}

static void join_job(Thread thread) {
#ifdef _WIN32
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
#else
    pthread_join(thread, NULL);
#endif
}

/* Bytes the process's heap holds for its callers. Windows: the busy blocks of every heap, the C
 * runtime's included; glibc: what malloc has handed out (0 under a checker that replaces it). */
static long heap_in_use(void) {
#ifdef _WIN32
    HANDLE heaps[64];
    const DWORD count = GetProcessHeaps(64, heaps);
    DWORD i;
    long total = 0;
    for (i = 0; i < count && i < 64; ++i) {
        PROCESS_HEAP_ENTRY entry;
        entry.lpData = NULL;
        if (!HeapLock(heaps[i])) continue;
        while (HeapWalk(heaps[i], &entry)) {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += (long)entry.cbData;
        }
        HeapUnlock(heaps[i]);
    }
    return total;
#elif defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    return (long)(info.uordblks + info.hblkhd);
#else
    return 0;
#endif
}

int main(int argc, char** argv) {
    const char* file = argc > 1 ? argv[1] : "";
    const int rounds = argc > 2 ? atoi(argv[2]) : 1;
    const char* mode = argc > 3 ? argv[3] : "";
    const int stay = strcmp(mode, "stay") == 0;
    const int wait = strcmp(mode, "wait") == 0;
    long first = 0;
    long last = 0;
    int round;

    for (round = 1; round <= rounds; ++round) {
        load_library(file);
        job_ok = 0;
        join_job(start_job(END));
        if (!job_ok) {
            fprintf(stderr, "round %d: the conversions did not give what they should\n", round);
            return 1;
        }
        if (!close_library(file)) {
            fprintf(stderr, "round %d: %s is still loaded after its unload\n", round, file);
            return 1;
        }
        /* The first round also pays for what stays once per process (the thread machinery,
         * the loader's caches). */
        if (round == 1) first = heap_in_use();
    }
    if (rounds > 1) {
        last = heap_in_use();
        printf("heap in use: %ld bytes after the first round, %ld after round %d (%+ld)\n", first,
               last, rounds, last - first);
        if (last - first > HEAP_GROWTH_BOUND) {
            fprintf(stderr, "the heap grew by more than %ld bytes\n", HEAP_GROWTH_BOUND);
            return 1;
        }
    }

    if (stay || wait) {
        int i;
        int ok = 0;
#ifdef _WIN32
        never = CreateEventA(NULL, TRUE, FALSE, NULL);
        if (never == NULL) {
            fprintf(stderr, "cannot make an event\n");
            return 1;
        }
#endif
        load_library(file);
        job_ok = 0;
        for (i = 0; i < STAYING_THREADS; ++i) start_job(stay ? CONVERT_ON : WAIT);
        /* Returns only once the threads are at work inside the library, or all wait. */
        while (stay ? !job_ok : waiting_now(&ok) < STAYING_THREADS) {
#ifdef _WIN32
            Sleep(1);
#else
            sched_yield();
#endif
        }
        if (stay ? !job_ok : ok < STAYING_THREADS) {
            fprintf(stderr, "the staying threads' conversions did not give what they should\n");
            return 1;
        }
        printf("returning from main while %d threads %s\n", STAYING_THREADS,
               stay ? "convert" : "wait after converting");
    }
    printf("%d rounds: all checks passed\n", rounds);
    return 0;
}
