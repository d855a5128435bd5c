// A bank of 2D sprites: 8-bit palettised modules, frames made of positioned
// modules or nested frames, animations made of frames, and up to 255
// palettes. A bank also serves as a bitmap font.
#pragma once

#include "core/drawing/SpriteBlit.h"

#include <array>
#include <cstddef>
#include <cstdint>

struct Archive;
struct BoundedReader;
struct Game;
struct Surface;

// One part of a frame: a module, or (bit 4 of flags) a nested frame.
struct SpriteFrameModule {
    uint16_t index = 0;  // 10 bits
    int16_t x = 0;
    int16_t y = 0;
    uint8_t flags = 0;  // bits 0-3 draw flags, bit 4 nested frame
};

// The archive the game's sprite banks are read from.
constexpr const char kSpriteBankFile[] = "sprites.bar";

// One step of an animation, kept as stored.
struct SpriteAnimationFrame {
    uint8_t bytes[5]{};
    int32_t frame() const { return bytes[0] | (bytes[4] >> 6) << 8; }
    uint32_t flags() const { return bytes[4] & 15u; }
};

// Result codes of SpriteBank::load.
namespace SpriteBankError {
constexpr int32_t ModuleSizes = -1;
constexpr int32_t FrameModules = -2;
constexpr int32_t FramePartCounts = -3;
constexpr int32_t FrameFirsts = -4;
constexpr int32_t FrameBoxes = -5;
constexpr int32_t AnimationFrames = -6;
constexpr int32_t AnimationLengths = -7;
constexpr int32_t AnimationFirsts = -8;
constexpr int32_t PaletteTable = -9;
constexpr int32_t Palette = -10;
constexpr int32_t PixelTable = -11;
constexpr int32_t ByteSizeTable = -12;
constexpr int32_t ModulePixels = -13;
constexpr int32_t Blits = -14;
}  // namespace SpriteBankError

constexpr int32_t kPaletteEntries = 256;
constexpr int32_t kNoSizeLimit = 0x7fff;

struct SpriteBank {
    int32_t clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;

    int32_t moduleCount = 0;
    uint8_t* moduleSizes = nullptr;  // width, height per module

    int32_t frameCount = 0;
    uint8_t* framePartCounts = nullptr;
    uint16_t* frameFirsts = nullptr;
    uint8_t* frameBoxes = nullptr;  // 4 bytes per frame

    int32_t frameModuleCount = 0;
    SpriteFrameModule* frameModules = nullptr;

    int32_t animationCount = 0;
    uint8_t* animationLengths = nullptr;
    uint16_t* animationFirsts = nullptr;

    int32_t animationFrameCount = 0;
    SpriteAnimationFrame* animationFrames = nullptr;

    int32_t paletteCount = 0;
    int32_t paletteSize = 0;  // colours per palette in the file, 1..256
    uint16_t** palettes = nullptr;  // each of kPaletteEntries colours
    uint16_t* currentPalette = nullptr;

    uint8_t** modulePixels = nullptr;
    uint16_t* moduleByteSizes = nullptr;
    SpriteBlit* blits = nullptr;

    int32_t lineSpacing = 0;
    int32_t charSpacing = 0;

    int32_t loadFirst = -1, loadLast = -1;  // modules kept by the loader, -1 all
    const uint8_t* moduleMask = nullptr;  // bit i of byte i / 8: keep module i
    int32_t moduleMaskBits = 0;  // modules the mask covers

    uint8_t loaded = 0;
    Surface* target = nullptr;

    SpriteBank();
    ~SpriteBank();
    SpriteBank(const SpriteBank&) = delete;
    SpriteBank& operator=(const SpriteBank&) = delete;

    // Reads one unpacked bank entry at the archive's position: 0 or a
    // SpriteBankError code.
    int32_t load(Archive* archive);
    // The same over the bytes of an unpacked entry; `used` receives the bytes read.
    int32_t loadFromMemory(const uint8_t* data, size_t size, size_t* used = nullptr);

    int32_t moduleWidth(int32_t m) const { return m >= 0 && m < moduleCount ? moduleSizes[2 * m] : 0; }
    int32_t moduleHeight(int32_t m) const { return m >= 0 && m < moduleCount ? moduleSizes[2 * m + 1] : 0; }
    // Left, top, width and height of frame f's box; 0 for a frame the bank lacks.
    int32_t frameLeft(int32_t f) const { return frameBoxes && f >= 0 && f < frameCount ? frameBoxes[4 * f] : 0; }
    int32_t frameTop(int32_t f) const { return frameBoxes && f >= 0 && f < frameCount ? frameBoxes[4 * f + 1] : 0; }
    int32_t frameWidth(int32_t f) const { return frameBoxes && f >= 0 && f < frameCount ? frameBoxes[4 * f + 2] : 0; }
    int32_t frameHeight(int32_t f) const { return frameBoxes && f >= 0 && f < frameCount ? frameBoxes[4 * f + 3] : 0; }
    // Frame modules of frame f; 0 for a frame the bank lacks.
    int32_t framePartCount(int32_t f) const {
        return framePartCounts && f >= 0 && f < frameCount ? framePartCounts[f] : 0;
    }
    // Frame module i of frame f, or null.
    const SpriteFrameModule* frameModule(int32_t f, int32_t i) const;

    void drawModule(int32_t module, int32_t x, int32_t y, int32_t maxWidth, int32_t maxHeight, uint32_t flags);
    void drawModuleClipped(int32_t module, int32_t x, int32_t y, uint32_t flags);
    void drawFrameModule(int32_t frame, int32_t i, int32_t x, int32_t y, uint32_t flags);
    void drawFrame(int32_t frame, int32_t x, int32_t y, uint32_t flags);
    void drawAnimationFrame(int32_t animation, int32_t k, int32_t x, int32_t y);
    // The 19 x 9 cell at (x, y) in the colours of module m's first column,
    // row by row (Surface::fillCellFromStrip).
    void fillGlyphCell(int32_t m, int32_t x, int32_t y);
    // Palette 3 = a mix of palettes a and b by w (0..4096).
    void blendPalettes(int32_t a, int32_t b, int32_t w);

    // Points the next draws at the first palette (when there is one).
    void useFirstPalette() {
        if (paletteCount > 0 && palettes) currentPalette = palettes[0];
    }
    // Points the next draws at palette p, when the bank has it.
    void usePalette(int32_t p) {
        if (palettes && p >= 0 && p < paletteCount) currentPalette = palettes[p];
    }

    // Bitmap fonts: glyph g is frame module g of frame 0.
    int32_t glyphAdvance(int32_t glyph) const;
    int32_t spaceAdvance() const;
    void measureTextId(int32_t textId, int32_t* width, int32_t* height);
    void measureText(const char* text, int32_t* width, int32_t* height, int32_t first, int32_t last);
    void markUsedGlyphs(uint8_t* mask, int32_t maskBits, const char* text);
    void drawTextRange(const char* text, int32_t x, int32_t y, uint32_t flags, int32_t first, int32_t last,
                       uint32_t glyphFlags);
    void drawText(const char* text, int32_t x, int32_t y, uint32_t flags, uint32_t glyphFlags);
    void drawMultilineText(const char* text, int32_t x, int32_t y, uint32_t flags);
    // Fills a line table of `capacity` i16 entries: entry 0 the line count,
    // then an end position and a width per line. Returns the line count.
    int32_t wrapText(const char* text, int16_t* table, int32_t capacity, int32_t maxWidth);
    void drawWrappedText(const char* text, const int16_t* table, int32_t x, int32_t y, uint32_t flags);
    void selectEscapePalette(uint8_t v);
    void drawLineRange(const char* text, int32_t x, int32_t y, int32_t start, int32_t end);
    void wrapAndDrawText(const char* text, int32_t x, int32_t y, int32_t maxWidth, uint32_t flags);

private:
    int32_t readModules(BoundedReader& reader);
    int32_t readFrames(BoundedReader& reader);
    int32_t readAnimations(BoundedReader& reader);
    int32_t readPalettes(BoundedReader& reader);
    int32_t readModulePixels(BoundedReader& reader);
    // budget: parts this top-level draw may still visit.
    void drawFrameModuleAt(int32_t frame, int32_t i, int32_t x, int32_t y, uint32_t flags, int32_t depth,
                           int32_t& budget);
    void freeTables();
};

// Text alignment flags of the text routines.
namespace TextAlign {
constexpr uint32_t Centre = 0x01;
constexpr uint32_t Right = 0x02;
constexpr uint32_t Middle = 0x10;
constexpr uint32_t Bottom = 0x20;
}  // namespace TextAlign

// Character byte to glyph number in the fonts' code page.
extern const std::array<int16_t, 256> CharacterGlyphTable;

// Bank i when the game has it loaded, else null.
SpriteBank* loadedSpriteBank(Game* game, int32_t index);

// A frame of w x h around (x, y) from the bank's corner and edge pieces.
void drawFrameBorder(int32_t x, int32_t y, int32_t w, int32_t h, SpriteBank* bank);
