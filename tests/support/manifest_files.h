// A loader's fields beside the manifest's files of one kind, so a test can check
// that each file lands in its field without naming the files itself.
#pragma once

#include <cstddef>
#include <vector>

#include "assets/asset_manifest.h"

template <typename Field>
struct FieldFile {
    Field field;
    const char* path;
};

// Fields given in the order start-up loads their files.
template <typename Field, std::size_t Count>
std::vector<FieldFile<Field>> pairWithManifest(AssetKind kind, const Field (&fields)[Count]) {
    std::vector<FieldFile<Field>> files;
    for (const AssetEntry& entry : asset::kManifest) {
        if (entry.kind == kind && files.size() < Count) {
            files.push_back({fields[files.size()], entry.path});
        }
    }
    return files;
}
