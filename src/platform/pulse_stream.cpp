/*
 * Plays the mix through a PulseAudio server by way of its library, which is loaded at run time
 * once the server's socket takes connections. openPulseStream starts a threaded main loop. Under
 * the loop's lock it connects a context and then a playback stream, waiting on the loop until each
 * is ready, a state callback reports failure, or a two-second timer fires. From then on the
 * library's thread calls onWrite whenever the server has room; onWrite mixes straight into the
 * server's buffer and stamps the shared StreamHealth. The output's thread reads that health
 * through pulseStreamLost, and closePulseStream must run before endPulse releases the library.
 */
#include "platform/pulse_stream.h"

#include <dlfcn.h>
#include <pulse/pulseaudio.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/server_stream.h"
#include "platform/sound_output.h"

namespace platform {

// Owned by the caller of openPulseStream; loop, context and stream stay null until made, so
// closePulseStream can tear down a half-built one.
struct PulseStream {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    // Written by the library's thread in its callbacks and read by the output's thread without the
    // loop's lock, hence its atomics.
    StreamHealth health;
    // The server's thread's own.
    MixFeed feed;
    bool realTime = false;             // asked for, once
    // Freed by connectStream whether or not the connection succeeded, so it never fires on an open
    // stream.
    pa_time_event* timeout = nullptr;  // while connecting
};

namespace {

// The bytes of one frame, every channel's 16-bit sample together; the server's byte counts are
// turned into frames with it.
constexpr std::size_t kFrameBytes = kOutputChannels * sizeof(short);
// The server asks for a block at a time and keeps the sink's own latency
// within the queue (tools/measure/sound-latency.sh, SERVER=pulse, 90 s each):
// 3 blocks queued, 22.8 / 28.4 ms key to sound; 4 blocks asked 2 at a time,
// 30.1 / 38.6 ms, for its thread's 184 wake-ups a second against 302.
constexpr int kPulseQueueFrames = kBlockFrames * 3;

// As PipeWire's: opened once a server is found listening, so that a system
// without it does not load it.
constexpr char kLibraryName[] = "libpulse.so.0";

// Entry points filled by findAll; all null until libraryOpened succeeds, and null again after a
// failed load or endPulse.
struct Library {
    void* handle = nullptr;
    decltype(&::pa_threaded_mainloop_new) loopNew = nullptr;
    decltype(&::pa_threaded_mainloop_get_api) loopApi = nullptr;
    decltype(&::pa_threaded_mainloop_start) loopStart = nullptr;
    decltype(&::pa_threaded_mainloop_stop) loopStop = nullptr;
    decltype(&::pa_threaded_mainloop_lock) loopLock = nullptr;
    decltype(&::pa_threaded_mainloop_unlock) loopUnlock = nullptr;
    decltype(&::pa_threaded_mainloop_wait) loopWait = nullptr;
    decltype(&::pa_threaded_mainloop_signal) loopSignal = nullptr;
    decltype(&::pa_threaded_mainloop_free) loopFree = nullptr;
    decltype(&::pa_threaded_mainloop_set_name) loopSetName = nullptr;
    decltype(&::pa_proplist_new) proplistNew = nullptr;
    decltype(&::pa_proplist_sets) proplistSets = nullptr;
    decltype(&::pa_proplist_free) proplistFree = nullptr;
    decltype(&::pa_context_new_with_proplist) contextNew = nullptr;
    decltype(&::pa_context_set_state_callback) contextOnState = nullptr;
    decltype(&::pa_context_connect) contextConnect = nullptr;
    decltype(&::pa_context_get_state) contextState = nullptr;
    decltype(&::pa_context_disconnect) contextDisconnect = nullptr;
    decltype(&::pa_context_unref) contextUnref = nullptr;
    decltype(&::pa_context_rttime_new) contextTimer = nullptr;
    decltype(&::pa_rtclock_now) clockNow = nullptr;
    decltype(&::pa_stream_new) streamNew = nullptr;
    decltype(&::pa_stream_set_state_callback) streamOnState = nullptr;
    decltype(&::pa_stream_set_write_callback) streamOnWrite = nullptr;
    decltype(&::pa_stream_connect_playback) streamConnect = nullptr;
    decltype(&::pa_stream_get_state) streamState = nullptr;
    decltype(&::pa_stream_begin_write) beginWrite = nullptr;
    decltype(&::pa_stream_write) write = nullptr;
    decltype(&::pa_stream_disconnect) streamDisconnect = nullptr;
    decltype(&::pa_stream_unref) streamUnref = nullptr;
};

// The one loaded library, shared by every PulseStream the program opens.
Library pa;

// Stops at the first name missing and leaves the later members null; libraryOpened then clears the
// ones already filled.
bool findAll(void* handle) {
    return findSymbol(handle, "pa_threaded_mainloop_new", pa.loopNew) &&
           findSymbol(handle, "pa_threaded_mainloop_get_api", pa.loopApi) &&
           findSymbol(handle, "pa_threaded_mainloop_start", pa.loopStart) &&
           findSymbol(handle, "pa_threaded_mainloop_stop", pa.loopStop) &&
           findSymbol(handle, "pa_threaded_mainloop_lock", pa.loopLock) &&
           findSymbol(handle, "pa_threaded_mainloop_unlock", pa.loopUnlock) &&
           findSymbol(handle, "pa_threaded_mainloop_wait", pa.loopWait) &&
           findSymbol(handle, "pa_threaded_mainloop_signal", pa.loopSignal) &&
           findSymbol(handle, "pa_threaded_mainloop_free", pa.loopFree) &&
           findSymbol(handle, "pa_threaded_mainloop_set_name", pa.loopSetName) &&
           findSymbol(handle, "pa_proplist_new", pa.proplistNew) &&
           findSymbol(handle, "pa_proplist_sets", pa.proplistSets) &&
           findSymbol(handle, "pa_proplist_free", pa.proplistFree) &&
           findSymbol(handle, "pa_context_new_with_proplist", pa.contextNew) &&
           findSymbol(handle, "pa_context_set_state_callback", pa.contextOnState) &&
           findSymbol(handle, "pa_context_connect", pa.contextConnect) &&
           findSymbol(handle, "pa_context_get_state", pa.contextState) &&
           findSymbol(handle, "pa_context_disconnect", pa.contextDisconnect) &&
           findSymbol(handle, "pa_context_unref", pa.contextUnref) &&
           findSymbol(handle, "pa_context_rttime_new", pa.contextTimer) &&
           findSymbol(handle, "pa_rtclock_now", pa.clockNow) &&
           findSymbol(handle, "pa_stream_new", pa.streamNew) &&
           findSymbol(handle, "pa_stream_set_state_callback", pa.streamOnState) &&
           findSymbol(handle, "pa_stream_set_write_callback", pa.streamOnWrite) &&
           findSymbol(handle, "pa_stream_connect_playback", pa.streamConnect) &&
           findSymbol(handle, "pa_stream_get_state", pa.streamState) &&
           findSymbol(handle, "pa_stream_begin_write", pa.beginWrite) &&
           findSymbol(handle, "pa_stream_write", pa.write) &&
           findSymbol(handle, "pa_stream_disconnect", pa.streamDisconnect) &&
           findSymbol(handle, "pa_stream_unref", pa.streamUnref);
}

// Loads the library on the first successful call only and keeps it for later streams; a failed
// load resets every pointer, so a later call tries again from nothing.
bool libraryOpened() {
    if (pa.handle == nullptr && (pa.handle = openServerLibrary(kLibraryName, findAll)) == nullptr) {
        pa = Library{};
    }
    return pa.handle != nullptr;
}

// Where the server listens, as its library looks for it; empty for an
// address of another kind (a list, or the network), which is left to ALSA's
// plugin.
std::string serverSocket() {
    // An address given in PULSE_SERVER wins over the runtime folders even when it cannot be
    // probed; the result is then empty, and serverListens turns it down.
    const char* named = std::getenv("PULSE_SERVER");
    if (named != nullptr && *named != '\0') {
        std::string address = named;
        // A "unix:" prefix is dropped, so "unix:/tmp/pulse/native" becomes "/tmp/pulse/native".
        if (address.rfind("unix:", 0) == 0) {
            address.erase(0, 5);
        }
        // Only a whole path with no space is kept: a space is taken as a list of addresses, and
        // anything not starting with '/' as a network address.
        const bool path = !address.empty() && address.front() == '/';
        return path && address.find(' ') == std::string::npos ? address : std::string{};
    }
    // PULSE_RUNTIME_PATH holds the socket directly; XDG_RUNTIME_DIR holds it one level down, in
    // pulse/.
    if (const char* folder = std::getenv("PULSE_RUNTIME_PATH");
        folder != nullptr && *folder != '\0') {
        return std::string(folder) + "/native";
    }
    if (const char* folder = std::getenv("XDG_RUNTIME_DIR"); folder != nullptr && *folder != '\0') {
        return std::string(folder) + "/pulse/native";
    }
    return {};
}

// Runs on the library's thread each time the server has room for `bytes` more; it fills the room
// piece by piece until less than one frame is left.
void onWrite(pa_stream* stream, std::size_t bytes, void* data) {
    auto* self = static_cast<PulseStream*>(data);
    // The server's thread mixes, so it asks to run first as the output's
    // own thread does: PulseAudio's library does not.
    if (!self->realTime) {
        self->realTime = true;
        askToRunFirst();
    }
    while (bytes >= kFrameBytes) {
        void* room = nullptr;
        // Goes in as the most wanted and comes back as what the server's buffer gives, which may
        // be less.
        std::size_t roomBytes = bytes;
        // A refusal or a piece under one frame ends this round without marking the stream failed.
        if (pa.beginWrite(stream, &room, &roomBytes) < 0 || room == nullptr ||
            roomBytes < kFrameBytes) {
            break;
        }
        // Whole frames only: at 4 bytes a frame, 4098 bytes of room become 1024 frames, and the 2
        // bytes left over stay unwritten.
        const auto frames = static_cast<std::uint32_t>(roomBytes / kFrameBytes);
        feedMix(self->feed, static_cast<short*>(room), frames);
        // PA_SEEK_RELATIVE appends right after what was written before; no free callback is
        // needed, as the memory came from beginWrite.
        if (pa.write(stream, room, frames * kFrameBytes, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
            self->health.failed.store(true);
            break;
        }
        bytes -= frames * kFrameBytes;
    }
    // Stamped even when nothing could be written: the server still asked, and that is what keeps
    // pulseStreamLost from calling the stream stalled.
    noteAsked(self->health);
}

// The connection's or the stream's state changed: either ended is the
// stream lost, and either wakes a wait for them to be ready.
void noteState(void* data, bool good) {
    auto* self = static_cast<PulseStream*>(data);
    if (!good) {
        self->health.failed.store(true);
    }
    // 0: the callback does not wait for the waiter to accept the signal, so it never holds up the
    // library's thread.
    pa.loopSignal(self->loop, 0);
}

void onContextState(pa_context* context, void* data) {
    // PA_CONTEXT_IS_GOOD holds while connecting and once ready; a failed or terminated context
    // marks the stream lost.
    noteState(data, PA_CONTEXT_IS_GOOD(pa.contextState(context)));
}

void onStreamState(pa_stream* stream, void* data) {
    noteState(data, PA_STREAM_IS_GOOD(pa.streamState(stream)));
}

// A server that takes the connection and then says nothing must not hold up
// the game's start, nor its output's tries.
constexpr pa_usec_t kConnectTimeoutUs = 2000000;

// Fires on the library's thread when the deadline set in connectAndWait passes; marking failed
// makes whichever of its two waits is running give up.
void onConnectTimeout(pa_mainloop_api* /*api*/, pa_time_event* /*event*/, const timeval* /*when*/,
                      void* data) {
    auto* self = static_cast<PulseStream*>(data);
    self->health.failed.store(true);
    pa.loopSignal(self->loop, 0);
}

// Under the loop's lock: waits until the stream is ready, or anything failed.
bool connectAndWait(PulseStream& self, const std::string& socket) {
    pa_proplist* properties = pa.proplistNew();
    pa.proplistSets(properties, PA_PROP_APPLICATION_NAME, "Quasarkin");
    pa.proplistSets(properties, PA_PROP_MEDIA_ROLE, "game");
    self.context = pa.contextNew(pa.loopApi(self.loop), "Quasarkin", properties);
    pa.proplistFree(properties);
    if (self.context == nullptr) {
        return false;
    }
    pa.contextOnState(self.context, onContextState, &self);
    // Armed before connecting, so one deadline covers both the connection and the stream's start;
    // kept in self so that connectStream can free it.
    self.timeout =
        pa.contextTimer(self.context, pa.clockNow() + kConnectTimeoutUs, onConnectTimeout, &self);
    // The library wants a "unix:" address; serverSocket stripped that prefix so that serverListens
    // could probe the bare path.
    const std::string address = "unix:" + socket;
    // NOAUTOSPAWN: no server is started for the game; serverListens has already found one
    // listening.
    if (pa.contextConnect(self.context, address.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        return false;
    }
    // loopWait releases the loop's lock while it sleeps, which lets the state callbacks and the
    // timer run; failed is checked after every wake.
    while (pa.contextState(self.context) != PA_CONTEXT_READY) {
        if (self.health.failed.load()) {
            return false;
        }
        pa.loopWait(self.loop);
    }
    const pa_sample_spec format{PA_SAMPLE_S16LE, kOutputRate, kOutputChannels};
    self.stream = pa.streamNew(self.context, "Quasarkin", &format, nullptr);
    if (self.stream == nullptr) {
        return false;
    }
    pa.streamOnState(self.stream, onStreamState, &self);
    pa.streamOnWrite(self.stream, onWrite, &self);
    // -1 leaves maxlength, prebuf and fragsize to the server; tlength and minreq are in bytes, so
    // their frame counts are multiplied by kFrameBytes.
    pa_buffer_attr queue{};
    queue.maxlength = static_cast<std::uint32_t>(-1);
    queue.tlength = kPulseQueueFrames * kFrameBytes;
    queue.prebuf = static_cast<std::uint32_t>(-1);
    queue.minreq = kBlockFrames * kFrameBytes;
    queue.fragsize = static_cast<std::uint32_t>(-1);
    // A null device plays to the server's default sink.
    if (pa.streamConnect(self.stream, nullptr, &queue, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) <
        0) {
        return false;
    }
    // The stream's own state callback and the same deadline can end this wait too.
    while (pa.streamState(self.stream) != PA_STREAM_READY) {
        if (self.health.failed.load()) {
            return false;
        }
        pa.loopWait(self.loop);
    }
    return true;
}

// Frees the timer on every path, as connectAndWait may return from any step; failed is checked
// again in case the timer or a state callback set it as the stream became ready.
bool connectStream(PulseStream& self, const std::string& socket) {
    const bool connected = connectAndWait(self, socket);
    if (self.timeout != nullptr) {
        // Freed under the loop's lock, which the caller holds, so the timer cannot fire while it
        // is freed.
        pa.loopApi(self.loop)->time_free(self.timeout);
        self.timeout = nullptr;
    }
    return connected && !self.health.failed.load();
}

}  // namespace

PulseStream* openPulseStream() {
    const std::string socket = serverSocket();
    if (!serverListens(socket) || !libraryOpened()) {
        return nullptr;
    }
    auto* self = new PulseStream{};
    self->loop = pa.loopNew();
    if (self->loop == nullptr) {
        // Deleted directly, as there is no loop yet for closePulseStream to stop or free.
        delete self;
        return nullptr;
    }
    pa.loopSetName(self->loop, "quasarkin-pa");
    bool connected = false;
    // Connecting runs under the loop's lock because the library's thread is already running and
    // calls back into self.
    if (pa.loopStart(self->loop) == 0) {
        pa.loopLock(self->loop);
        connected = connectStream(*self, socket);
        pa.loopUnlock(self->loop);
    }
    if (!connected) {
        closePulseStream(self);
        return nullptr;
    }
    // Stamped once the stream is ready, so the stall clock starts now; with askedNs still 0, the
    // steady clock's whole count would read as a stall.
    noteAsked(self->health);
    return self;
}

// Reads only the health's atomics, so it takes no loop lock.
bool pulseStreamLost(PulseStream* stream, int stalledMs) {
    return streamLost(stream->health, stalledMs);
}

void closePulseStream(PulseStream* stream) {
    // The callbacks are cleared under the lock before each disconnect, so none of them reaches
    // self once teardown begins.
    pa.loopLock(stream->loop);
    if (stream->stream != nullptr) {
        pa.streamOnWrite(stream->stream, nullptr, nullptr);
        pa.streamOnState(stream->stream, nullptr, nullptr);
        pa.streamDisconnect(stream->stream);
        pa.streamUnref(stream->stream);
    }
    if (stream->context != nullptr) {
        pa.contextOnState(stream->context, nullptr, nullptr);
        pa.contextDisconnect(stream->context);
        pa.contextUnref(stream->context);
    }
    pa.loopUnlock(stream->loop);
    // Stopped only after the lock is released, since stopping waits for the loop's thread to end.
    pa.loopStop(stream->loop);
    pa.loopFree(stream->loop);
    delete stream;
}

// Unlike endPipewire there is nothing to deinit first: this library was only opened, never
// initialised.
void endPulse() {
    if (pa.handle != nullptr) {
        dlclose(pa.handle);
        pa = Library{};
    }
}

}  // namespace platform
