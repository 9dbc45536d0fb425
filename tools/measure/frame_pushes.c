/* Loaded into the game by tools/measure/choice-stall.py (LD_PRELOAD): notes
 * the time (CLOCK_MONOTONIC, nanoseconds) of every push of a frame to the X
 * server (the library itself never calls XFlush), and the start and length of
 * every fsync with the thread that called it, and writes them to
 * QUASARKIN_MEASURE_OUT when the game ends: "push TIME" and
 * "fsync main|other START NANOSECONDS" lines. They are kept in memory until
 * then, so that noting them costs the frame nothing measurable.
 * Measurement only; the game knows nothing of it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef int (*FlushFunction)(void*);
typedef int (*FsyncFunction)(int);

enum { kMostPushes = 1 << 18, kMostFsyncs = 1 << 12 }; /* over an hour at 60 a second */
static long long pushes[kMostPushes];
static int pushCount;
static struct {
    long long start, length;
    int onMainThread;
} fsyncs[kMostFsyncs];
static int fsyncCount;

static long long nowNs(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

int fsync(int fd) {
    static FsyncFunction realFsync;
    if (realFsync == NULL) {
        realFsync = (FsyncFunction)dlsym(RTLD_NEXT, "fsync");
    }
    long long start = nowNs();
    int result = realFsync(fd);
    int at = __atomic_fetch_add(&fsyncCount, 1, __ATOMIC_RELAXED);
    if (at < kMostFsyncs) {
        fsyncs[at].start = start;
        fsyncs[at].length = nowNs() - start;
        fsyncs[at].onMainThread = gettid() == getpid();
    }
    return result;
}

int XFlush(void* display) {
    static FlushFunction realFlush;
    if (realFlush == NULL) {
        realFlush = (FlushFunction)dlsym(RTLD_NEXT, "XFlush");
    }
    int result = realFlush(display);
    if (pushCount < kMostPushes) {
        pushes[pushCount++] = nowNs();
    }
    return result;
}

__attribute__((destructor)) static void writePushes(void) {
    const char* out = getenv("QUASARKIN_MEASURE_OUT");
    FILE* file = fopen(out != NULL ? out : "frame-pushes.txt", "w");
    if (file == NULL) {
        return;
    }
    for (int i = 0; i < pushCount; ++i) {
        fprintf(file, "push %lld\n", pushes[i]);
    }
    for (int i = 0; i < fsyncCount && i < kMostFsyncs; ++i) {
        fprintf(file, "fsync %s %lld %lld\n", fsyncs[i].onMainThread ? "main" : "other",
                fsyncs[i].start, fsyncs[i].length);
    }
    fclose(file);
}
