/*
 * Writes the player's choices to disk on a thread of the store's own, so callers never wait on the
 * disk. keepChoices puts the newest choices in the shared hand-off, in place of any not yet taken,
 * and starts the thread when none runs. The thread takes the latest, writes it, marks it done and
 * repeats until closing is set with nothing left. finishKeepingChoices closes and joins it; the
 * static writer's destructor does so at exit.
 */
#include "store/choices_writer.h"

#include <cstdio>
#include <thread>
#include <utility>

namespace {

// The game's one writer: started by the first choice kept, ended by
// finishKeepingChoices, or at the latest when the program exits.
struct Writer {
    ChoicesHandOff handOff;
    std::thread thread;

    // A still-joinable std::thread destroyed at exit would call std::terminate.
    ~Writer() { finishKeepingChoices(); }
};

Writer writer;

void writeWhatIsHandedOver() {
    while (std::optional<ChoicesToKeep> kept = takeLatest(writer.handOff)) {
        writeChoicesFile(kept->path, kept->choices);
        doneWriting(writer.handOff);
    }
}

}  // namespace

void handOver(ChoicesHandOff& handOff, ChoicesToKeep kept) {
    {
        std::lock_guard<std::mutex> lock(handOff.mutex);
        handOff.latest = std::move(kept);
    }
    handOff.changed.notify_all();
}

std::optional<ChoicesToKeep> takeLatest(ChoicesHandOff& handOff) {
    std::unique_lock<std::mutex> lock(handOff.mutex);
    // Choices handed over before closing are still taken first, so the last ones reach the disk
    // before the thread ends.
    handOff.changed.wait(lock, [&] { return handOff.latest || handOff.closing; });
    std::optional<ChoicesToKeep> taken;
    taken.swap(handOff.latest);
    // Set under the same lock as the take, so waitUntilWritten never sees both latest and writing
    // empty while a write is still to come.
    handOff.writing = taken.has_value();
    return taken;
}

void doneWriting(ChoicesHandOff& handOff) {
    {
        std::lock_guard<std::mutex> lock(handOff.mutex);
        handOff.writing = false;
    }
    handOff.changed.notify_all();
}

void waitUntilWritten(ChoicesHandOff& handOff) {
    std::unique_lock<std::mutex> lock(handOff.mutex);
    handOff.changed.wait(lock, [&] { return !handOff.latest && !handOff.writing; });
}

void keepChoices(const Choices& kept) {
    std::string path = keptChoicesPath();
    if (path.empty()) {
        std::fprintf(stderr,
                     "quasarkin: neither XDG_CONFIG_HOME nor HOME is set; the choices "
                     "are not kept\n");
        return;
    }
    handOver(writer.handOff, ChoicesToKeep{path, kept});
    if (!writer.thread.joinable()) {
        writer.thread = std::thread(writeWhatIsHandedOver);
    }
}

void waitForKeptChoices() {
    // With no writer there is nothing handed over to wait for.
    waitUntilWritten(writer.handOff);
}

void finishKeepingChoices() {
    if (!writer.thread.joinable()) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(writer.handOff.mutex);
        writer.handOff.closing = true;
    }
    writer.handOff.changed.notify_all();
    writer.thread.join();
    // Reset after the join, so that a thread later started by keepChoices waits for choices rather
    // than ending at once.
    writer.handOff.closing = false;
}
