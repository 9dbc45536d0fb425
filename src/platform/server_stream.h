// The mix as a stream of a desktop sound server's own: PipeWire's where it
// runs, else PulseAudio's. The server asks for each cycle's sound when it is
// about to play it, and the stream mixes it then, on the server library's
// thread, so no queue of ours sits between the mix and the sink. The headless
// platform has a scripted one.
#pragma once

#include <dlfcn.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace platform {

struct ServerStream;

// Connects to the user's sound server and starts the stream; nullptr when no
// server answers (the caller goes on to ALSA).
ServerStream* openServerStream();
// Whether the server has gone, or the stream has failed, or it has not asked
// for sound for `stalledMs`: it is to be closed and opened again.
bool serverStreamLost(ServerStream* stream, int stalledMs);
void closeServerStream(ServerStream* stream);
// Frees what the servers' libraries keep once any stream was opened; at the
// end of the program.
void endServerStreams();

// For the servers' streams.
// What a server's thread tells the output's thread of its stream.
struct StreamHealth {
    std::atomic<bool> failed{false};
    // When the server last asked for sound, on the steady clock.
    std::atomic<std::int64_t> askedNs{0};
};
void noteAsked(StreamHealth& health);
// As serverStreamLost.
bool streamLost(const StreamHealth& health, int stalledMs);
// Whether a server takes connections at the Unix socket `path`: a server
// killed leaves its socket behind, and making its library's context to find
// that out would cost more than a wait for it should. Its library is opened
// only once one does, so a system without that server never loads it.
bool serverListens(const std::string& path);
// The steady clock, for the last time a server asked for sound.
std::int64_t steadyNowNs();
// Opens a server's library and finds its functions with `findAll`; nullptr
// where it or one of them is missing.
void* openServerLibrary(const char* name, bool (*findAll)(void* library));
// Looks up `name` in a server's library, opened at run time; false when it is
// missing (a release without it).
template <typename Function>
bool findSymbol(void* library, const char* name, Function*& function) {
    function = reinterpret_cast<Function*>(dlsym(library, name));
    return function != nullptr;
}

}  // namespace platform
