/* Loaded into the game by tools/measure-play.sh (LD_PRELOAD): writes how many
 * milliseconds passed from QUASARKIN_MEASURE_T0 (wall clock in nanoseconds,
 * taken just before the game was started) to its first frame's vsync.
 * Measurement only; the game knows nothing of it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

void vsync(void) {
    static void (*real_vsync)(void);
    static int frames;
    if (real_vsync == NULL) {
        real_vsync = (void (*)(void))dlsym(RTLD_NEXT, "vsync");
    }
    if (frames++ == 0) {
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
    real_vsync();
}
