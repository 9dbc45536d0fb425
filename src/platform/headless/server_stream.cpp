// The scripted counterpart of src/platform/server_stream.cpp: whether a
// server answers, and what each look at its stream finds, come from the script
// (headless.h).
#include "platform/server_stream.h"
#include "platform/headless/headless.h"

namespace platform {

struct ServerStream {};

namespace {

headless::ScriptedPcm& pcm() {
    return headless::script.pcm;
}

}  // namespace

ServerStream* openServerStream() {
    if (pcm().streamOpens.empty()) {
        return nullptr;
    }
    const bool answered = pcm().streamOpens.front();
    pcm().streamOpens.pop_front();
    if (!answered) {
        return nullptr;
    }
    pcm().calls.push_back("open stream");
    ++pcm().openStreams;
    return new ServerStream{};
}

bool serverStreamLost(ServerStream* /*stream*/, int /*stalledMs*/) {
    pcm().calls.push_back("look");
    if (pcm().streamLooks.empty()) {
        return false;
    }
    const bool lost = pcm().streamLooks.front();
    pcm().streamLooks.pop_front();
    return lost;
}

void closeServerStream(ServerStream* stream) {
    pcm().calls.push_back("close stream");
    --pcm().openStreams;
    delete stream;
}

void endServerStreams() {}

}  // namespace platform
