// The mix as a stream of PulseAudio's own, where its server runs and
// PipeWire's does not: the server asks for room's worth of sound when it has
// room, and the stream mixes it then, on the server library's thread. Through
// ALSA's plugin the same sound took two threads, the plugin's and ours, waking
// each other for every block.
#pragma once

namespace platform {

struct PulseStream;

// Connects to the user's PulseAudio server and starts the stream; nullptr
// when no server answers.
PulseStream* openPulseStream();
// Whether the server has gone, or the stream has failed, or it has not asked
// for sound for `stalledMs`.
bool pulseStreamLost(PulseStream* stream, int stalledMs);
void closePulseStream(PulseStream* stream);
// Lets go of the server's library once any stream was opened; at the end of
// the program.
void endPulse();

}  // namespace platform
