// Sounds: every NAME.sound source in the sounds folder becomes sound/NAME.wav.
#include "sounds.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "sound_wav.h"
#include "synth_render.h"
#include "synth_source.h"

namespace fs = std::filesystem;

namespace {

// Runs one source through each step: read the whole file, parse it, render it, write the WAV, and
// add a manifest row. The first step that fails prints one message and returns false, so `made`
// grows only when the file was written.
bool writeSound(const fs::path& source, const fs::path& outputFolder,
                std::vector<ManifestRow>& made) {
    std::ifstream file(source);
    std::ostringstream text;
    text << file.rdbuf();
    // A file that cannot be opened leaves the stream failed, and the check catches it here.
    if (!file) {
        std::fprintf(stderr, "%s: cannot read\n", source.c_str());
        return false;
    }
    SoundSource sound;
    std::string error;
    if (!parseSoundSource(text.str(), source.string(), sound, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    std::vector<int16_t> samples;
    if (!renderSound(sound, samples)) {
        std::fprintf(stderr, "%s: comes out silent\n", source.c_str());
        return false;
    }
    // The stem drops only the last extension, so `x/jump.sound` becomes `outputFolder/jump.wav`.
    fs::path target = outputFolder / source.stem();
    target += ".wav";
    if (!writeWavFile(target.string(), samples, kSampleRate)) {
        std::fprintf(stderr, "%s: cannot write\n", target.c_str());
        return false;
    }
    char seconds[32];
    // The length is given in seconds to three decimals. For example, 11025 samples at 22050 Hz
    // gives "0.500".
    std::snprintf(seconds, sizeof seconds, "%.3f", double(samples.size()) / kSampleRate);
    made.push_back({"sound/" + target.filename().string(), "sound", seconds});
    return true;
}

}  // namespace

bool writeSounds(const std::string& sourceDir, const std::string& outputDir,
                 std::vector<ManifestRow>& made) {
    std::error_code failure;
    std::vector<fs::path> sources;
    for (const fs::directory_entry& entry : fs::directory_iterator(sourceDir, failure)) {
        if (entry.path().extension() == ".sound") {
            sources.push_back(entry.path());
        }
    }
    // A directory error stops the loop early. A missing folder and a folder with no sources get
    // the same message.
    if (failure || sources.empty()) {
        std::fprintf(stderr, "%s: no .sound sources there\n", sourceDir.c_str());
        return false;
    }
    // The sources are sorted so that files, faults and manifest rows come in the same order on
    // every machine.
    std::sort(sources.begin(), sources.end());
    fs::path outputFolder = fs::path(outputDir) / "sound";
    fs::create_directories(outputFolder, failure);
    if (failure) {
        std::fprintf(stderr, "%s: cannot make the folder\n", outputFolder.c_str());
        return false;
    }
    bool ok = true;
    for (const fs::path& source : sources) {
        // `writeSound` is called before `&& ok`, so a failed source does not skip the ones after
        // it.
        ok = writeSound(source, outputFolder, made) && ok;
    }
    return ok;
}
