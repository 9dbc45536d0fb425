#include "sounds.h"

bool writeSounds(const std::string&, const std::string&) { return false; }
