/*
 * Keeps a slot for each texture in the archive's directory, holding a loaded texture, the shared
 * placeholder or null. open() must come first; mark() then collects need flags, and loadMarked()
 * drops what is not needed, closes the gaps in the two pools and unpacks the missing textures in
 * row order. unload() clears flags and textures by id group. The last directory row only marks
 * where the last entry ends, so count is one less than the rows. The pool tops live in gGame, and
 * new textures are loaded above them, so gaps are closed before further loads.
 */
#include "graphics/TextureLibrary.h"

#include "core/files/Archive.h"
#include "core/files/BoundedReader.h"
#include "core/Game.h"
#include "core/Memory.h"
#include "core/SharedRuntime.h"
#include "graphics/Texture.h"
#include "graphics/library/LibraryDirectory.h"

#include <climits>
#include <cstddef>
#include <cstring>
#include <initializer_list>

namespace {

// The limits are exclusive: 999 is low, 1000 middle and 30000 high. Id 65535 belongs to no group;
// its 0 matches no group bit, so in unload() only kTextureGroupAll reaches it.
int32_t groupOf(uint16_t id) {
    if (id < 1000) return kTextureGroupLow;
    if (id < 30000) return kTextureGroupMiddle;
    if (id != 65535) return kTextureGroupHigh;
    return 0;
}

const char kLibraryFile[] = "textureslib.bar";

// "textureslib.bar" through the archive reader: raw reads for the
// directory, packed entries unpacked into the shared buffer.
class ArchiveSource : public TextureArchiveSource {
public:
    // The file stays open for the life of this object. Check opened() before reading, since both
    // read methods use the pointer untested.
    ArchiveSource() : archive(Archive::open(kLibraryFile, -1, 0)) {}
    ~ArchiveSource() override { Archive::close(&archive); }
    bool opened() const { return archive != nullptr; }

    int32_t readRaw(uint32_t offset, void* destination, uint32_t n) override {
        archive->setRaw();
        // Positions and lengths are passed on as signed 32-bit values, so larger ones are refused
        // before the casts could make them negative.
        if (offset > 0x7FFFFFFFu || n > 0x7FFFFFFFu || archive->seek(static_cast<int32_t>(offset)) < 0) return -1;
        return archive->read(destination, static_cast<int32_t>(n));
    }
    int32_t unpackEntry(uint32_t offset, uint32_t length, const uint8_t** data, uint32_t* size) override {
        archive->setRaw();
        if (offset > 0x7FFFFFFFu || archive->seek(static_cast<int32_t>(offset)) < 0) return -1;
        SharedRuntime* rt = gGame ? gGame->sharedRuntime : nullptr;
        if (archive->openEntry(length, 0, nullptr, 1) != 0 || !rt || !rt->unpackBuffer) return -1;
        *data = rt->unpackBuffer;
        *size = static_cast<uint32_t>(archive->available);
        return 0;
    }

private:
    Archive* archive;
};

}  // namespace

int32_t TextureLibrary::open() {
    ArchiveSource source;
    if (!source.opened()) return -1;
    return open(source);
}

int32_t TextureLibrary::loadMarked() {
    ArchiveSource source;
    if (!source.opened()) return -1;
    return loadMarked(source);
}

TextureLibrary::~TextureLibrary() { release(); }

// Runs from the destructor, at the start of open() and on its failures, so some arrays may not
// exist yet. Entries go before the placeholder, because destroyEntry() compares against it to
// spare the shared object; count goes last, because both loops need it.
void TextureLibrary::release() {
    if (textures) {
        for (int32_t i = count - 1; i >= 0; i--) destroyEntry(i, nullptr);
        freeBlock(textures);
        textures = nullptr;
    }
    if (flags)
        for (int32_t i = 0; i <= count; i++) flags[i] = 0;
    freeBlock(offsets);
    freeBlock(ids);
    freeBlock(flags);
    offsets = nullptr;
    ids = nullptr;
    flags = nullptr;
    destroyZeroed(placeholder);
    placeholder = nullptr;
    count = 0;
}

int32_t TextureLibrary::open(TextureArchiveSource& source) {
    release();
    uint8_t head[2];
    if (source.readRaw(0, head, 2) < 0) return -1;
    const uint32_t rows = static_cast<uint32_t>(head[0] | head[1] << 8);
    if (rows == 0) return -1;
    offsets = static_cast<uint32_t*>(allocZeroed(sizeof(uint32_t) * rows));
    if (!offsets) return -2;
    flags = static_cast<uint8_t*>(allocZeroed(rows));
    if (!flags) return release(), -3;
    ids = static_cast<uint16_t*>(allocZeroed(sizeof(uint16_t) * rows));
    if (!ids) return release(), -4;
    // The end row has no texture, hence one slot fewer than rows. A directory of one row still
    // asks for one slot, which avoids a request for zero bytes.
    textures = static_cast<Texture**>(allocZeroed(sizeof(Texture*) * (rows > 1 ? rows - 1 : 1)));
    if (!textures) return release(), -5;
    count = static_cast<int32_t>(rows) - 1;
    placeholder = createZeroed<Texture>();
    if (!placeholder) return release(), -6;
    placeholder->makeDefault();

    // Stored offsets count from the end of the directory: with 3 rows the base is 2 + 18 = 20, so
    // a stored 0 becomes file offset 20.
    const uint32_t base = 2 + 6 * rows;
    for (uint32_t i = 0; i < rows; i++) {
        uint8_t row[6];
        if (source.readRaw(2 + 6 * i, row, 6) < 0) return release(), -1;
        BoundedReader fields(row, sizeof row);
        // Added in 64 bits, so that a sum past 32 bits is caught instead of wrapping to a small
        // offset.
        const uint64_t offset = static_cast<uint64_t>(fields.u32()) + base;
        if (offset > UINT32_MAX) return release(), -1;
        offsets[i] = static_cast<uint32_t>(offset);
        ids[i] = fields.u16();
    }
    return 0;
}

// Only count rows are searched, which leaves out the end row although its id is stored.
int32_t TextureLibrary::rowOf(uint16_t id) const { return ids ? LibraryDirectory::search(ids, count, id) : -1; }

// Bits add up over calls and stay until unload() or release() clears them; an id without a row is
// ignored.
void TextureLibrary::mark(uint16_t id, uint8_t bits) {
    const int32_t row = rowOf(id);
    if (row >= 0) flags[row] |= bits;
}

uint8_t TextureLibrary::needFlags(uint16_t id) const {
    const int32_t row = rowOf(id);
    return row >= 0 ? flags[row] : 0;
}

// The slot's address holds until release() frees the array, but loadMarked() and unload() change
// the pointer in it, so read the texture through the slot each time.
Texture** TextureLibrary::find(uint16_t id) {
    const int32_t row = rowOf(id);
    return row >= 0 ? &textures[row] : nullptr;
}

// The placeholder may sit in many slots, so it is not destroyed here, and a slot holding it keeps
// it when no replacement is given. A real texture without a replacement leaves null.
void TextureLibrary::destroyEntry(int32_t entry, Texture* replacement) {
    Texture* t = textures[entry];
    if (t && t != placeholder) destroyZeroed(t);
    textures[entry] = t == placeholder && !replacement ? placeholder : replacement;
}

// With top at 64 and kept texel blocks at 128 (32 bytes) and 200 (16 bytes), the first moves to 64
// and top becomes 96, the second moves to 96 and top ends at 112. Blocks below the starting top
// stay put.
void TextureLibrary::compactPool(bool palettes) {
    if (!gGame) return;
    int32_t& top = palettes ? gGame->palettePoolTop : gGame->texelPoolTop;
    uint8_t* pool = palettes ? gGame->palettePool : gGame->texelPool;
    // Kept textures are visited in ascending block order (offset, then entry,
    // the placeholder last); blocks of size 0 may share an offset. A moved
    // block lands at or below its old offset, so it is never visited twice.
    int32_t cursorOffset = top, cursorEntry = -1;
    for (;;) {
        Texture* next = nullptr;
        int32_t nextOffset = 0, nextEntry = 0;
        for (int32_t i = 0; i <= count; i++) {
            Texture* t = i < count ? textures[i] : placeholder;
            // Slots that hold the placeholder are passed over; it is considered once, as index
            // count.
            if (!t || !t->loaded || (i < count && t == placeholder)) continue;
            const int32_t offset = palettes ? t->paletteOffset : t->texelOffset;
            if (offset < cursorOffset || (offset == cursorOffset && i <= cursorEntry)) continue;
            if (!next || offset < nextOffset || (offset == nextOffset && i < nextEntry)) {
                next = t;
                nextOffset = offset;
                nextEntry = i;
            }
        }
        if (!next) return;
        cursorOffset = nextOffset;
        cursorEntry = nextEntry;
        const uint32_t size = palettes ? next->paletteBlock() : next->texelBlock();
        if (nextOffset > top) {
            // A block larger than the gap overlaps its new place, so memmove is needed.
            std::memmove(pool + top, pool + nextOffset, size);
            if (palettes) {
                // The selected palette is kept as a distance from the base, since both pointers
                // must follow the move.
                const ptrdiff_t row = next->currentPalette - next->paletteBase;
                next->paletteOffset = top;
                next->paletteBase = reinterpret_cast<uint16_t*>(pool + top);
                next->currentPalette = next->paletteBase + row;
            } else {
                next->texelOffset = top;
                next->texels = pool + top;
            }
        }
        top = (palettes ? next->paletteOffset : next->texelOffset) + static_cast<int32_t>(size);
    }
}

void TextureLibrary::compact() {
    compactPool(false);
    compactPool(true);
}

int32_t TextureLibrary::loadMarked(TextureArchiveSource& source) {
    if (!textures) return -1;
    // Textures that are no longer wanted go first; the kept ones close up
    // behind them, so the loads below start above every kept block.
    for (int32_t i = 0; i < count; i++) {
        Texture* t = textures[i];
        // Both low bits are tested: an entry marked needed and on the mission list gives 3, not 1,
        // and counts as unwanted.
        if ((flags[i] & 3) == kTextureNeeded || !t || t == placeholder) continue;
        destroyEntry(i, placeholder);
    }
    compact();

    for (int32_t i = 0; i < count; i++) {
        if ((flags[i] & 3) != kTextureNeeded) {
            destroyEntry(i, placeholder);
            continue;
        }
        if (textures[i] && textures[i] != placeholder) continue;
        // An entry shorter than its packed header is damaged (a length of 0
        // would also read as "length unknown" and run into the next entry).
        if (offsets[i + 1] < offsets[i] || offsets[i + 1] - offsets[i] < static_cast<uint32_t>(kPackedEntryHeaderSize))
            return -22;
        Texture* t = createZeroed<Texture>();
        if (!t) return -2;
        // The slot takes the texture before loading, so that destroyEntry() can remove it on
        // failure.
        textures[i] = t;
        const uint8_t* data = nullptr;
        uint32_t size = 0;
        if (source.unpackEntry(offsets[i], offsets[i + 1] - offsets[i], &data, &size) < 0 || t->load(data, size) < 0) {
            // A texture that failed is not kept half-loaded.
            destroyEntry(i, nullptr);
            return -22;
        }
    }
    return 0;
}

void TextureLibrary::unload(int32_t groups) {
    if (!textures) return;
    // Compared whole, not as bits: the three groups together give 7, which takes the path below
    // and leaves id 65535 alone.
    if (groups == kTextureGroupAll) {
        for (int32_t i = count - 1; i >= 0; i--) {
            if (textures[i] != placeholder) destroyEntry(i, nullptr);
            flags[i] = 0;
        }
        return;
    }
    for (int32_t group : {kTextureGroupLow, kTextureGroupMiddle, kTextureGroupHigh}) {
        if (!(groups & group)) continue;
        for (int32_t i = count - 1; i >= 0; i--) {
            if (groupOf(ids[i]) != group) continue;
            flags[i] = 0;
            Texture* t = textures[i];
            if (!t || t == placeholder) continue;
            destroyEntry(i, nullptr);
        }
    }
    // Kept textures above a released block move down onto the pool tops:
    // left in place they would be overwritten by the next loads.
    compact();
}
