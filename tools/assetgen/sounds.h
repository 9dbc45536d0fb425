// Sounds: synthesis parameters, rendered and written as WAV files.
#pragma once

#include <string>

// Writes every sound under outputDir (sound/...); reports problems on stderr and
// returns false if any sound could not be made.
bool writeSounds(const std::string& sourceDir, const std::string& outputDir);
