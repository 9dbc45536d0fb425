#include "platform/pipewire_stream.h"

#include <dlfcn.h>
#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/server_stream.h"
#include "platform/sound_output.h"

// A tone written through ALSA's PipeWire plugin while the game ran silent
// beside it (tools/measure/server-cycles.py): in periods of 256 frames, 18
// silences a minute whatever the plugin's buffer (768 to 1536 frames); 512,
// 2; 1024, none. The server's short cycle is what breaks, so the game cannot
// ask for it, and only a stream that mixes when the server asks keeps a long
// cycle quick: a sample waits for the next cycle, not behind a queue.

namespace platform {

struct PipewireStream {
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_stream* stream = nullptr;
    spa_hook coreListener{};
    spa_hook streamListener{};
    StreamHealth health;
    MixFeed feed;  // the server's thread's own
};

namespace {

constexpr std::uint32_t kFrameBytes = kOutputChannels * sizeof(short);

// The server's library, opened only once a server is found listening: a
// system without PipeWire neither loads it nor pays its memory (460 kB of a
// game's own memory, measured by the footprint test's count, when linked).
// Its soname has stayed the same from 0.3 to the 1.x releases.
constexpr char kLibraryName[] = "libpipewire-0.3.so.0";

struct Library {
    void* handle = nullptr;
    decltype(&::pw_init) init = nullptr;
    decltype(&::pw_deinit) deinit = nullptr;
    decltype(&::pw_log_set_level) setLogLevel = nullptr;
    decltype(&::pw_thread_loop_new) loopNew = nullptr;
    decltype(&::pw_thread_loop_get_loop) loopGetLoop = nullptr;
    decltype(&::pw_thread_loop_start) loopStart = nullptr;
    decltype(&::pw_thread_loop_stop) loopStop = nullptr;
    decltype(&::pw_thread_loop_lock) loopLock = nullptr;
    decltype(&::pw_thread_loop_unlock) loopUnlock = nullptr;
    decltype(&::pw_thread_loop_destroy) loopDestroy = nullptr;
    decltype(&::pw_context_new) contextNew = nullptr;
    decltype(&::pw_context_connect) contextConnect = nullptr;
    decltype(&::pw_context_destroy) contextDestroy = nullptr;
    decltype(&::pw_core_disconnect) coreDisconnect = nullptr;
    decltype(&::pw_properties_new) propertiesNew = nullptr;
    decltype(&::pw_stream_new) streamNew = nullptr;
    decltype(&::pw_stream_add_listener) streamAddListener = nullptr;
    decltype(&::pw_stream_connect) streamConnect = nullptr;
    decltype(&::pw_stream_destroy) streamDestroy = nullptr;
    decltype(&::pw_stream_dequeue_buffer) dequeueBuffer = nullptr;
    decltype(&::pw_stream_queue_buffer) queueBuffer = nullptr;
};

Library pw;

bool findAll(void* handle) {
    return findSymbol(handle, "pw_init", pw.init) && findSymbol(handle, "pw_deinit", pw.deinit) &&
           findSymbol(handle, "pw_log_set_level", pw.setLogLevel) &&
           findSymbol(handle, "pw_thread_loop_new", pw.loopNew) &&
           findSymbol(handle, "pw_thread_loop_get_loop", pw.loopGetLoop) &&
           findSymbol(handle, "pw_thread_loop_start", pw.loopStart) &&
           findSymbol(handle, "pw_thread_loop_stop", pw.loopStop) &&
           findSymbol(handle, "pw_thread_loop_lock", pw.loopLock) &&
           findSymbol(handle, "pw_thread_loop_unlock", pw.loopUnlock) &&
           findSymbol(handle, "pw_thread_loop_destroy", pw.loopDestroy) &&
           findSymbol(handle, "pw_context_new", pw.contextNew) &&
           findSymbol(handle, "pw_context_connect", pw.contextConnect) &&
           findSymbol(handle, "pw_context_destroy", pw.contextDestroy) &&
           findSymbol(handle, "pw_core_disconnect", pw.coreDisconnect) &&
           findSymbol(handle, "pw_properties_new", pw.propertiesNew) &&
           findSymbol(handle, "pw_stream_new", pw.streamNew) &&
           findSymbol(handle, "pw_stream_add_listener", pw.streamAddListener) &&
           findSymbol(handle, "pw_stream_connect", pw.streamConnect) &&
           findSymbol(handle, "pw_stream_destroy", pw.streamDestroy) &&
           findSymbol(handle, "pw_stream_dequeue_buffer", pw.dequeueBuffer) &&
           findSymbol(handle, "pw_stream_queue_buffer", pw.queueBuffer);
}

// Opens and starts the library once; false where it is missing.
bool libraryStarted() {
    if (pw.handle != nullptr) {
        return true;
    }
    if ((pw.handle = openServerLibrary(kLibraryName, findAll)) == nullptr) {
        pw = Library{};
        return false;
    }
    pw.init(nullptr, nullptr);
    // A missing server is no fault here: ALSA is tried next, and the output
    // tries again a few times a second while neither answers.
    if (std::getenv("PIPEWIRE_DEBUG") == nullptr) {
        pw.setLogLevel(SPA_LOG_LEVEL_NONE);
    }
    return true;
}

void onProcess(void* data) {
    auto* self = static_cast<PipewireStream*>(data);
    pw_buffer* buffer = pw.dequeueBuffer(self->stream);
    if (buffer == nullptr) {
        return;
    }
    spa_data& out = buffer->buffer->datas[0];
    if (out.data != nullptr) {
        // The server names the frames it wants; a cycle's worth where it does not.
        const std::uint64_t wanted =
            buffer->requested != 0 ? buffer->requested : kPipewireCycleFrames;
        const auto frames =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(out.maxsize / kFrameBytes, wanted));
        feedMix(self->feed, static_cast<short*>(out.data), frames);
        out.chunk->offset = 0;
        out.chunk->stride = kFrameBytes;
        out.chunk->size = frames * kFrameBytes;
    }
    pw.queueBuffer(self->stream, buffer);
    noteAsked(self->health);
}

void onStateChanged(void* data, pw_stream_state /*old*/, pw_stream_state state,
                    const char* /*error*/) {
    if (state == PW_STREAM_STATE_ERROR || state == PW_STREAM_STATE_UNCONNECTED) {
        static_cast<PipewireStream*>(data)->health.failed.store(true);
    }
}

// The server gone answers as an error on the connection itself.
void onCoreError(void* data, std::uint32_t id, int /*seq*/, int /*res*/, const char* /*message*/) {
    if (id == PW_ID_CORE) {
        static_cast<PipewireStream*>(data)->health.failed.store(true);
    }
}

pw_stream_events makeStreamEvents() {
    pw_stream_events events{};
    events.version = PW_VERSION_STREAM_EVENTS;
    events.state_changed = onStateChanged;
    events.process = onProcess;
    return events;
}

pw_core_events makeCoreEvents() {
    pw_core_events events{};
    events.version = PW_VERSION_CORE_EVENTS;
    events.error = onCoreError;
    return events;
}

// Where the server listens, as its library looks for it: a name in the
// runtime folder, or a whole path; empty when there is no runtime folder.
std::string serverSocket() {
    const char* remote = std::getenv("PIPEWIRE_REMOTE");
    const std::string name = remote != nullptr && *remote != '\0' ? remote : "pipewire-0";
    if (name.front() == '/') {
        return name;
    }
    for (const char* variable : {"PIPEWIRE_RUNTIME_DIR", "XDG_RUNTIME_DIR"}) {
        const char* folder = std::getenv(variable);
        if (folder != nullptr && *folder != '\0') {
            return std::string(folder) + "/" + name;
        }
    }
    return {};
}

const pw_stream_events streamEvents = makeStreamEvents();
const pw_core_events coreEvents = makeCoreEvents();

bool connectStream(PipewireStream& self) {
    self.core = pw.contextConnect(self.context, nullptr, 0);
    if (self.core == nullptr) {
        return false;
    }
    pw_core_add_listener(self.core, &self.coreListener, &coreEvents, &self);
    const std::string latency =
        std::to_string(kPipewireCycleFrames) + "/" + std::to_string(kOutputRate);
    pw_properties* properties =
        pw.propertiesNew(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback",
                         PW_KEY_MEDIA_ROLE, "Game", PW_KEY_NODE_LATENCY, latency.c_str(), nullptr);
    self.stream = pw.streamNew(self.core, "Quasarkin", properties);
    if (self.stream == nullptr) {
        return false;
    }
    pw.streamAddListener(self.stream, &self.streamListener, &streamEvents, &self);
    std::array<std::uint8_t, 1024> podMemory{};
    spa_pod_builder builder{};
    spa_pod_builder_init(&builder, podMemory.data(), podMemory.size());
    spa_audio_info_raw format{};
    format.format = SPA_AUDIO_FORMAT_S16;
    format.rate = kOutputRate;
    format.channels = kOutputChannels;
    format.position[0] = SPA_AUDIO_CHANNEL_FL;
    format.position[1] = SPA_AUDIO_CHANNEL_FR;
    const spa_pod* formats[] = {
        spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &format)};
    const auto flags = static_cast<pw_stream_flags>(
        PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS);
    return pw.streamConnect(self.stream, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, formats, 1) == 0;
}

}  // namespace

PipewireStream* openPipewireStream() {
    if (!serverListens(serverSocket())) {
        return nullptr;
    }
    if (!libraryStarted()) {
        return nullptr;
    }
    auto* self = new PipewireStream{};
    noteAsked(self->health);
    self->loop = pw.loopNew("quasarkin-pw", nullptr);
    if (self->loop == nullptr) {
        delete self;
        return nullptr;
    }
    // The server library's configuration for a client whose thread plays in
    // time with the server, as its own ALSA plugin is: the thread that mixes
    // is made real-time where the system allows it. Later releases of the
    // library drop that file and do so in their plain one.
    self->context =
        pw.contextNew(pw.loopGetLoop(self->loop),
                      pw.propertiesNew(PW_KEY_CONFIG_NAME, "client-rt.conf", nullptr), 0);
    if (self->context == nullptr) {
        self->context = pw.contextNew(pw.loopGetLoop(self->loop), nullptr, 0);
    }
    bool connected = false;
    if (self->context != nullptr && pw.loopStart(self->loop) == 0) {
        pw.loopLock(self->loop);
        connected = connectStream(*self);
        pw.loopUnlock(self->loop);
    }
    if (!connected) {
        closePipewireStream(self);
        return nullptr;
    }
    return self;
}

bool pipewireStreamLost(PipewireStream* stream, int stalledMs) {
    return streamLost(stream->health, stalledMs);
}

void closePipewireStream(PipewireStream* stream) {
    pw.loopStop(stream->loop);
    if (stream->stream != nullptr) {
        pw.streamDestroy(stream->stream);
    }
    if (stream->core != nullptr) {
        spa_hook_remove(&stream->coreListener);
        pw.coreDisconnect(stream->core);
    }
    if (stream->context != nullptr) {
        pw.contextDestroy(stream->context);
    }
    pw.loopDestroy(stream->loop);
    delete stream;
}

void endPipewire() {
    if (pw.handle != nullptr) {
        pw.deinit();
        dlclose(pw.handle);
        pw = Library{};
    }
}

}  // namespace platform
