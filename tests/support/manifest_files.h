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

// Destroys what start-up left in the fields and empties them: start-up gives
// nothing back when it fails, so a test does.
template <typename Record, typename Resource>
void discardLoaded(Record& record, const std::vector<FieldFile<Resource * Record::*>>& files,
                   void (*destroy)(Resource*)) {
    for (const FieldFile<Resource * Record::*>& file : files) {
        Resource*& loaded = record.*file.field;
        if (loaded != nullptr) {
            destroy(loaded);
            loaded = nullptr;
        }
    }
}
