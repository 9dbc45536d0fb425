// quasarkin-assetgen: writes every picture and sound of the game from the
// human-readable sources beside it. Same sources, byte-identical files.
//
// usage: quasarkin-assetgen [--load-order FILE [--unloaded-last]] SOURCE_DIR OUTPUT_DIR
//   SOURCE_DIR holds pictures/ and sounds/; OUTPUT_DIR receives sprites/, font/
//   and sound/, and with a load order (the list quasarkin-load-order records
//   from the game's start-up) manifest.tsv in that order.
#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "manifest.h"
#include "pictures.h"
#include "sounds.h"

namespace {

struct Options {
    std::string loadOrder;  // empty: the files alone, no manifest
    bool unloadedLast = false;
    std::string sources;
    std::string output;
};

bool parseOptions(int argc, char** argv, Options& options) {
    std::vector<std::string> places;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--load-order" && i + 1 < argc) {
            options.loadOrder = argv[++i];
        } else if (argument == "--unloaded-last") {
            options.unloadedLast = true;
        } else if (argument.rfind("--", 0) == 0) {
            return false;
        } else {
            places.push_back(argument);
        }
    }
    if (places.size() != 2 || (options.unloadedLast && options.loadOrder.empty())) {
        return false;
    }
    options.sources = places[0];
    options.output = places[1];
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: quasarkin-assetgen [--load-order FILE [--unloaded-last]] SOURCE_DIR "
                     "OUTPUT_DIR\n");
        return 2;
    }
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        std::fprintf(stderr, "quasarkin-assetgen: cannot start the game library\n");
        return 1;
    }
    std::vector<ManifestRow> made;
    bool ok = writePictures(options.sources + "/pictures", options.output, made);
    ok = writeSounds(options.sources + "/sounds", options.output, made) && ok;
    // A manifest beside half the files would describe what is not there.
    if (ok && !options.loadOrder.empty()) {
        ok = writeManifest(options.loadOrder, options.unloadedLast, made, options.output);
    }
    allegro_exit();
    return ok ? 0 : 1;
}
