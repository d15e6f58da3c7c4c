/* The exit of unload_client's "stay" without the library: rounds of a job on a thread of its own,
 * then threads that work until the process ends and a return from main while they do. The job
 * builds and frees texts on the C runtime's heap, as a conversion does, so the threads meet on the
 * heap's lock. Nothing here is the library's: a process that does not end is the platform's (or
 * its emulator's) doing.
 *   exit_busy_client <rounds> <threads>
 * Exit status 0 when every job gave what it should. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <sched.h>
#endif

#ifdef _WIN32
typedef HANDLE Thread;
#else
typedef pthread_t Thread;
#endif

/* About the blocks of one conversion: many small texts and a few larger buffers. */
#define BLOCKS 64

static int job_once(unsigned seed) {
    char* blocks[BLOCKS];
    size_t sizes[BLOCKS];
    int i;
    int ok = 1;
    for (i = 0; i < BLOCKS; ++i) {
        seed = seed * 1103515245u + 12345u;
        sizes[i] = (i % 16 == 0) ? 4096 + (seed >> 16) % 28672 : 16 + (seed >> 16) % 240;
        blocks[i] = malloc(sizes[i]);
        if (blocks[i] == NULL) return 0;
        memset(blocks[i], 'a' + i % 26, sizes[i] - 1);
        blocks[i][sizes[i] - 1] = '\0';
        if (i % 3 == 0) {
            char* grown = realloc(blocks[i], sizes[i] * 2);
            if (grown == NULL) return 0;
            blocks[i] = grown;
        }
    }
    for (i = 0; i < BLOCKS; ++i) {
        if (strlen(blocks[i]) != sizes[i] - 1) ok = 0;
        free(blocks[i]);
    }
    return ok;
}

static volatile int job_ok;
static int forever;

#ifdef _WIN32
static DWORD WINAPI run_job(LPVOID stay) {
#else
static void* run_job(void* stay) {
#endif
    unsigned seed = (unsigned)(size_t)&seed;
    do {
        job_ok = job_once(seed++);
    } while (stay != NULL);
    return 0;
}

static Thread start_job(int stay) {
    Thread thread;
    void* argument = stay ? &forever : NULL;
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

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? atoi(argv[1]) : 1;
    const int threads = argc > 2 ? atoi(argv[2]) : 4;
    int i;

    for (i = 1; i <= rounds; ++i) {
        job_ok = 0;
        join_job(start_job(0));
        if (!job_ok) {
            fprintf(stderr, "round %d: the job did not give what it should\n", i);
            return 1;
        }
    }
    job_ok = 0;
    for (i = 0; i < threads; ++i) start_job(1);
    while (!job_ok) {
#ifdef _WIN32
        Sleep(1);
#else
        sched_yield();
#endif
    }
    printf("returning from main while %d threads work\n", threads);
    printf("%d rounds: all checks passed\n", rounds);
    return 0;
}
