#include "pictures.h"

bool writePictures(const std::string&, const std::string&) { return false; }
