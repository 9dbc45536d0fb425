// quasarkin-load-order: runs the game's own start-up on the headless build and
// writes the files it loaded, in the order it loaded them. The asset generator
// numbers the manifest's rows by this list, so the order has one home: the
// start-up code.
//
// usage: quasarkin-load-order ORDER_FILE DATA_DIR...
//   The DATA_DIRs are copied into one scratch folder, each over the ones
//   before it, and start-up runs there, so nothing it does touches them.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "game/startup.h"
#include "platform/failure.h"
#include "platform/headless/headless.h"
#include "platform/headless/resource_ledger.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder holding the data folders' contents, or empty when it could
// not be made.
fs::path scratchCopy(const std::vector<fs::path>& dataDirs) {
    std::string pattern = (fs::temp_directory_path() / "quasarkin-load-order-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("quasarkin-load-order: cannot make a scratch folder");
        return {};
    }
    fs::path scratch = pattern;
    for (const fs::path& dir : dataDirs) {
        std::error_code error;
        fs::copy(dir, scratch, fs::copy_options::recursive | fs::copy_options::overwrite_existing,
                 error);
        if (error) {
            std::fprintf(stderr, "quasarkin-load-order: cannot copy %s: %s\n", dir.c_str(),
                         error.message().c_str());
            fs::remove_all(scratch, error);
            return {};
        }
    }
    return scratch;
}

// The files start-up loaded in `dir`, in order; false, with the game's own
// message on stderr, when start-up failed.
bool recordStartUp(const fs::path& dir, std::vector<std::string>& loaded) {
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    headless::reset();
    bool started = true;
    try {
        startUp();
    } catch (int code) {
        platform::reportStartupFailure(code);
        started = false;
    }
    if (started) {
        for (const headless::LedgerEntry& entry : headless::ledger.entries) {
            if (entry.fromFile) {
                loaded.push_back(entry.origin);
            }
        }
        shutDown();
    }
    fs::current_path(previous);
    return started;
}

bool writeOrder(const std::string& file, const std::vector<std::string>& loaded) {
    std::ofstream out(file, std::ios::binary);
    out << "# The files the game's start-up loaded, in its order (quasarkin-load-order).\n";
    for (const std::string& path : loaded) {
        out << path << '\n';
    }
    out.close();
    if (!out) {
        std::fprintf(stderr, "quasarkin-load-order: cannot write %s\n", file.c_str());
    }
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: quasarkin-load-order ORDER_FILE DATA_DIR...\n");
        return 2;
    }
    const fs::path scratch = scratchCopy({argv + 2, argv + argc});
    if (scratch.empty()) {
        return 1;
    }
    std::vector<std::string> loaded;
    bool ok = recordStartUp(scratch, loaded);
    if (!ok) {
        std::fprintf(
            stderr, "quasarkin-load-order: start-up failed on the copy in %s of:", scratch.c_str());
        for (int i = 2; i < argc; ++i) {
            std::fprintf(stderr, " %s", argv[i]);
        }
        std::fputc('\n', stderr);
    }
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    ok = ok && writeOrder(argv[1], loaded);
    return ok ? 0 : 1;
}
