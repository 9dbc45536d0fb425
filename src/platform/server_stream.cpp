/*
 * Chooses between the PipeWire and PulseAudio streams and holds what both of them share: a socket
 * probe, the run-time loading of a server's library, and the health record their callbacks stamp.
 * openServerStream tries PipeWire first, then PulseAudio. The wrapper it returns forwards loss
 * checks and closing to whichever stream it holds, and endServerStreams releases both libraries at
 * the program's end.
 */
#include "platform/server_stream.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "platform/pipewire_stream.h"
#include "platform/pulse_stream.h"

namespace platform {

// One of the two is open.
struct ServerStream {
    PipewireStream* pipewire = nullptr;
    PulseStream* pulse = nullptr;
};

ServerStream* openServerStream() {
    // PipeWire first: where it runs, its PulseAudio server is its own too, one
    // step further from the sink.
    if (PipewireStream* pipewire = openPipewireStream()) {
        return new ServerStream{pipewire, nullptr};
    }
    if (PulseStream* pulse = openPulseStream()) {
        return new ServerStream{nullptr, pulse};
    }
    return nullptr;
}

bool serverStreamLost(ServerStream* stream, int stalledMs) {
    // pulse is taken as set whenever pipewire is not, as openServerStream only ever fills one of
    // the two.
    return stream->pipewire != nullptr ? pipewireStreamLost(stream->pipewire, stalledMs)
                                       : pulseStreamLost(stream->pulse, stalledMs);
}

void closeServerStream(ServerStream* stream) {
    if (stream->pipewire != nullptr) {
        closePipewireStream(stream->pipewire);
    }
    if (stream->pulse != nullptr) {
        closePulseStream(stream->pulse);
    }
    delete stream;
}

void endServerStreams() {
    endPipewire();
    endPulse();
}

bool serverListens(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its terminating null, hence >=: a path as long as sun_path is
    // refused.
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // CLOEXEC keeps the probe from passing into a child process started in the meantime.
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) {
        return false;
    }
    const bool listens =
        connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    // Closed at once, since only whether connect succeeded matters; the server sees a connection
    // open and drop.
    close(probe);
    return listens;
}

void* openServerLibrary(const char* name, bool (*findAll)(void* library)) {
    // RTLD_NOW resolves every symbol at load, so a missing dependency fails here; RTLD_LOCAL keeps
    // the library's symbols out of the program's global lookup.
    void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (library != nullptr && !findAll(library)) {
        dlclose(library);
        return nullptr;
    }
    return library;
}

void noteAsked(StreamHealth& health) {
    health.askedNs.store(steadyNowNs());
}

bool streamLost(const StreamHealth& health, int stalledMs) {
    // A stall must be strictly longer than stalledMs: at 500, a last ask exactly 500 ms ago is not
    // yet lost.
    return health.failed.load() ||
           steadyNowNs() - health.askedNs.load() > std::int64_t{stalledMs} * 1000000;
}

std::int64_t steadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace platform
