// quasarkin-assetgen: writes every picture and sound of the game from the
// human-readable sources beside it. Same sources, byte-identical files.
//
// usage: quasarkin-assetgen SOURCE_DIR OUTPUT_DIR
//   SOURCE_DIR holds pictures/ and sounds/; OUTPUT_DIR receives sprites/, font/, sound/.
#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "pictures.h"
#include "sounds.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: quasarkin-assetgen SOURCE_DIR OUTPUT_DIR\n");
        return 2;
    }
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        std::fprintf(stderr, "quasarkin-assetgen: cannot start the game library\n");
        return 1;
    }
    std::string sources = argv[1];
    std::string output = argv[2];
    bool ok = writePictures(sources + "/pictures", output);
    ok = writeSounds(sources + "/sounds", output) && ok;
    allegro_exit();
    return ok ? 0 : 1;
}
