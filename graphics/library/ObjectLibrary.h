// The level's cache of "objectslib.bar": the directory read once at boot
// and, loaded on demand by model id, one Model and one array of part
// meshes per item, owned until the level is cleared.
#pragma once

#include <cstdint>

class Model;
class Mesh;

class ObjectLibrary {
public:
    ObjectLibrary() = default;
    ObjectLibrary(const ObjectLibrary&) = delete;
    ObjectLibrary& operator=(const ObjectLibrary&) = delete;
    ~ObjectLibrary() { clear(); }

    // 0; -1 no archive or no directory; -2, -4, -5, -6 when the offsets,
    // ids, models or mesh arrays cannot be allocated.
    int32_t open();
    // 0 (also when loaded already); -1 no such entry; -2 no archive; -3 no
    // model was read; -4 no mesh array; -5 the meshes could not be built.
    int32_t load(int32_t entry);
    // -100 when the id is not in the directory.
    int32_t loadById(uint16_t id);
    Model* findModel(uint16_t id) const;
    // The entry's count-prefixed array of one Mesh per part, or null.
    Mesh* findMeshes(uint16_t id) const;
    void unloadAll();
    void clear();

    int32_t entries() const { return entryCount; }
    int32_t entryOf(uint16_t id) const;
    uint16_t idOf(int32_t entry) const { return entry >= 0 && entry <= entryCount ? ids[entry] : 0; }
    Model* modelAt(int32_t entry) const { return entry >= 0 && entry < entryCount ? models[entry] : nullptr; }
    // Deletes an entry's model alone; its meshes stay for the next load.
    void dropModel(int32_t entry);

private:
    void removeEntry(int32_t entry);

    int32_t entryCount = 0;
    Model** models = nullptr;
    Mesh** meshes = nullptr;
    uint32_t* offsets = nullptr;  // entryCount + 1 absolute offsets
    uint16_t* ids = nullptr;      // entryCount + 1
};
