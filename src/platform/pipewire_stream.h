// The mix as a stream of PipeWire's own, where its server runs: the server
// asks for each cycle's sound when it is about to play it, and the stream
// mixes it then, on the server library's own thread. No queue of ours sits
// between the mix and the sink, so the server's cycle can be long enough to
// ride out a processor held up for a while and a sound is still heard sooner
// than through ALSA's plugin.
#pragma once

namespace platform {

struct PipewireStream;

// The cycle the stream asks the server for: 1024 frames, 21.3 ms.
constexpr int kPipewireCycleFrames = 1024;

// Connects to the user's PipeWire server and starts the stream; nullptr when
// no server answers (the caller goes on to ALSA).
PipewireStream* openPipewireStream();
// Whether the server has gone, or the stream has failed, or it has not asked
// for sound for `stalledMs`: it is to be closed and opened again.
bool pipewireStreamLost(PipewireStream* stream, int stalledMs);
void closePipewireStream(PipewireStream* stream);
// Frees what the server's library keeps once any stream was opened; at the
// end of the program.
void endPipewire();

}  // namespace platform
