/* Loaded into the game by tools/measure/play.sh (LD_PRELOAD): writes how many
 * milliseconds passed from QUASARKIN_MEASURE_T0 (wall clock in nanoseconds,
 * taken just before the game was started) to the end of its first push of a
 * frame to the X server (the library itself never calls XFlush), when the
 * first frame is there to be seen.
 * Measurement only; the game knows nothing of it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef int (*FlushFunction)(void*);

static void writeElapsed(void) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const char* t0 = getenv("QUASARKIN_MEASURE_T0");
    const char* out = getenv("QUASARKIN_MEASURE_OUT");
    FILE* file = fopen(out != NULL ? out : "first-frame.txt", "w");
    if (t0 != NULL && file != NULL) {
        double ms = (now.tv_sec * 1e9 + now.tv_nsec - strtod(t0, NULL)) / 1e6;
        fprintf(file, "%.1f\n", ms);
    }
    if (file != NULL) {
        fclose(file);
    }
}

int XFlush(void* display) {
    static FlushFunction realFlush;
    static int shown;
    if (realFlush == NULL) {
        realFlush = (FlushFunction)dlsym(RTLD_NEXT, "XFlush");
    }
    int result = realFlush(display);
    if (!shown) {
        shown = 1;
        writeElapsed();
    }
    return result;
}
