/*
 * Loads banks of paletted sprites from an archive and draws them. Game::loadSpriteBanks matches
 * the bank array to the need flags and passes wanted entries to SpriteBank::load, whose parser
 * reads modules, frames, animations, palettes and pixels in that fixed order, because the pixel
 * step needs the module sizes and the current palette. Drawing runs from animation to frame to
 * part to module, where the module's SpriteBlit gets the current palette and the shared runtime
 * gets the target surface just before the blit routine is called.
 */
#include "core/drawing/SpriteBank.h"

#include "core/files/Archive.h"
#include "core/files/BoundedReader.h"
#include "core/Game.h"
#include "core/text/LanguagePack.h"
#include "core/Memory.h"
#include "core/SharedRuntime.h"
#include "core/Shell.h"
#include "core/drawing/Surface.h"

#include <algorithm>
#include <cstring>

namespace {

// Nested frames deeper than this are taken as a loop in the data.
constexpr int32_t kMaxFrameDepth = 8;
// Parts one top-level draw may visit: the depth limit alone still lets a
// frame of 255 parts that nest it make 255^8 calls.
constexpr int32_t kFrameDrawBudget = 4096;

// Zeroed memory matters for the pointer tables: when a read stops halfway, the entries not yet
// filled are null as freeTables walks them.
template <class T>
T* allocTable(int32_t count) {
    return static_cast<T*>(allocZeroed(sizeof(T) * static_cast<size_t>(count)));
}

// Red lands in the low five bits and blue in bits 10 to 14, with bit 15 clear: 0xFFFF0000 gives
// 0x001F. Zero alpha gives 0 whatever the colour, and any other alpha is dropped.
uint16_t paletteColour(uint32_t argb) {
    if ((argb >> 24) == 0) return 0;
    uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    return static_cast<uint16_t>((r >> 3) | (g >> 3) << 5 | (b >> 3) << 10);
}

// A 0xARGB word with every nibble doubled into a byte.
uint32_t expandArgb4444(uint16_t v) {
    // Multiplying by 0x11 repeats the nibble, so 0xF80A becomes 0xFF8800AA.
    uint32_t out = 0;
    for (int shift = 12; shift >= 0; shift -= 4) out = out << 8 | ((v >> shift) & 15u) * 0x11u;
    return out;
}

}  // namespace

// The clip takes the logical size as it stands now and does not follow later changes by itself.
// Without a game the target is null, and fillGlyphCell and drawFrameBorder then draw nothing.
SpriteBank::SpriteBank() {
    clipRight = gLogicalWidth;
    clipBottom = gLogicalHeight;
    target = gGame ? &gGame->frameSurface : nullptr;
}

SpriteBank::~SpriteBank() { freeTables(); }

// The blocks inside modulePixels and palettes go first, while the tables and their counts still
// say where they are. Clearing the pointers and counts afterwards lets this run again, as it does
// when a loaded bank is read anew and later destroyed.
void SpriteBank::freeTables() {
    if (modulePixels) {
        for (int32_t i = 0; i < moduleCount; i++) freeBlock(modulePixels[i]);
    }
    if (palettes) {
        for (int32_t i = 0; i < paletteCount; i++) freeBlock(palettes[i]);
    }
    for (void* block : {static_cast<void*>(moduleSizes), static_cast<void*>(framePartCounts),
                        static_cast<void*>(frameFirsts), static_cast<void*>(frameBoxes),
                        static_cast<void*>(frameModules), static_cast<void*>(animationLengths),
                        static_cast<void*>(animationFirsts), static_cast<void*>(animationFrames),
                        static_cast<void*>(palettes), static_cast<void*>(modulePixels),
                        static_cast<void*>(moduleByteSizes), static_cast<void*>(blits)})
        freeBlock(block);
    moduleSizes = nullptr;
    framePartCounts = nullptr;
    frameFirsts = nullptr;
    frameBoxes = nullptr;
    frameModules = nullptr;
    animationLengths = nullptr;
    animationFirsts = nullptr;
    animationFrames = nullptr;
    palettes = nullptr;
    // This points at one of the palettes freed above, so it is cleared and not freed itself.
    currentPalette = nullptr;
    modulePixels = nullptr;
    moduleByteSizes = nullptr;
    blits = nullptr;
    moduleCount = frameCount = frameModuleCount = animationCount = animationFrameCount = paletteCount = 0;
    paletteSize = 0;
    loaded = 0;
}

// Old tables go first, so a bank can be loaded again. A failing reader stops those after it and
// leaves loaded at 0, which keeps the draw methods out of the half-filled tables; they stay
// allocated until the next load or the destructor. used reports the position reached on failure
// too.
int32_t SpriteBank::loadFromMemory(const uint8_t* data, size_t size, size_t* used) {
    BoundedReader r(data, size);
    freeTables();
    // Two words that the game does not use.
    r.u16();
    r.u32();
    int32_t result = readModules(r);
    if (result >= 0) result = readFrames(r);
    if (result >= 0) result = readAnimations(r);
    if (result >= 0) result = readPalettes(r);
    if (result >= 0) result = readModulePixels(r);
    // A module count of 0 or less passes every reader, but a bank without modules is refused here.
    if (result >= 0 && !moduleSizes) result = SpriteBankError::ModulePixels;
    if (result >= 0) loaded = 1;
    if (used) *used = r.pos;
    return result < 0 ? result : 0;
}

// Two bytes a module, width then height, so module 3 has its sizes at bytes 6 and 7.
int32_t SpriteBank::readModules(BoundedReader& r) {
    int32_t count = r.i16();
    if (r.failed) return SpriteBankError::ModuleSizes;
    if (count <= 0) return 0;
    if (!(moduleSizes = allocTable<uint8_t>(2 * count))) return SpriteBankError::ModuleSizes;
    moduleCount = count;
    if (!r.read(moduleSizes, 2 * static_cast<size_t>(count))) return SpriteBankError::ModuleSizes;
    return 0;
}

// Two tables follow each other: the parts of all frames in one run, then for each frame its part
// count, its first part in that run and a four-byte box.
int32_t SpriteBank::readFrames(BoundedReader& r) {
    using namespace SpriteBankError;
    int32_t count = r.i16();
    if (r.failed) return FrameModules;
    if (count > 0) {
        if (!(frameModules = allocTable<SpriteFrameModule>(count))) return FrameModules;
        frameModuleCount = count;
        for (int32_t i = 0; i < count; i++) {
            SpriteFrameModule& fm = frameModules[i];
            uint8_t low = r.u8();
            fm.x = r.i16();
            fm.y = r.i16();
            fm.flags = r.u8();
            // The index has ten bits: the low byte opens the record and the top two bits of flags,
            // its last byte, complete it. A low byte of 5 with flags 0x80 gives 517.
            fm.index = static_cast<uint16_t>(low | (fm.flags >> 6) << 8);
        }
        if (r.failed) return FrameModules;
    }

    count = r.i16();
    if (r.failed) return FramePartCounts;
    if (count <= 0) return 0;
    if (!(framePartCounts = allocTable<uint8_t>(count))) return FramePartCounts;
    if (!(frameFirsts = allocTable<uint16_t>(count))) return FrameFirsts;
    if (!(frameBoxes = allocTable<uint8_t>(4 * count))) return FrameBoxes;
    // Raised only once all three tables exist, so a frame number below it has an entry in each.
    frameCount = count;
    for (int32_t i = 0; i < count; i++) {
        framePartCounts[i] = r.u8();
        // This byte is not kept, but it must be read to reach the first-part word.
        r.u8();
        frameFirsts[i] = r.u16();
    }
    if (r.failed) return FramePartCounts;
    if (!r.read(frameBoxes, 4 * static_cast<size_t>(count))) return FrameBoxes;
    return 0;
}

// As with frames, a shared run of five-byte animation frames comes first, then each animation's
// length and its first entry in that run.
int32_t SpriteBank::readAnimations(BoundedReader& r) {
    using namespace SpriteBankError;
    int32_t count = r.i16();
    if (r.failed) return AnimationFrames;
    if (count > 0) {
        if (!(animationFrames = allocTable<SpriteAnimationFrame>(count))) return AnimationFrames;
        animationFrameCount = count;
        for (int32_t i = 0; i < count; i++) r.read(animationFrames[i].bytes, 5);
        if (r.failed) return AnimationFrames;
    }

    count = r.i16();
    if (r.failed) return AnimationLengths;
    if (count <= 0) return 0;
    if (!(animationLengths = allocTable<uint8_t>(count))) return AnimationLengths;
    if (!(animationFirsts = allocTable<uint16_t>(count))) return AnimationFirsts;
    animationCount = count;
    for (int32_t i = 0; i < count; i++) {
        animationLengths[i] = static_cast<uint8_t>(r.i16());
        animationFirsts[i] = r.u16();
    }
    return r.failed ? AnimationLengths : 0;
}

int32_t SpriteBank::readPalettes(BoundedReader& r) {
    using namespace SpriteBankError;
    uint16_t format = r.u16();
    int32_t count = r.u8();
    int32_t colours = r.u8();
    // A byte cannot hold 256, so 0 stands for it.
    if (colours == 0) colours = 256;
    if (r.failed) return PaletteTable;
    paletteSize = colours;
    if (count <= 0) return 0;
    // Every palette holds 256 colours, so that any texel indexes inside it;
    // the colours the file does not give stay 0.
    if (!(palettes = allocTable<uint16_t*>(count))) return PaletteTable;
    // Set before the palettes are filled, so that after a failure freeTables reaches those already
    // allocated.
    paletteCount = count;
    for (int32_t p = 0; p < count; p++) {
        if (!(palettes[p] = allocTable<uint16_t>(kPaletteEntries))) return Palette;
        for (int32_t c = 0; c < colours; c++) {
            uint32_t argb = 0;
            if (format == 0x4444)
                argb = expandArgb4444(r.u16());
            else if (format == 0x8888)
                argb = r.u32();
            palettes[p][c] = paletteColour(argb);
        }
        if (r.failed) return Palette;
    }
    // The pixel reader copies this pointer into the blits; with no palettes it stays null.
    currentPalette = palettes[0];
    return 0;
}

// Reads a size word and a block of one-byte texels for each module. Modules outside the load range
// or the mask keep a null pixel pointer, though their bytes are still passed over.
int32_t SpriteBank::readModulePixels(BoundedReader& r) {
    using namespace SpriteBankError;
    r.u16();
    if (r.failed) return ModulePixels;
    if (moduleCount <= 0) return 0;
    if (!(modulePixels = allocTable<uint8_t*>(moduleCount))) return PixelTable;
    if (!(moduleByteSizes = allocTable<uint16_t>(moduleCount))) return ByteSizeTable;
    if (!blits) {
        if (!(blits = allocTable<SpriteBlit>(moduleCount))) return Blits;
        // Zeroed memory is not yet a SpriteBlit; its constructor must run in place before the
        // fields are used.
        for (int32_t i = 0; i < moduleCount; i++) new (&blits[i]) SpriteBlit;
    }
    for (int32_t i = 0; i < moduleCount; i++) {
        uint16_t bytes = r.u16();
        if (r.failed) return ModulePixels;
        moduleByteSizes[i] = bytes;
        if (bytes == 0) continue;
        // A loadFirst of -1 means no range limit; otherwise both ends are included.
        bool inRange = loadFirst == -1 || (loadFirst <= i && i <= loadLast);
        // One bit a module, lowest bit first: module 35 is bit 3 of byte 4. With a mask set,
        // modules at or past moduleMaskBits are left out.
        bool inMask = !moduleMask || (i < moduleMaskBits && (moduleMask[i >> 3] >> (i & 7) & 1));
        if (!(inRange && inMask)) {
            freeBlock(modulePixels[i]);
            modulePixels[i] = nullptr;
            // Without the skip, the next size word would be taken from this module's texels.
            if (!r.skip(bytes)) return ModulePixels;
            continue;
        }
        const uint8_t* src = r.take(bytes);
        if (!src) return ModulePixels;
        int32_t w = moduleSizes[2 * i], h = moduleSizes[2 * i + 1];
        // The blits read width x height bytes: a shorter block is damaged.
        if (bytes < w * h) return ModulePixels;
        freeBlock(modulePixels[i]);
        if (!(modulePixels[i] = allocTable<uint8_t>(bytes))) return ModulePixels;
        // The bank keeps its own copy, so it does not depend on the source buffer after loading.
        std::memcpy(modulePixels[i], src, bytes);
        if (w && h) {
            SpriteBlit& b = blits[i];
            b.pixels = modulePixels[i];
            b.palette = currentPalette;
            b.width = static_cast<uint8_t>(w);
            b.height = static_cast<uint8_t>(h);
            // Looks for texel 0 in the width x height bytes alone; a zero in surplus bytes after
            // them does not count.
            b.hasTransparent = std::memchr(src, 0, static_cast<size_t>(w * h)) ? 1 : 0;
        }
    }
    return 0;
}

// A frame's parts lie in a row from its first one: with a first of 10, part 2 is entry 12. The end
// of the shared table is checked but not the frame's own part count, which callers keep to.
const SpriteFrameModule* SpriteBank::frameModule(int32_t f, int32_t i) const {
    if (f < 0 || f >= frameCount || i < 0) return nullptr;
    int32_t k = frameFirsts[f] + i;
    return k < frameModuleCount ? &frameModules[k] : nullptr;
}

// maxW and maxH cut the module at its right and bottom. Modules wholly off the logical screen are
// dropped here; the bank's clip rectangle plays no part, unlike in drawModuleClipped.
void SpriteBank::drawModule(int32_t m, int32_t x, int32_t y, int32_t maxW, int32_t maxH, uint32_t flags) {
    if (!loaded) return;
    if (loadFirst != -1 && (m < loadFirst || m > loadLast)) return;
    if (m < 0 || m >= moduleCount) return;
    int32_t w = std::min(maxW, moduleWidth(m)), h = std::min(maxH, moduleHeight(m));
    if (w <= 0 || h <= 0) return;
    // Summed in 64 bits, since x or y near the int32_t limit would overflow.
    if (static_cast<int64_t>(x) + w < 0 || static_cast<int64_t>(y) + h < 0) return;
    if (x >= gLogicalWidth || y >= gLogicalHeight) return;
    SharedRuntime* rt = gGame ? gGame->sharedRuntime : nullptr;
    if (!rt) return;
    SpriteBlit& blit = blits[m];
    // The module's one SpriteBlit serves all its draws, so it may still hold the palette of an
    // earlier one.
    blit.palette = currentPalette;
    rt->blitTarget = target;
    blit.select(flags);
    blit.routine(&blit, 0, 0, w, h, x, y, flags & 0xff);
}

// Intersects the module with the clip rectangle and passes the cut as an offset into the source.
// With clipLeft 0, x = -3 and a width of 10, it draws 7 columns from source column 3 at x = 0.
void SpriteBank::drawModuleClipped(int32_t m, int32_t x, int32_t y, uint32_t flags) {
    if (!loaded || m < 0 || m >= moduleCount) return;
    int64_t x0 = std::max<int64_t>(x, clipLeft), y0 = std::max<int64_t>(y, clipTop);
    int64_t x1 = std::min<int64_t>(static_cast<int64_t>(x) + moduleWidth(m), clipRight);
    int64_t y1 = std::min<int64_t>(static_cast<int64_t>(y) + moduleHeight(m), clipBottom);
    if (x0 >= x1 || y0 >= y1) return;
    SharedRuntime* rt = gGame ? gGame->sharedRuntime : nullptr;
    if (!rt) return;
    SpriteBlit& blit = blits[m];
    blit.palette = currentPalette;
    rt->blitTarget = target;
    blit.select(flags);
    blit.routine(&blit, static_cast<int32_t>(x0 - x), static_cast<int32_t>(y0 - y), static_cast<int32_t>(x1 - x0),
                 static_cast<int32_t>(y1 - y0), static_cast<int32_t>(x0), static_cast<int32_t>(y0), flags & 0xff);
}

void SpriteBank::drawFrameModule(int32_t f, int32_t i, int32_t x, int32_t y, uint32_t flags) {
    if (!loaded) return;
    int32_t budget = kFrameDrawBudget;
    drawFrameModuleAt(f, i, x, y, flags, 0, budget);
}

// The budget is passed by reference, so all branches of the recursion spend from the same count;
// depth limits only how far one branch nests.
void SpriteBank::drawFrameModuleAt(int32_t f, int32_t i, int32_t x, int32_t y, uint32_t flags, int32_t depth,
                                   int32_t& budget) {
    if (budget <= 0) return;
    budget--;
    const SpriteFrameModule* fm = frameModule(f, i);
    if (!fm) return;
    int32_t idx = fm->index;
    // Mirroring negates the offset, and further down a module's size comes off as well. With x =
    // 100, an offset of 10 and a width of 16, the plain module covers columns 110 to 125 and the
    // mirrored one 74 to 89.
    int32_t px = (flags & DrawFlag::MirrorX) ? x - fm->x : x + fm->x;
    int32_t py = (flags & DrawFlag::MirrorY) ? y - fm->y : y + fm->y;
    // A bit set both in the call and in the part's low four bits cancels out: 1 ^ 1 gives 0.
    uint32_t partFlags = flags ^ (fm->flags & 15u);
    // Bit 0x10 makes the index name another frame, whose parts are drawn from this part's position
    // with the combined flags.
    if (fm->flags & 0x10) {
        if (depth >= kMaxFrameDepth || idx >= frameCount) return;
        for (int32_t j = 0; j < framePartCounts[idx] && budget > 0; j++)
            drawFrameModuleAt(idx, j, px, py, partFlags, depth + 1, budget);
        return;
    }
    // A mirrored module hangs from its far edge.
    if (flags & DrawFlag::MirrorX) px -= moduleWidth(idx);
    if (flags & DrawFlag::MirrorY) py -= moduleHeight(idx);
    if (flags & DrawFlag::Clipped)
        drawModuleClipped(idx, px, py, partFlags);
    else
        drawModule(idx, px, py, kNoSizeLimit, kNoSizeLimit, partFlags);
}

// All parts of the frame share one budget, whereas each call of drawFrameModule starts a new one.
void SpriteBank::drawFrame(int32_t f, int32_t x, int32_t y, uint32_t flags) {
    if (!loaded || f < 0 || f >= frameCount) return;
    int32_t budget = kFrameDrawBudget;
    for (int32_t i = 0; i < framePartCounts[f] && budget > 0; i++) drawFrameModuleAt(f, i, x, y, flags, 0, budget);
}

// k counts from the animation's first entry. It is checked against the end of the shared table,
// not against animationLengths, so keeping k inside the animation is up to the caller.
void SpriteBank::drawAnimationFrame(int32_t a, int32_t k, int32_t x, int32_t y) {
    if (!loaded || a < 0 || a >= animationCount || k < 0) return;
    int32_t index = animationFirsts[a] + k;
    if (index >= animationFrameCount) return;
    const SpriteAnimationFrame& af = animationFrames[index];
    drawFrame(af.frame(), x, y, af.flags());
}

void SpriteBank::fillGlyphCell(int32_t m, int32_t x, int32_t y) {
    if (!loaded || !target || !blits || m < 0 || m >= moduleCount) return;
    blits[m].palette = currentPalette;
    target->fillCellFromStrip(x, y, &blits[m]);
}

// Writes the mix over palette 3, hence the need for four palettes. w is a fraction of 4096: 0
// gives a and 4096 gives b. For channels 10 and 30 with w = 1024, (1024 * 30 + 3072 * 10) >> 12
// gives 15. Bit 15 survives only when both colours have it. Either source may be palette 3 itself,
// since an entry is read before it is overwritten.
void SpriteBank::blendPalettes(int32_t a, int32_t b, int32_t w) {
    if (!palettes || paletteCount < 4 || a < 0 || b < 0 || a >= paletteCount || b >= paletteCount) return;
    w = std::clamp(w, 0, 4096);
    const uint16_t* A = palettes[a];
    const uint16_t* B = palettes[b];
    uint16_t* out = palettes[3];
    for (int32_t i = 0; i < paletteSize; i++) {
        uint32_t ca = A[i], cb = B[i], mixed = ca & cb & 0x8000;
        for (int shift = 0; shift <= 10; shift += 5) {
            uint32_t fa = ca >> shift & 31, fb = cb >> shift & 31;
            mixed |= ((static_cast<uint32_t>(w) * fb + (4096 - static_cast<uint32_t>(w)) * fa) >> 12 & 31) << shift;
        }
        out[i] = static_cast<uint16_t>(mixed);
    }
}

SpriteBank* loadedSpriteBank(Game* game, int32_t index) {
    if (!game || !game->spriteBanks || index < 0 || index >= kSpriteBankCount) return nullptr;
    SpriteBank* bank = game->spriteBanks[index];
    return bank && bank->loaded ? bank : nullptr;
}

// The corner pieces are centred on the rectangle's corners, and the strips fill the gaps between
// them.
void drawFrameBorder(int32_t x, int32_t y, int32_t w, int32_t h, SpriteBank* bank) {
    if (!bank || !bank->loaded || !bank->target) return;
    const int32_t e = bank->moduleWidth(35), g = bank->moduleHeight(35);
    const int32_t left = x - e / 2, top = y - g / 2;
    // Module 35 is the bottom-right corner; the others are its mirrors.
    bank->drawModule(35, left, top, kNoSizeLimit, kNoSizeLimit, 3);
    bank->drawModule(35, left + w, top, kNoSizeLimit, kNoSizeLimit, 2);
    bank->drawModule(35, left, top + h, kNoSizeLimit, kNoSizeLimit, 1);
    bank->drawModule(35, left + w, top + h, kNoSizeLimit, kNoSizeLimit, 0);

    if (bank->moduleCount <= 35 || !bank->blits) return;
    // The strips use the blits directly and not through drawModule, so their palette must be set
    // here.
    for (int32_t m = 31; m <= 34; m++) bank->blits[m].palette = bank->currentPalette;
    Surface& s = *bank->target;
    // The bottom and right pieces are placed by the sizes of the top and left ones.
    const int32_t l = bank->moduleHeight(31), m = bank->moduleWidth(33);
    // With x = 20, w = 100 and e = 8, the left corner covers columns 16 to 23, this strip 24 to
    // 115, and the right corner starts at 116.
    s.fillRowsFromStrip(x + e / 2, top, w - e, l, &bank->blits[31]);
    // g - g / 2 is the larger half of an odd height, so the strip ends on the same row as the
    // bottom corners: for g = 7 they reach 4 rows past y + h.
    s.fillRowsFromStrip(x + e / 2, y + (g - g / 2) + h - l, w - e, l, &bank->blits[32]);
    s.fillColumnsFromStrip(left, y + (g - g / 2), m, h - g, &bank->blits[33]);
    s.fillColumnsFromStrip(x + e / 2 + w - m, y + (g - g / 2), m, h - g, &bank->blits[34]);
}

int32_t SpriteBank::load(Archive* archive) {
    // The entry is parsed in place in the unpack buffer, never past what was unpacked.
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (archive) archive->unreadBytes(&data, &size);
    size_t used = 0;
    int32_t result = loadFromMemory(data, size, &used);
    // Moves the archive on by what the parser consumed, also when it failed.
    if (archive) archive->skip(static_cast<int32_t>(used));
    return result;
}

// Returns 0 when all wanted banks are present, -1 when the archive or its directory does not
// serve, -2 or -3 when memory runs out, and -100 when a bank fails to load. Banks loaded before a
// failure stay, so a later call has only the rest to do.
int32_t Game::loadSpriteBanks() {
    auto wanted = [this](int32_t i) { return needFlagsA[i] != 0 || needFlagsB[i] != 0; };
    // Unwanted banks are freed before new ones are allocated, and the archive is not opened when
    // nothing is missing.
    if (spriteBanks) {
        bool missing = false;
        for (int32_t i = 0; i < kSpriteBankCount; i++) {
            if (spriteBanks[i] && !wanted(i)) {
                destroyZeroed(spriteBanks[i]);
                spriteBanks[i] = nullptr;
            }
            if (wanted(i) && !spriteBanks[i]) missing = true;
        }
        if (!missing) return 0;
    }

    Archive* archive = Archive::open(kSpriteBankFile, -1, 0);
    if (!archive) return -1;
    // Entry i belongs to slot i, so the directory must have exactly one entry per bank.
    if (readArchiveDirectory(&directory, archive) != 0 || directory.entryCount != kSpriteBankCount) {
        Archive::close(&archive);
        return -1;
    }
    if (!spriteBanks) {
        spriteBanks = static_cast<SpriteBank**>(allocZeroed(sizeof(SpriteBank*) * kSpriteBankCount));
        if (!spriteBanks) {
            Archive::close(&archive);
            return -2;
        }
    }
    for (int32_t i = 0; i < kSpriteBankCount; i++) {
        const uint32_t length = directory.entryLength(i);
        if (!wanted(i) || spriteBanks[i]) {
            if (!wanted(i)) {
                destroyZeroed(spriteBanks[i]);
                spriteBanks[i] = nullptr;
            }
            // Entries are passed in file order, so one that is not read must be skipped whole for
            // the next to open at its start.
            archive->skip(static_cast<int32_t>(length));
            continue;
        }
        SpriteBank* bank = createZeroed<SpriteBank>();
        if (!bank) {
            Archive::close(&archive);
            return -3;
        }
        spriteBanks[i] = bank;
        // The mask must be in place before load, because the pixel reader tests it. Without a
        // shared runtime the bank keeps all its modules.
        if (i == 20 && sharedRuntime) {
            // The large font keeps only the glyphs its texts use.
            bank->moduleMask = reinterpret_cast<const uint8_t*>(sharedRuntime->glyphMask);
            bank->moduleMaskBits = kGlyphMaskBits;
        }
        // A known length leaves the file at the next entry whatever the entry held.
        archive->openEntry(length, 0, nullptr, 1);
        int32_t result = bank->load(archive);
        archive->setRaw();
        if (result < 0) {
            // A bank that failed is never drawn from; the next call tries it again.
            destroyZeroed(bank);
            spriteBanks[i] = nullptr;
            Archive::close(&archive);
            return -100;
        }
    }
    Archive::close(&archive);
    return 0;
}
