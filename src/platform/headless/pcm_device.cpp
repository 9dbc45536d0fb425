// The scripted counterpart of src/platform/pcm_device.cpp: the sound device
// answers from the script (headless.h), and each call is noted.
#include <cerrno>
#include <string>

#include "platform/headless/headless.h"
#include "platform/pcm_device.h"
#include "platform/sound_output.h"

namespace platform {

// Carries no state; the script's counters stand for the device.
struct PcmDevice {};

namespace {

// Takes the front answer, or otherwise when none is scripted, so that an unscripted call behaves
// as if all went well.
template <typename Answer>
Answer next(std::deque<Answer>& answers, Answer otherwise) {
    if (answers.empty()) {
        return otherwise;
    }
    const Answer answer = answers.front();
    answers.pop_front();
    return answer;
}

headless::ScriptedPcm& pcm() {
    return headless::script.pcm;
}

}  // namespace

PcmDevice* openPcm(std::string& reason) {
    pcm().calls.push_back("open");
    // For example, opens {-5} fails the first open with reason "scripted error 5", and the next
    // open succeeds.
    const int result = next(pcm().opens, 0);
    if (result < 0) {
        reason = "scripted error " + std::to_string(-result);
        return nullptr;
    }
    // Opens minus closes, so a test can check that every device was closed.
    ++pcm().openDevices;
    return new PcmDevice{};
}

void closePcm(PcmDevice* device) {
    pcm().calls.push_back("close");
    --pcm().openDevices;
    delete device;
}

long waitForRoom(PcmDevice* /*device*/, int /*timeoutMs*/) {
    pcm().calls.push_back("wait");
    // With nothing scripted, a full period of room is reported.
    return next(pcm().waits, long{kPeriodFrames});
}

long writePcm(PcmDevice* /*device*/, const short* /*samples*/, int frames) {
    pcm().calls.push_back("write " + std::to_string(frames));
    // With nothing scripted, the write takes every frame.
    return next(pcm().writes, long{frames});
}

int preparePcm(PcmDevice* /*device*/) {
    pcm().calls.push_back("prepare");
    return next(pcm().prepares, 0);
}

int resumePcm(PcmDevice* /*device*/) {
    pcm().calls.push_back("resume");
    return next(pcm().resumes, 0);
}

}  // namespace platform
