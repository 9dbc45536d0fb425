#include "game/platform.h"

#include <allegro.h>
#include <malloc.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <xalleg.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>

// The library's own screen update, which its blits to the screen end with:
// exported but declared in none of its headers.
extern "C" void _xwin_update_screen(int x, int y, int width, int height);

namespace {

const std::chrono::steady_clock::time_point programStart = std::chrono::steady_clock::now();

// The library's background thread sleeps a millisecond at a time, and runs
// its input and sound work once 10 ms have passed. Slack up to 10 ms lets the
// kernel gather those naps into about one wake-up per run of that work; each
// run then comes within about 20 ms. A full sound queue (three blocks, 48 ms)
// rides that out, but the device starts playing on its first block alone, so
// the thread keeps its punctual naps until the queue has filled
// (tools/measure-sound-latency.sh shows the gaps and any underrun).
int backgroundRuns = 0;

// Runs on the background thread, which alone can set its own slack.
void slackenOnceSoundSettles(int /*threaded*/) {
    if (++backgroundRuns < platform::kBackgroundRunsBeforeSlack) {
        return;
    }
    prctl(PR_SET_TIMERSLACK, platform::kBackgroundSlackNs, 0, 0, 0);
    _unix_bg_man->unregister_func(slackenOnceSoundSettles);
}

struct TickWakeUp {
    sem_t posted;
    TickWakeUp() { sem_init(&posted, 0, 0); }
    ~TickWakeUp() { sem_destroy(&posted); }
};

TickWakeUp tickWakeUp;

bool onX11() {
    return gfx_driver != nullptr &&
           (gfx_driver->id == GFX_XWINDOWS || gfx_driver->id == GFX_XWINDOWS_FULLSCREEN);
}

}  // namespace

namespace platform {

void prepareProcess() {
    // The keyboard driver takes the locale from the environment and opens an
    // input method for it; in a UTF-8 locale that parses a compose table of
    // half a megabyte. The game reads keys, never typed text, and draws its own
    // letters, so the C locale serves it and keeps that memory free.
    setenv("LC_ALL", "C", 1);
}

void slackenBackgroundThread() {
    // Only the library's X11 system driver has a background thread.
    if (_unix_bg_man != nullptr) {
        backgroundRuns = 0;
        _unix_bg_man->register_func(slackenOnceSoundSettles);
    }
}

void returnFreeMemory() {
    malloc_trim(0);
}

int clock() {
    auto elapsed = std::chrono::steady_clock::now() - programStart;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    // After about 24.8 days the count wraps round to negative values; readers
    // compare readings in wrap-safe arithmetic.
    return static_cast<int>(static_cast<std::uint32_t>(ms));
}

bool desktopSize(int& width, int& height) {
    return get_desktop_resolution(&width, &height) == 0;
}

int desktopDepth() {
    return desktop_color_depth();
}

void raiseTick(std::atomic<bool>& tick) {
    // Posted only when the flag goes up, so that the semaphore never runs
    // more than one wake-up ahead of the flag.
    if (!tick.exchange(true)) {
        sem_post(&tickWakeUp.posted);
    }
}

void waitForTick(std::atomic<bool>& tick) {
    // A wake-up left from a tick taken without sleeping finds the flag down
    // and sleeps again.
    while (!tick.exchange(false)) {
        while (sem_wait(&tickWakeUp.posted) != 0 && errno == EINTR) {
        }
    }
}

void releaseScreenRows(int firstRow, int endRow) {
    if (firstRow >= endRow || !onX11() || !is_linear_bitmap(screen)) {
        return;
    }
    // The screen's memory is shared with the X server, or the library's own:
    // either way pages given back read as zero, which is black in every
    // pixel format, and the server keeps what it has shown.
    const auto pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    auto begin = reinterpret_cast<std::uintptr_t>(screen->line[firstRow]);
    auto end = reinterpret_cast<std::uintptr_t>(screen->line[endRow - 1]) +
               static_cast<std::uintptr_t>(screen->w) * ((bitmap_color_depth(screen) + 7) / 8);
    begin = (begin + pageSize - 1) / pageSize * pageSize;
    end = end / pageSize * pageSize;
    if (begin < end) {
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
    }
}

void pushScreenArea(int x, int y, int width, int height) {
    if (width <= 0 || height <= 0 || !onX11()) {
        return;
    }
    XLOCK();
    _xwin_update_screen(x, y, width, height);
    XFlush(_xwin.display);
    XUNLOCK();
}

}  // namespace platform
