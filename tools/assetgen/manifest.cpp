/*
 * Writes the manifest after checking the made rows against the recorded load order: each path
 * start-up loads must be made and loaded once, and each made file must be loaded. Made files not
 * loaded are appended to the order, so with unloadedLast they are numbered after every loaded
 * file. Every problem is reported before returning, and nothing is written when any check fails.
 */
#include "manifest.h"

#include <cstdio>
#include <fstream>
#include <map>

namespace {

// One path a line; blank lines and # comments are skipped.
bool readLoadOrder(const std::string& file, std::vector<std::string>& paths) {
    std::ifstream in(file);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read\n", file.c_str());
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] != '#') {
            paths.push_back(line);
        }
    }
    return true;
}

}  // namespace

bool writeManifest(const std::string& loadOrderFile, bool unloadedLast,
                   const std::vector<ManifestRow>& made, const std::string& outputDir) {
    std::vector<std::string> order;
    if (!readLoadOrder(loadOrderFile, order)) {
        return false;
    }
    // Rows indexed by path, so the writing loop can fetch them in load order.
    std::map<std::string, const ManifestRow*> byPath;
    for (const ManifestRow& row : made) {
        byPath[row.path] = &row;
    }
    bool ok = true;
    std::map<std::string, bool> loaded;
    for (const std::string& path : order) {
        if (byPath.count(path) == 0) {
            std::fprintf(stderr, "start-up loads %s, but no source makes it\n", path.c_str());
            ok = false;
        }
        // operator[] inserts false at a path's first sighting, so only a repeated path reads true
        // here.
        if (loaded[path]) {
            std::fprintf(stderr, "start-up loads %s twice\n", path.c_str());
            ok = false;
        }
        loaded[path] = true;
    }
    bool unloaded = false;
    for (const ManifestRow& row : made) {
        if (!loaded[row.path]) {
            std::fprintf(stderr, "%s is made, but start-up does not load it%s\n", row.path.c_str(),
                         unloadedLast ? " yet: listed last" : "");
            // Appended in the order of made, after all the loaded paths.
            order.push_back(row.path);
            unloaded = true;
        }
    }
    if (unloaded && !unloadedLast) {
        std::fprintf(stderr,
                     "a new file: 'cmake --build build --target new-assets' lists it last, so "
                     "that the game can name it (docs/README-pictures.md)\n");
        ok = false;
    }
    if (!ok) {
        return false;
    }
    std::string target = outputDir + "/manifest.tsv";
    std::ofstream out(target, std::ios::binary);
    out << "# Every file the game loads, in the order start-up loads it. Written by the asset "
           "generator.\n"
        << "# order\tpath\tkind\tsize (pixels, or seconds)\n";
    // Order numbers start at 1: the first loaded file is numbered 1.
    int number = 0;
    for (const std::string& path : order) {
        // Every path here has a row: a loaded path without one set ok false above, and appended
        // paths came from made.
        const ManifestRow& row = *byPath[path];
        out << ++number << '\t' << row.path << '\t' << row.kind << '\t' << row.size << '\n';
    }
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot write\n", target.c_str());
        return false;
    }
    return true;
}
