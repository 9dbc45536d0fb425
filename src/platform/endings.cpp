#include "platform/endings.h"

#include <X11/Xlib.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace platform {

namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
constexpr int kSignalStatusBase = 128;
constexpr int kDisplayLostStatus = 1;

static_assert(std::atomic<int>::is_always_lock_free, "a signal handler writes it");
std::atomic<int> firstSignal{0};
// Set once start-up is complete: from then on a lost X server keeps the best score.
std::atomic<void (*)()> keepScore{nullptr};
std::atomic<bool> displayLost{false};
// Started with hang-ups ignored (nohup), the player asked the game to outlive
// its terminal. A shell that starts a command in the background also ignores
// SIGINT and SIGQUIT for it, against keys typed in the terminal; the game
// holds the keyboard while it runs, so those signals are taken over anyway.
bool hangUpsIgnored = false;

void noteSignal(int number) {
    int none = 0;
    firstSignal.compare_exchange_strong(none, number);
}

void handleEndingSignals() {
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : kEndingSignals) {
        if (number != SIGHUP || !hangUpsIgnored) {
            sigaction(number, &action, nullptr);
        }
    }
}

void maskEndingSignals(int how) {
    sigset_t set;
    sigemptyset(&set);
    for (int number : kEndingSignals) {
        sigaddset(&set, number);
    }
    pthread_sigmask(how, &set, nullptr);
}

// Xlib calls this from whichever thread meets the closed connection. Returning
// makes Xlib call exit, and exit runs the library's shutdown, which can wait
// forever for the library's input thread; _exit runs nothing.
int onDisplayLost(Display*) {
    if (displayLost.exchange(true)) {
        // Another thread met it first and is ending the process.
        for (;;) {
            pause();
        }
    }
    // The main thread may be in the middle of a frame: the best score written
    // is at worst the one of the frame before.
    if (void (*keep)() = keepScore.load()) {
        keep();
    }
    const char text[] = "Quasarkin: the connection to the X server was lost.\n";
    ssize_t ignored = write(STDERR_FILENO, text, sizeof text - 1);
    (void)ignored;
    _exit(kDisplayLostStatus);
}

}  // namespace

void takeOverEndings() {
    firstSignal.store(0);
    keepScore.store(nullptr);
    struct sigaction inherited {};
    sigaction(SIGHUP, nullptr, &inherited);
    hangUpsIgnored = inherited.sa_handler == SIG_IGN;
    handleEndingSignals();
    // The library's handlers shut it down and return into the game, which then
    // crashes on the first screen access; held back, no signal reaches them.
    maskEndingSignals(SIG_BLOCK);
    XSetIOErrorHandler(onDisplayLost);
}

void endingSignalsAfterLibraryStart() {
    handleEndingSignals();
    maskEndingSignals(SIG_UNBLOCK);
}

void keepScoreIfDisplayLost(void (*keep)()) {
    keepScore.store(keep);
}

int endingSignal() {
    return firstSignal.load();
}

int endedRunStatus() {
    int number = firstSignal.load();
    return number == 0 ? 0 : kSignalStatusBase + number;
}

}  // namespace platform
