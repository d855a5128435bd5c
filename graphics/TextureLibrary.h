// The level's cache of "textureslib.bar": the directory read once at boot,
// need flags collected while a level loads, and one forward pass that loads
// exactly the needed textures. Texture slots are references to the entry
// pointers and stay valid for the library's lifetime.
#pragma once

#include <cstdint>

struct Texture;

// Id groups released by TextureLibrary::unload.
constexpr int32_t kTextureGroupLow = 1;     // ids below 1000
constexpr int32_t kTextureGroupMiddle = 2;  // 1000 to 29,999
constexpr int32_t kTextureGroupHigh = 4;    // 30,000 and above, except 65,535
constexpr int32_t kTextureGroupAll = 15;

// Need flags.
constexpr uint8_t kTextureNeeded = 1;
constexpr uint8_t kTextureOnMissionList = 2;

// The bytes of "textureslib.bar" as the library reads them, in one forward
// pass: raw bytes for the directory and unpacked entries.
struct TextureArchiveSource {
    virtual ~TextureArchiveSource() = default;
    // Reads n raw bytes at an absolute offset: 0, or negative.
    virtual int32_t readRaw(uint32_t offset, void* destination, uint32_t n) = 0;
    // Unpacks the packed entry at offset of the given packed length; the
    // bytes stay valid until the next call. 0, or negative.
    virtual int32_t unpackEntry(uint32_t offset, uint32_t length, const uint8_t** data, uint32_t* size) = 0;
};

class TextureLibrary {
public:
    TextureLibrary() = default;
    ~TextureLibrary();
    TextureLibrary(const TextureLibrary&) = delete;
    TextureLibrary& operator=(const TextureLibrary&) = delete;

    // Reads the directory of "textureslib.bar" and makes the placeholder:
    // 0; -1 no archive or a bad directory; -2 to -6 when an array or the
    // placeholder cannot be allocated.
    int32_t open();
    int32_t open(TextureArchiveSource& source);
    void mark(uint16_t id, uint8_t bits);
    // One pass over "textureslib.bar" that brings the entries in line with
    // the need flags: 0; -1 no archive; -2 a texture cannot be allocated;
    // -22 a bad texture stream.
    int32_t loadMarked();
    int32_t loadMarked(TextureArchiveSource& source);
    // The slot of an id, or null.
    Texture** find(uint16_t id);
    void unload(int32_t groups);

    int32_t entryCount() const { return count; }
    uint8_t needFlags(uint16_t id) const;
    Texture* placeholderTexture() const { return placeholder; }

private:
    int32_t rowOf(uint16_t id) const;
    void destroyEntry(int32_t entry, Texture* replacement);
    // Moves every kept texture's blocks down onto the pool tops, in
    // ascending order, and raises the tops past them.
    void compact();
    void compactPool(bool palettes);
    void release();

    Texture* placeholder = nullptr;
    Texture** textures = nullptr;  // count entries
    int32_t count = 0;             // rows - 1
    uint32_t* offsets = nullptr;   // rows
    uint16_t* ids = nullptr;       // rows, ascending
    uint8_t* flags = nullptr;      // rows
};
