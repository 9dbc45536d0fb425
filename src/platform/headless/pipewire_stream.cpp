// The scripted counterpart of src/platform/pipewire_stream.cpp: whether a
// server answers, and what each look at its stream finds, come from the script
// (headless.h).
#include "platform/pipewire_stream.h"
#include "platform/headless/headless.h"

namespace platform {

struct PipewireStream {};

namespace {

headless::ScriptedPcm& pcm() {
    return headless::script.pcm;
}

}  // namespace

PipewireStream* openPipewireStream() {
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
    return new PipewireStream{};
}

bool pipewireStreamLost(PipewireStream* /*stream*/, int /*stalledMs*/) {
    pcm().calls.push_back("look");
    if (pcm().streamLooks.empty()) {
        return false;
    }
    const bool lost = pcm().streamLooks.front();
    pcm().streamLooks.pop_front();
    return lost;
}

void closePipewireStream(PipewireStream* stream) {
    pcm().calls.push_back("close stream");
    --pcm().openStreams;
    delete stream;
}

void endPipewire() {}

}  // namespace platform
