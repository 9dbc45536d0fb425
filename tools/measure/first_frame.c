/* Loaded into the game by tools/measure-play.sh (LD_PRELOAD): writes how many
 * milliseconds passed from QUASARKIN_MEASURE_T0 (wall clock in nanoseconds,
 * taken just before the game was started) to the end of its first blit to the
 * screen, when the first frame is there to be seen.
 * Measurement only; the game knows nothing of it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef void (*BlitFunction)(void*, void*, int, int, int, int, int, int);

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

void blit(void* source, void* dest, int sourceX, int sourceY, int destX, int destY, int width,
          int height) {
    static BlitFunction realBlit;
    static void** screen;
    static int shown;
    if (realBlit == NULL) {
        realBlit = (BlitFunction)dlsym(RTLD_NEXT, "blit");
        screen = (void**)dlsym(RTLD_DEFAULT, "screen");
    }
    realBlit(source, dest, sourceX, sourceY, destX, destY, width, height);
    if (!shown && screen != NULL && dest == *screen) {
        shown = 1;
        writeElapsed();
    }
}
