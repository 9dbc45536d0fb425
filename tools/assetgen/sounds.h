// Sounds: synthesis parameters, rendered and written as WAV files.
#pragma once

#include <string>
#include <vector>

#include "manifest.h"

// Writes every sound under outputDir (sound/...) and adds a row for each to made;
// reports problems on stderr and returns false if any sound could not be made.
bool writeSounds(const std::string& sourceDir, const std::string& outputDir,
                 std::vector<ManifestRow>& made);
