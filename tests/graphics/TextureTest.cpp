/*
 * Builds texture streams in memory, loads them and checks the fields, the unpacked texels and the
 * space taken in gGame's texel and palette pools. Blocks are taken upwards from two tops, so the
 * expected offsets depend on the order of loads and releases before them. The drawing tests hand a
 * loaded texture to the renderer and read pixels back from the frame. The library tests go through
 * open, mark, loadMarked and unload, and follow textures as they load, give way to a placeholder
 * or move down in the pools.
 */
#include "core/files/Archive.h"
#include "core/SharedRuntime.h"
#include "graphics/Texture.h"
#include "graphics/TextureLibrary.h"
#include "tests/graphics/GraphicsFixture.h"
#include "tools/formats/Bytes.h"
#include "tests/support/MemoryTextureSource.h"
#include "tests/support/TempDir.h"
#include "tools/formats/TextureWriter.h"

#include <cstring>
#include <type_traits>

namespace {

// Holds one texture that load() creates on first use. Tests that need several textures at once
// create and destroy their own.
class TextureTest : public BareGame {
protected:
    void TearDown() override {
        // Releasing a texture changes the pool tops in gGame, so it comes before the base class's
        // teardown. The pointer is still null in tests that work with their own textures.
        destroyZeroed(texture);
        BareGame::TearDown();
    }
    // Reuses the same object, so a second call without reset() in between loads over a texture
    // that still holds its blocks. The result is 0 or a negative error code.
    int32_t load(const std::vector<uint8_t>& bytes) {
        if (!texture) texture = createZeroed<Texture>();
        return texture->load(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    Texture* texture = nullptr;
};

struct LoadCase {
    const char* name;
    uint16_t width, height;
    uint8_t format;
    // Colours per palette as the stream stores them: 0 stands for 256, and an odd count such as 3
    // is refused.
    uint8_t entryByte;
    int32_t result;
};

TEST_F(TextureTest, StreamChecks) {
    // Width may reach 1024 but not 2048, must be a power of two (12 fails), and a height of 4 is
    // too small. The data limit counts packed bytes, not texels: 512 x 512 at 2 bits is 262144 / 4
    // = 65536 bytes and loads, while the same size at 4 bits is 131072 bytes and is refused, as is
    // 512 x 256 at 8 bits.
    const LoadCase cases[] = {
        {"1024 x 8", 1024, 8, 0, 2, 0},
        {"1024 x 2048", 1024, 2048, 0, 2, kTextureBadHeight},
        {"12 x 8", 12, 8, 0, 2, kTextureBadWidth},
        {"8 x 4", 8, 4, 0, 2, kTextureBadHeight},
        {"2048 x 8", 2048, 8, 0, 2, kTextureBadWidth},
        {"odd palette", 8, 8, 0, 3, kTextureBadPalette},
        {"256 colours", 8, 8, 0, 0, 0},
        {"8-bit 256 x 256", 256, 256, 0, 2, 0},
        {"8-bit 512 x 256", 512, 256, 0, 2, kTextureBadData},
        {"2-bit 512 x 512", 512, 512, 2, 4, 0},
        {"4-bit 512 x 256", 512, 256, 3, 16, 0},
        {"4-bit 512 x 512", 512, 512, 3, 16, kTextureBadData},
    };
    for (const LoadCase& c : cases) {
        TextureImage image = solidTexture(c.width, c.height, c.format, {0x1111, 0x2222}, 1);
        // Set after the image is built, so a case can state a count that differs from the two
        // colours given.
        image.entryByte = c.entryByte;
        const int32_t texelTop = gGame->texelPoolTop, paletteTop = gGame->palettePoolTop;
        EXPECT_EQ(load(writeTexture(image)), c.result) << c.name;
        if (c.result < 0) {
            // A refused texture takes nothing and is left empty.
            EXPECT_EQ(gGame->texelPoolTop, texelTop) << c.name;
            EXPECT_EQ(gGame->palettePoolTop, paletteTop) << c.name;
            EXPECT_EQ(texture->loaded, 0) << c.name;
        }
        // Gives the blocks back, so each case starts from the same tops and the large ones do not
        // add up in the pool.
        texture->reset();
    }
}

TEST_F(TextureTest, FieldsAndPoolBlocks) {
    TextureImage image = solidTexture(16, 8, 0x41, {0x1111, 0x2222}, 1);  // bit 6 is not part of the format
    image.colourKey = true;
    image.palettes.push_back({0x3333, 0x4444});
    const std::vector<uint8_t> stream = writeTexture(image);
    // Byte 4 holds the format in its low bits and the colour key in bit 7: 0x41 | 0x80 = 0xC1.
    // Loading has to drop both bit 6 and bit 7 to arrive at format 1.
    ASSERT_EQ(stream[4], 0xC1);
    ASSERT_EQ(load(stream), 0);
    EXPECT_EQ(texture->log2Width, 4);
    EXPECT_EQ(texture->log2Height, 3);
    EXPECT_EQ(texture->format, 1);
    EXPECT_EQ(texture->flags, kTextureColourKey);
    EXPECT_EQ(texture->paletteCount, 2);
    // The stride is in bytes, 2 colours x 2 bytes, while paletteBase is indexed in colours. Index
    // 3 is therefore the second colour of the second palette.
    EXPECT_EQ(texture->paletteStride, 4);
    EXPECT_EQ(texture->currentPalette, texture->paletteBase);
    EXPECT_EQ(texture->paletteBase[3], 0x4444);
    EXPECT_EQ(texture->texels, gGame->texelPool);
    // The pool is a byte array read through uint16_t pointers, so it has to start at an even
    // address.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(gGame->palettePool) % 2, 0u);
    // 16 x 8 texels at one byte each.
    EXPECT_EQ(gGame->texelPoolTop, 128);
    EXPECT_EQ(gGame->palettePoolTop, 16);  // 8 bytes rounded up to 16

    TextureImage wide = solidTexture(8, 8, 0, {}, 0);
    wide.entryByte = 0;  // 256 colours a palette
    Texture* second = createZeroed<Texture>();
    const std::vector<uint8_t> bytes = writeTexture(wide);
    ASSERT_EQ(second->load(bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
    // 256 colours x 2 bytes. The block is already a multiple of 16, so the palette top rises by
    // exactly 512.
    EXPECT_EQ(second->paletteStride, 512);
    EXPECT_EQ(second->texelOffset, 128);
    EXPECT_EQ(gGame->palettePoolTop, 16 + 512);
    destroyZeroed(second);
    // The second texture lay on top of both pools, so releasing it brings the tops back to where
    // the first one ended.
    EXPECT_EQ(gGame->texelPoolTop, 128);
    EXPECT_EQ(gGame->palettePoolTop, 16);
}

TEST_F(TextureTest, Unpacking) {
    TextureImage two = solidTexture(8, 8, 2, {1, 2, 3, 4}, 0);
    std::vector<uint8_t> bytes = writeTexture(two);
    // The texels follow a 7-byte header and 4 colours of 2 bytes. 0xE4 is 11 10 01 00 in binary,
    // and the lowest two bits are the first texel, which gives 0, 1, 2, 3. In the pool each texel
    // has a byte of its own.
    bytes[7 + 8] = 0xE4;
    ASSERT_EQ(load(bytes), 0);
    EXPECT_EQ(texture->texels[0], 0);
    EXPECT_EQ(texture->texels[1], 1);
    EXPECT_EQ(texture->texels[2], 2);
    EXPECT_EQ(texture->texels[3], 3);
    EXPECT_EQ(texture->texels[4], 0);

    std::vector<uint16_t> sixteen(16, 0);
    bytes = writeTexture(solidTexture(8, 8, 3, sixteen, 0));
    // Here 16 colours take 32 bytes. The low half of 0x5A comes first, so the texels are 10 and
    // then 5.
    bytes[7 + 32] = 0x5A;
    ASSERT_EQ(load(bytes), 0);
    EXPECT_EQ(texture->texels[0], 10);
    EXPECT_EQ(texture->texels[1], 5);
}

// An index beyond the palette is not a load error; the texel is kept as it is. With 4 colours the
// valid indices are 0 to 3, yet texel 4 loads and reads back as 4. What such a texel draws is
// covered by the drawing test on the end of the palette pool.
TEST_F(TextureTest, TexelsPastThePaletteLoad) {
    struct Case {
        uint8_t format;
        uint8_t entries;
        uint8_t texel;
    };
    // Each texel indexes past its palette (format 1 by its whole byte).
    const Case cases[] = {{0, 4, 4}, {3, 8, 9}, {1, 30, 0xFF}, {6, 6, 0x07}, {0, 2, 0xFF}};
    for (const Case& c : cases) {
        TextureImage image = solidTexture(8, 8, c.format, std::vector<uint16_t>(c.entries, 0), c.texel);
        image.entryByte = c.entries;
        EXPECT_EQ(load(writeTexture(image)), 0) << int(c.format) << "/" << int(c.texel);
        EXPECT_EQ(texture->texels[0], c.texel) << int(c.format);
        texture->reset();
    }
    // Truncated streams.
    std::vector<uint8_t> bytes = writeTexture(solidTexture(8, 8, 0, {0, 0}, 0));
    // One byte short in the texel data, then a stream of 6 bytes that ends inside the 7-byte
    // header. Both must give the same error.
    bytes.pop_back();
    EXPECT_EQ(load(bytes), kTextureBadData);
    EXPECT_EQ(load(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 6)), kTextureBadData);
}

TEST_F(TextureTest, NoPaletteTakesAnEmptyBlock) {
    // A top other than 0 shows that the palette pointer is taken from the current top and not from
    // the start of the pool.
    gGame->palettePoolTop = 48;
    TextureImage none = solidTexture(8, 8, 0, {0, 0}, 5);
    none.palettes.clear();
    ASSERT_EQ(load(writeTexture(none)), 0);
    EXPECT_EQ(texture->paletteCount, 0);
    EXPECT_EQ(gGame->palettePoolTop, 48);
    // With no palettes the pointers are still set, not null, and the top stays put. The next
    // palette loaded will start at this same address.
    EXPECT_EQ(texture->paletteBase, reinterpret_cast<uint16_t*>(gGame->palettePool + 48));
    EXPECT_EQ(texture->currentPalette, texture->paletteBase);
    EXPECT_EQ(gGame->texelPoolTop, 64);
}

// The renderer's fixture, for what a drawn texture shows.
class TextureDrawTest : public RendererFixture {};

TEST_F(TextureDrawTest, TexelPastAPaletteAtTheEndOfThePoolStaysInsideIt) {
    // Two colours in the pool's last block; texel 255 reads 510 bytes on.
    gGame->palettePoolTop = kPalettePoolSize - 16;
    Texture* t = createZeroed<Texture>();
    const std::vector<uint8_t> bytes = writeTexture(solidTexture(8, 8, 0, {0x1111, 0x2222}, 255));
    ASSERT_EQ(t->load(bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
    // The 4 bytes of the palette are rounded up to 16, which uses up the pool exactly.
    EXPECT_EQ(gGame->palettePoolTop, kPalettePoolSize);
    const uint8_t* read = reinterpret_cast<const uint8_t*>(t->currentPalette + 255);
    EXPECT_GE(read, gGame->palettePool);
    // The palette starts at kPalettePoolSize - 16 and colour 255 ends 512 bytes further on, so the
    // array has to be at least 496 bytes longer than kPalettePoolSize. Shrinking that padding
    // would let a drawn texel read beyond the array.
    EXPECT_LE(read + 2, gGame->palettePool + sizeof gGame->palettePool);
    t->currentPalette[255] = 0x0ABC;  // in the padding

    // Through a sprite rectangle and a span filler.
    renderer->currentTexture = t;
    // All texels are 255, so whichever texel the coordinates pick, the pixel must show the colour
    // just put in the padding.
    Vertex a{}, b{};
    a.screenX = 10, a.screenY = 10, a.depthIndex = 100;
    b.screenX = 12, b.screenY = 12;
    TriangleCorner ca{}, cb{};
    ca.vertex = &a;
    cb.vertex = &b;
    cb.u = cb.v = 1023;
    Renderer::drawSpriteRect(*renderer, ca, cb, cb);
    // A frame row is 400 pixels, so this is the pixel at x 10, y 10, the rectangle's first corner.
    EXPECT_EQ(frame[10 * 400 + 10], 0x0ABC);
    EdgeRecord left{0, 1000, 0, 0, 0, 0, 0};
    int32_t right = 4 << 16;
    Renderer::spanTexturedAffine(*renderer, left, EdgeRecord{}, 0, 1, right, 0);
    EXPECT_EQ(frame[0], 0x0ABC);
    destroyZeroed(t);
}

TEST_F(TextureTest, PoolsAreBoundsChecked) {
    const std::vector<uint8_t> bytes = writeTexture(solidTexture(8, 8, 0, {0, 0}, 0));
    // An 8 x 8 texture needs 64 bytes. With 32 left it is refused and the top stays where it was;
    // with exactly 64 left it fits and the top lands on the pool's size.
    gGame->texelPoolTop = kTexelPoolSize - 32;
    EXPECT_EQ(load(bytes), kTextureBadData);
    EXPECT_EQ(gGame->texelPoolTop, kTexelPoolSize - 32);
    gGame->texelPoolTop = kTexelPoolSize - 64;
    EXPECT_EQ(load(bytes), 0);
    EXPECT_EQ(gGame->texelPoolTop, kTexelPoolSize);
    texture->reset();
    // Now the texels fit but the palette does not: 2 colours are 4 bytes, rounded up to 16, and 8
    // are left. The texel top must also end where it was, so a failure on the palette side leaves
    // no texel block taken.
    gGame->palettePoolTop = kPalettePoolSize - 8;
    EXPECT_EQ(load(bytes), kTextureBadData);
    EXPECT_EQ(gGame->palettePoolTop, kPalettePoolSize - 8);
    EXPECT_EQ(gGame->texelPoolTop, kTexelPoolSize - 64);
    Texture placeholder;
    // The placeholder goes through the same limit: it needs 64 bytes and 63 are left.
    gGame->texelPoolTop = kTexelPoolSize - 63;
    EXPECT_LT(placeholder.makeDefault(), 0);
}

TEST_F(TextureTest, ReleasingAMiddleTextureLowersTheTops) {
    const std::vector<uint8_t> bytes = writeTexture(solidTexture(8, 8, 0, {0, 0}, 0));
    Texture* t[3];
    for (Texture*& x : t) {
        x = createZeroed<Texture>();
        ASSERT_EQ(x->load(bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
    }
    EXPECT_EQ(gGame->texelPoolTop, 192);
    // The blocks start at 0, 64 and 128. Releasing the middle one sets the top to its own start,
    // 64, even though the third texture still lies above that. A later load would take the third
    // one's texels, so callers have to release from the top down or move the survivors.
    t[1]->reset();
    EXPECT_EQ(gGame->texelPoolTop, 64);
    EXPECT_EQ(gGame->palettePoolTop, 16);
    // Goes from the lowest up: the first release brings the top to 0, and the third, whose block
    // starts at 128, must not raise it again.
    for (Texture* x : t) destroyZeroed(x);
    EXPECT_EQ(gGame->texelPoolTop, 0);
}

static_assert(!std::is_copy_constructible_v<Texture> && !std::is_copy_assignable_v<Texture>,
              "a copy would give the pool blocks back twice");

// Loading over a loaded texture must not lower the tops the way reset() does, since its old block
// may have others above it. The old space stays unused and the new blocks go on top.
TEST_F(TextureTest, LoadingALowerTextureAgainKeepsTheOnesAbove) {
    const std::vector<uint8_t> small = writeTexture(solidTexture(8, 8, 0, {0, 0}, 7));
    const std::vector<uint8_t> wide = writeTexture(solidTexture(16, 8, 0, {0x1234, 0x4321}, 9));
    Texture* lower = createZeroed<Texture>();
    Texture* upper = createZeroed<Texture>();
    ASSERT_EQ(lower->load(small.data(), static_cast<uint32_t>(small.size())), 0);
    ASSERT_EQ(upper->load(wide.data(), static_cast<uint32_t>(wide.size())), 0);
    ASSERT_EQ(gGame->texelPoolTop, 64 + 128);
    ASSERT_EQ(gGame->palettePoolTop, 32);
    // The lower texture takes new blocks on top; nothing below is given back.
    ASSERT_EQ(lower->load(small.data(), static_cast<uint32_t>(small.size())), 0);
    EXPECT_EQ(lower->texelOffset, 192);
    EXPECT_EQ(lower->paletteOffset, 32);
    EXPECT_EQ(gGame->texelPoolTop, 256);
    EXPECT_EQ(gGame->palettePoolTop, 48);
    // So a later load cannot land on the texture above it.
    Texture* later = createZeroed<Texture>();
    ASSERT_EQ(later->load(small.data(), static_cast<uint32_t>(small.size())), 0);
    EXPECT_EQ(later->texelOffset, 256);
    // 16 x 8 texels, all still 9. Had the reload set the top back to 0, the loads after it would
    // have written here.
    for (int i = 0; i < 128; i++) ASSERT_EQ(upper->texels[i], 9) << i;
    EXPECT_EQ(upper->currentPalette[0], 0x1234);
    // A failed load of a loaded texture leaves it empty and the tops alone.
    std::vector<uint8_t> bad = small;
    // The stream starts with the width, so this makes it 12, which is not a power of two.
    bad[0] = 12;
    EXPECT_EQ(upper->load(bad.data(), static_cast<uint32_t>(bad.size())), kTextureBadWidth);
    EXPECT_EQ(upper->loaded, 0);
    EXPECT_EQ(upper->texels, nullptr);
    // 256 + 64 from the later load. The emptied texture's block began at 64, but lowering the top
    // to it would expose the textures above.
    EXPECT_EQ(gGame->texelPoolTop, 320);
    destroyZeroed(later);
    destroyZeroed(upper);
    destroyZeroed(lower);
}

// The built-in texture has 4 palettes of 4 colours, 4 x 8 = 32 bytes, and its 2-bit texels take 64
// bytes once unpacked.
TEST_F(TextureTest, Placeholder) {
    texture = createZeroed<Texture>();
    EXPECT_EQ(texture->makeDefault(), 0);
    EXPECT_EQ(texture->format, 2);
    EXPECT_EQ(texture->log2Width, 3);
    EXPECT_EQ(texture->paletteCount, 4);
    EXPECT_EQ(texture->paletteStride, 8);
    EXPECT_EQ(texture->loaded, 1);
    EXPECT_EQ(texture->select(0), texture);
    EXPECT_EQ(texture->select(1), nullptr);
    EXPECT_EQ(texture->frame(0, 0), texture);
    EXPECT_EQ(gGame->texelPoolTop, 64);
    EXPECT_EQ(gGame->palettePoolTop, 32);
}

TEST_F(TextureDrawTest, PaletteRowSelection) {
    TextureImage image = solidTexture(8, 8, 0, {1, 2}, 0);
    image.palettes.push_back({3, 4});
    image.palettes.push_back({5, 6});
    const std::vector<uint8_t> bytes = writeTexture(image);
    Texture* t = createZeroed<Texture>();
    ASSERT_EQ(t->load(bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
    renderer->currentTexture = t;
    // Rows count from 0, so the three palettes are rows 0 to 2, and row 2 starts with colour 5.
    renderer->selectPaletteRow(2);
    EXPECT_EQ(t->currentRow, 2);
    EXPECT_EQ(t->currentPalette[0], 5);
    renderer->selectPaletteRow(3);  // no such row: unchanged
    EXPECT_EQ(t->currentRow, 2);
    destroyZeroed(t);
}

// A library held in memory, entries stored unpacked: no archive buffers
// stand between a test and the library's own allocations.
using MemorySource = MemoryTextureSource;

// The library over a "textureslib.bar" in a fresh folder.
class TextureLibraryTest : public BareGame {
protected:
    void SetUp() override {
        BareGame::SetUp();
        // open() without a source looks for the archive in this folder, so the path has to be set
        // before a test calls it.
        std::snprintf(gGame->programFolder, sizeof gGame->programFolder, "%s", folder.path().c_str());
        gGame->sharedRuntime = createZeroed<SharedRuntime>();
        library = new TextureLibrary;
    }
    void TearDown() override {
        // Deleting the library gives its textures' blocks back to the pools in gGame, so it goes
        // before the base class's teardown. A test may delete the library itself if it then sets
        // the pointer to null.
        delete library;
        Archive::freeSharedBuffers();
        destroyZeroed(gGame->sharedRuntime);
        BareGame::TearDown();
    }
    struct Item {
        uint16_t id;
        uint8_t fill;
        uint16_t size = 8;
    };
    // One square texture per id, every texel equal to its fill, and its
    // eight colours fill x 16 + 0..7.
    static std::vector<uint16_t> paletteOf(uint8_t fill) {
        // Fill 3 gives 48 to 55. As long as fills differ, their palettes share no colour, so a
        // palette copied from the wrong texture shows up.
        std::vector<uint16_t> p;
        for (uint16_t k = 0; k < 8; k++) p.push_back(static_cast<uint16_t>(fill * 16 + k));
        return p;
    }
    void writeLibrary(const std::vector<Item>& textures) {
        std::vector<LibraryEntry> entries;
        for (const Item& t : textures)
            entries.push_back(LibraryEntry{t.id, writeTexture(solidTexture(t.size, t.size, 0, paletteOf(t.fill), t.fill))});
        writeFileBytes(folder.file("textureslib.bar"), writeTextureLibrary(entries));
    }
    // Null means either that the id is unknown or that its slot is empty. Tests that care about
    // the difference call find() directly.
    Texture* at(uint16_t id) {
        Texture** slot = library->find(id);
        return slot ? *slot : nullptr;
    }
    // True if the id has a texture of its own, with its texels and colours intact. The pointers
    // are compared with the stored offsets too, since moving a texture has to change both
    // together. It suits textures made by writeLibrary's recipe with palette 0 selected; the
    // placeholder is ruled out first because it counts as loaded.
    bool holdsFill(uint16_t id, uint8_t fill) {
        Texture* t = at(id);
        if (!t || t == library->placeholderTexture() || !t->loaded) return false;
        const int32_t n = 1 << (t->log2Width + t->log2Height);
        if (t->texels != gGame->texelPool + t->texelOffset) return false;
        for (int32_t i = 0; i < n; i++)
            if (t->texels[i] != fill) return false;
        if (t->paletteBase != reinterpret_cast<uint16_t*>(gGame->palettePool + t->paletteOffset)) return false;
        const std::vector<uint16_t> colours = paletteOf(fill);
        for (int32_t k = 0; k < 8; k++)
            if (t->paletteBase[k] != colours[k]) return false;
        return t->currentPalette == t->paletteBase;
    }
    TempDir folder;
    TextureLibrary* library = nullptr;
};

TEST_F(TextureLibraryTest, OpenNeedsTheArchive) {
    // No file has been written yet. The failed open must leave the library fit to be opened again
    // below.
    EXPECT_EQ(library->open(), -1);
    EXPECT_EQ(library->loadMarked(), -1);
    writeLibrary({{10, 1}, {20, 2}});
    ASSERT_EQ(library->open(), 0);
    EXPECT_EQ(library->entryCount(), 2);
    EXPECT_NE(library->find(10), nullptr);
    EXPECT_EQ(library->find(11), nullptr);
    EXPECT_EQ(library->find(65535), nullptr);  // the last row only ends the last entry
    library->mark(11, 1);                      // unknown: ignored
    EXPECT_EQ(gGame->texelPoolTop, 64);        // the placeholder
}

// With failAfter n, n allocations succeed and the next one fails. Opening makes five, and the
// result tells which: the first failing gives -2, the fifth -6. Adding or reordering allocations
// in open() changes this table.
TEST_F(TextureLibraryTest, OpenReportsEachAllocation) {
    struct Case {
        int32_t failAfter;
        int32_t result;
    };
    MemorySource source(writeTextureLibrary({LibraryEntry{10, writeTexture(solidTexture(8, 8, 0, {0, 0}, 1))}}, false));
    const Case cases[] = {{0, -2}, {1, -3}, {2, -4}, {3, -5}, {4, -6}};
    for (const Case& c : cases) {
        TextureLibrary probe;
        setAllocationFailureAfter(c.failAfter);
        EXPECT_EQ(probe.open(source), c.result);
        // Switches the failures off before the probe is destroyed and the next case begins.
        setAllocationFailureAfter(-1);
    }
    TextureLibrary good;
    ASSERT_EQ(good.open(source), 0);
    good.mark(10, 1);
    ASSERT_EQ(good.loadMarked(source), 0);
    EXPECT_EQ((*good.find(10))->texels[0], 1);
}

TEST_F(TextureLibraryTest, NeedFlagsDecideWhatLoads) {
    writeLibrary({{10, 1}, {20, 2}, {30, 3}, {40, 4}});
    ASSERT_EQ(library->open(), 0);
    Texture* placeholder = library->placeholderTexture();
    // The mission list wins over need: 20 has both flags and still gets the placeholder, as do 30,
    // which is just on the list, and 40, which has no flags.
    library->mark(10, kTextureNeeded);
    library->mark(20, kTextureNeeded | kTextureOnMissionList);
    library->mark(30, kTextureOnMissionList);
    ASSERT_EQ(library->loadMarked(), 0);
    EXPECT_TRUE(holdsFill(10, 1));
    EXPECT_EQ(at(20), placeholder);
    EXPECT_EQ(at(30), placeholder);
    EXPECT_EQ(at(40), placeholder);
    // Put on the mission's list later, a loaded texture gives way to the
    // placeholder.
    library->mark(10, kTextureOnMissionList);
    ASSERT_EQ(library->loadMarked(), 0);
    EXPECT_EQ(at(10), placeholder);
    // Just the placeholder's 64 bytes are left, so the block of texture 10 was given back as well.
    EXPECT_EQ(gGame->texelPoolTop, 64);
}

TEST_F(TextureLibraryTest, BadStreamIsNotKeptHalfLoaded) {
    std::vector<LibraryEntry> entries = {{10, writeTexture(solidTexture(8, 8, 0, paletteOf(1), 1))},
                                         {20, writeTexture(solidTexture(8, 8, 0, paletteOf(1), 1))}};
    entries[1].bytes[0] = 12;  // width 12
    writeFileBytes(folder.file("textureslib.bar"), writeTextureLibrary(entries));
    ASSERT_EQ(library->open(), 0);
    library->mark(10, 1);
    library->mark(20, 1);
    // The bad entry makes the whole call fail, but the good one before it stays loaded. The failed
    // slot is empty, not set to the placeholder, and holds no pool space: 64 for the placeholder
    // and 64 for texture 10.
    EXPECT_EQ(library->loadMarked(), -22);
    EXPECT_TRUE(holdsFill(10, 1));
    EXPECT_EQ(at(20), nullptr);
    EXPECT_EQ(gGame->texelPoolTop, 128);
}

TEST_F(TextureLibraryTest, UnloadByGroups) {
    writeLibrary({{5, 1}, {1500, 2}, {40000, 3}, {65535, 4}});
    ASSERT_EQ(library->open(), 0);
    for (uint16_t id : {5, 1500, 40000, 65535}) library->mark(id, 1);
    ASSERT_EQ(library->loadMarked(), 0);
    // Placeholder 0, then 64-byte texel and 16-byte palette blocks in id order.
    EXPECT_EQ(at(65535)->texelOffset, 256);
    // Before this, the texel blocks start at 64, 128, 192 and 256 and the palettes at 32, 48, 64
    // and 80. Removing 40000 frees 192 and 64, which 65535 then moves into.
    library->unload(kTextureGroupHigh);
    EXPECT_EQ(at(40000), nullptr);
    EXPECT_EQ(library->needFlags(40000), 0);
    EXPECT_TRUE(holdsFill(1500, 2));
    // 65,535 is in no group: kept, and moved down into the freed blocks.
    EXPECT_TRUE(holdsFill(65535, 4));
    EXPECT_EQ(library->needFlags(65535), 1);
    EXPECT_EQ(at(65535)->texelOffset, 192);
    EXPECT_EQ(at(65535)->paletteOffset, 64);
    EXPECT_EQ(gGame->texelPoolTop, 256);
    EXPECT_EQ(gGame->palettePoolTop, 80);

    library->unload(kTextureGroupLow);
    EXPECT_EQ(at(5), nullptr);
    // Group 2 lay above it in the pools: kept intact and moved down.
    EXPECT_TRUE(holdsFill(1500, 2));
    EXPECT_EQ(at(1500)->texelOffset, 64);
    EXPECT_EQ(at(1500)->paletteOffset, 32);
    EXPECT_TRUE(holdsFill(65535, 4));
    EXPECT_EQ(at(65535)->texelOffset, 128);
    EXPECT_EQ(gGame->texelPoolTop, 192);
    // Unloading cleared the need flags of 5, so it now gets the placeholder, while 1500 is still
    // marked and stays in its place without being loaded again.
    ASSERT_EQ(library->loadMarked(), 0);
    EXPECT_TRUE(holdsFill(1500, 2));
    EXPECT_EQ(at(1500)->texelOffset, 64);
    EXPECT_EQ(at(5), library->placeholderTexture());

    // Unloading all groups also takes 65535, which belongs to none of them. What remains in the
    // pools is the placeholder, 64 and 32 bytes.
    library->unload(kTextureGroupAll);
    EXPECT_EQ(at(1500), nullptr);
    EXPECT_EQ(at(65535), nullptr);
    EXPECT_EQ(library->needFlags(1500), 0);
    EXPECT_EQ(gGame->texelPoolTop, 64);
    EXPECT_EQ(gGame->palettePoolTop, 32);
}

TEST_F(TextureLibraryTest, KeptTexturesSurviveALevelClearAndTheNextLoad) {
    // 40000 carries a pattern and two palettes, the second one selected.
    TextureImage kept = solidTexture(16, 16, 0, {}, 0);
    kept.entryByte = 8;
    kept.palettes = {paletteOf(3), paletteOf(9)};
    // Gives 0, 7, 6, 5, 4, 3, 2, 1 over and over, so a move that is off by one byte would show,
    // which a solid fill would hide.
    for (size_t i = 0; i < kept.texels.size(); i++) kept.texels[i] = static_cast<uint8_t>((i * 7) & 7);
    std::vector<LibraryEntry> entries = {{5, writeTexture(solidTexture(16, 16, 0, paletteOf(1), 1))},
                                         {7, writeTexture(solidTexture(32, 32, 0, paletteOf(5), 5))},
                                         {1500, writeTexture(solidTexture(16, 16, 0, paletteOf(2), 2))},
                                         {40000, writeTexture(kept)}};
    writeFileBytes(folder.file("textureslib.bar"), writeTextureLibrary(entries));
    ASSERT_EQ(library->open(), 0);
    for (uint16_t id : {5, 1500, 40000}) library->mark(id, 1);
    ASSERT_EQ(library->loadMarked(), 0);
    Texture* high = at(40000);
    // Selects the second palette by hand: each has 8 colours, so it starts 8 entries after the
    // first.
    high->currentRow = 1;
    high->currentPalette = high->paletteBase + 8;
    const std::vector<uint8_t> texels(high->texels, high->texels + 256);

    library->unload(kTextureGroupLow | kTextureGroupMiddle);
    EXPECT_EQ(library->needFlags(40000), 1);
    // The texture has to stay the same object when its blocks move, so pointers to it remain
    // valid. Its texels go from 576 to 64 and its palettes from 64 to 32.
    ASSERT_EQ(at(40000), high);
    EXPECT_EQ(high->texelOffset, 64);
    EXPECT_EQ(high->paletteOffset, 32);
    EXPECT_EQ(gGame->texelPoolTop, 64 + 256);
    EXPECT_EQ(gGame->palettePoolTop, 32 + 32);
    // The next level needs different low textures: they load above it.
    library->mark(7, 1);
    ASSERT_EQ(library->loadMarked(), 0);
    EXPECT_TRUE(holdsFill(7, 5));
    EXPECT_EQ(at(7)->texelOffset, 64 + 256);
    EXPECT_EQ(gGame->texelPoolTop, 64 + 256 + 1024);
    ASSERT_EQ(at(40000), high);
    EXPECT_EQ(high->texels, gGame->texelPool + 64);
    EXPECT_EQ(std::vector<uint8_t>(high->texels, high->texels + 256), texels);
    EXPECT_EQ(high->paletteBase, reinterpret_cast<uint16_t*>(gGame->palettePool + 32));
    EXPECT_EQ(high->currentRow, 1);
    // The selected palette has to move along with the base. Left alone, it would point at the old
    // place, which other textures may now take.
    EXPECT_EQ(high->currentPalette, high->paletteBase + 8);
    for (int k = 0; k < 8; k++) {
        EXPECT_EQ(high->paletteBase[k], 3 * 16 + k);
        EXPECT_EQ(high->currentPalette[k], 9 * 16 + k);
    }
}

TEST_F(TextureLibraryTest, CompactionKeepsBlocksOfNoPalette) {
    // Two textures without palettes share one palette offset.
    TextureImage bare = solidTexture(8, 8, 0, {}, 6);
    bare.palettes.clear();
    std::vector<LibraryEntry> entries = {{5, writeTexture(solidTexture(8, 8, 0, paletteOf(1), 1))},
                                         {40000, writeTexture(bare)},
                                         {40001, writeTexture(bare)},
                                         {40002, writeTexture(solidTexture(8, 8, 0, paletteOf(4), 4))}};
    MemorySource source(writeTextureLibrary(entries, false));
    ASSERT_EQ(library->open(source), 0);
    for (uint16_t id : {5, 40000, 40001, 40002}) library->mark(id, 1);
    ASSERT_EQ(library->loadMarked(source), 0);
    // Texture 5 ends at 48. Neither bare texture moves the palette top, so 40002's real palette
    // starts at 48 as well: three textures share an offset and one of them owns bytes there.
    EXPECT_EQ(at(40000)->paletteOffset, 48);
    EXPECT_EQ(at(40001)->paletteOffset, 48);
    library->unload(kTextureGroupLow);
    EXPECT_EQ(at(40000)->texelOffset, 64);
    EXPECT_EQ(at(40001)->texelOffset, 128);
    EXPECT_EQ(at(40000)->paletteOffset, 32);
    EXPECT_EQ(at(40001)->paletteOffset, 32);
    EXPECT_EQ(at(40001)->texels[0], 6);
    EXPECT_TRUE(holdsFill(40002, 4));
    // All three move down to 32, and the top rises once, by 16 to 48. An empty block must neither
    // push the next palette up nor stop it from being moved.
    EXPECT_EQ(at(40002)->paletteOffset, 32);
    EXPECT_EQ(gGame->texelPoolTop, 256);
    EXPECT_EQ(gGame->palettePoolTop, 48);
}

TEST_F(TextureLibraryTest, EntryShorterThanItsHeaderIsDamaged) {
    struct Case {
        uint32_t length;  // of entry 10, ending where entry 20 starts
        int32_t result;
    };
    const std::vector<uint8_t> texture = writeTexture(solidTexture(8, 8, 0, paletteOf(1), 1));
    const std::vector<uint8_t> bytes = writeTextureLibrary({LibraryEntry{10, texture}, LibraryEntry{20, texture}});
    // Reads four bytes, lowest first. The top byte is made unsigned before the shift, because
    // shifting a set bit 31 into an int would overflow.
    auto word = [&](size_t at) {
        return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                     static_cast<uint32_t>(bytes[at + 3]) << 24);
    };
    const uint32_t second = word(8);  // row 1's stored offset
    // A length of 0 would read as "length unknown" and unpack entry 20.
    const Case cases[] = {{0, -22}, {12, -22}, {second, 0}};
    for (const Case& c : cases) {
        std::vector<uint8_t> damaged = bytes;
        const uint32_t first = second - c.length;
        // Rows start after a 2-byte count and are 6 bytes long, so row 0's offset is at byte 2 and
        // row 1's at byte 8. An entry's length is the next row's offset less its own, so raising
        // the first offset shortens entry 10. The last case writes offset 0 and must load, which
        // shows that the length alone causes the failures.
        for (int i = 0; i < 4; i++) damaged[2 + i] = static_cast<uint8_t>(first >> (8 * i));
        writeFileBytes(folder.file("textureslib.bar"), damaged);
        TextureLibrary probe;
        // Opening accepts the damaged row; the error comes out when the entry is loaded.
        ASSERT_EQ(probe.open(), 0);
        probe.mark(10, 1);
        EXPECT_EQ(probe.loadMarked(), c.result) << c.length;
    }
}

}  // namespace

namespace {

TEST_F(TextureLibraryTest, BrokenDirectoryAndTeardown) {
    std::vector<uint8_t> bytes = writeTextureLibrary({LibraryEntry{10, writeTexture(solidTexture(8, 8, 0, {0, 0}, 1))},
                                                      LibraryEntry{20, writeTexture(solidTexture(8, 8, 0, {0, 0}, 2))}},
                                                     false);
    // Row 0 starts after row 1: its entry has no length.
    bytes[2] = 0xFF;
    bytes[3] = 0xFF;
    MemorySource source(bytes);
    ASSERT_EQ(library->open(source), 0);
    library->mark(10, 1);
    library->mark(20, 1);
    EXPECT_EQ(library->loadMarked(source), -22);
    // A count of 0 with no rows: a library without entries does not open, and loading from it
    // fails too.
    MemorySource empty(std::vector<uint8_t>{0, 0});
    TextureLibrary none;
    EXPECT_EQ(none.open(empty), -1);
    EXPECT_EQ(none.loadMarked(empty), -1);

    delete library;
    library = nullptr;
    // Even after a failed load, deleting the library returns all it took, placeholder included.
    // The other library is still alive here, so its failed open must hold no pool space either.
    EXPECT_EQ(gGame->texelPoolTop, 0);
    EXPECT_EQ(gGame->palettePoolTop, 0);
}

}  // namespace
