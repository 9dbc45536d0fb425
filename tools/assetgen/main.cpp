// quasarkin-assetgen: writes every picture and sound of the game from the
// human-readable sources beside it. Same sources, byte-identical files.
//
// usage: quasarkin-assetgen SOURCE_DIR OUTPUT_DIR
//   SOURCE_DIR holds pictures/, sounds/ and load_order.txt; OUTPUT_DIR receives
//   sprites/, font/, sound/ and manifest.tsv.
#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "manifest.h"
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
    std::vector<ManifestRow> made;
    bool ok = writePictures(sources + "/pictures", output, made);
    ok = writeSounds(sources + "/sounds", output, made) && ok;
    // A manifest beside half the files would describe what is not there.
    ok = ok && writeManifest(sources + "/load_order.txt", made, output);
    allegro_exit();
    return ok ? 0 : 1;
}
