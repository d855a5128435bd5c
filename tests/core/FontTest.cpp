#include "DrawFixture.h"

#include "core/text/LanguagePack.h"
#include "tools/formats/LanguagePackWriter.h"

#include <cstring>
#include <string>

namespace {

// Fonts whose glyph g is module g, drawn in pixel value g + 1.
class FontTest : public DrawFixture {
protected:
    SpriteBank* font(int glyphs, std::vector<uint8_t> widths, uint8_t height, int32_t charSpacing, int32_t lineSpacing) {
        SpriteBank* f = load(fontSpec(glyphs, std::move(widths), height));
        f->charSpacing = charSpacing;
        f->lineSpacing = lineSpacing;
        return f;
    }
    // The first column from x0 on whose pixel in row y is set, or -1.
    int firstSet(int y, int x0 = 0) {
        for (int x = x0; x < frame().width; x++)
            if (at(x, y)) return x;
        return -1;
    }
    std::vector<int16_t> wrap(SpriteBank* f, const char* text, int32_t maxWidth) {
        std::vector<int16_t> table(40, -7);
        f->wrapText(text, table.data(), 40, maxWidth);
        table.resize(1 + 2 * std::max<int16_t>(table[0], 0));
        return table;
    }
};

TEST_F(FontTest, MeasureAddsAdvancesAndLines) {
    SpriteBank* f = font(160, {5}, 7, 1, 3);
    int32_t w = -1, h = -1;
    f->measureText("AB", &w, &h, 0, 100);
    EXPECT_EQ(w, 12);
    EXPECT_EQ(h, 7);
    f->measureText("A\nB", &w, &h, 0, 2);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 2 * 7 + 3);
    // A space advances by module 0's width plus the spacing; the palette
    // escape takes no room; the direct glyph escape counts its glyph.
    f->measureText("A \x01\x05" "B\x02\x10", &w, nullptr, 0, 100);
    EXPECT_EQ(w, 6 + 6 + 6 + 6);
    f->measureText("", &w, &h, 0, 0);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 7);
}

TEST_F(FontTest, AlignmentMovesTheStartOfEachLine) {
    SpriteBank* f = font(160, {5}, 7, 1, 3);
    f->drawText("AB", 100, 20, TextAlign::Right, 0);
    EXPECT_EQ(firstSet(20), 88);
    EXPECT_EQ(at(88, 20), 34);  // glyph 33
    EXPECT_EQ(at(92, 20), 34);
    EXPECT_EQ(at(93, 20), 0);   // the spacing
    EXPECT_EQ(at(94, 20), 35);
    EXPECT_EQ(at(99, 20), 0);

    clearFrame(0);
    f->drawText("AB", 100, 20, TextAlign::Centre | TextAlign::Bottom, 0);
    EXPECT_EQ(firstSet(13), 94);
    EXPECT_EQ(firstSet(12), -1);
    EXPECT_EQ(firstSet(20), -1);

    // After a line end the next line is aligned by its own width.
    clearFrame(0);
    f->drawText("AB\nA", 100, 20, TextAlign::Right, 0);
    EXPECT_EQ(firstSet(20), 88);
    EXPECT_EQ(firstSet(30), 94);
}

TEST_F(FontTest, CharacterBytesBecomeGlyphs) {
    EXPECT_EQ(CharacterGlyphTable['A'], 33);
    EXPECT_EQ(CharacterGlyphTable['^'], 95);
    EXPECT_EQ(CharacterGlyphTable[127], 95);
    EXPECT_EQ(CharacterGlyphTable[200], 108);
    EXPECT_EQ(CharacterGlyphTable[208], 0);
    EXPECT_EQ(CharacterGlyphTable[252], 144);
    EXPECT_EQ(CharacterGlyphTable[32], 0);

    SpriteBank* f = font(160, {5}, 7, 1, 0);
    struct Case {
        std::string text;
        std::vector<uint16_t> pixels;  // at x = 0, 6, 12
    };
    const Case cases[] = {
        {"\xC8", {109, 0, 0}},
        {"\xD0", {1, 0, 0}},
        {"$\x05", {54, 0, 0}},
        {"$\x3C" "A", {34, 0, 0}},      // '$' and 60: nothing, then A
        {"\x08", {37, 38, 45}},         // D, E, L
        {"\x09\\", {32, 32, 0}},        // control byte and backslash: glyph 31
        {"\x02\x64", {101, 0, 0}},      // glyph 100 directly
    };
    for (const Case& c : cases) {
        clearFrame(0);
        f->drawText(c.text.c_str(), 0, 0, 0, 0);
        EXPECT_EQ((std::vector<uint16_t>{at(0, 0), at(6, 0), at(12, 0)}), c.pixels) << c.text;
    }

    // A font of 40 glyphs draws glyph 31 for the letters it lacks.
    SpriteBank* small = font(40, {5}, 7, 1, 0);
    clearFrame(0);
    small->drawText("z", 0, 0, 0, 0);
    EXPECT_EQ(at(0, 0), 32);

    clearFrame(0);
    f->drawText("", 0, 0, 0, 0);
    EXPECT_EQ(countSet(), 0);
}

TEST_F(FontTest, EscapesEndingTheTextTakeZeroAsTheirValue) {
    // Advances of 6; glyph 0 shows module 7 (pixel 8) so that it differs
    // from module 0; palette 1 adds 0x1000 to every pixel.
    SpriteBankContents spec = fontSpec(160, {5}, 7);
    spec.frameModules[0].index = 7;
    std::vector<uint32_t> second(256);
    for (uint16_t i = 0; i < 256; i++) second[i] = argbForPixel(static_cast<uint16_t>(0x1000 + i));
    spec.palettes.push_back(second);
    SpriteBank* f = load(spec);
    ASSERT_TRUE(f->loaded);
    f->charSpacing = 1;

    constexpr uint16_t P = 0x1000;
    struct Case {
        std::string text;
        int32_t width;
        std::vector<uint16_t> drawn;  // drawText at x = 0, 6, 12
        std::vector<uint16_t> line;   // drawLineRange at x = 0, 6, 12
        uint8_t mask0, mask4;         // modules 0..7 and 32..39
        bool endsInFirstPalette;      // after drawLineRange
    };
    const Case cases[] = {
        // '$' measures and wraps as its glyph (4); drawn it takes 0: glyph 48.
        {"A$", 12, {P + 34, P + 49, 0}, {P + 34, P + 5, 0}, 0x11, 0x02, false},
        {"$", 6, {P + 49, 0, 0}, {P + 5, 0, 0}, 0x11, 0x00, false},
        // Byte 2 last: glyph 0, everywhere.
        {"A\x02", 12, {P + 34, P + 8, 0}, {P + 34, P + 8, 0}, 0x81, 0x02, false},
        {"\x02", 6, {P + 8, 0, 0}, {P + 8, 0, 0}, 0x81, 0x00, false},
        // Byte 1 last: palette 0, no room, no glyph.
        {"A\x01", 6, {P + 34, 0, 0}, {P + 34, 0, 0}, 0x01, 0x02, true},
        {"\x01", 0, {0, 0, 0}, {0, 0, 0}, 0x01, 0x00, true},
    };
    for (const Case& c : cases) {
        const char* text = c.text.c_str();
        const int32_t length = static_cast<int32_t>(c.text.size());
        int32_t w = -1;
        f->measureText(text, &w, nullptr, 0, 100);
        EXPECT_EQ(w, c.width) << c.text;
        std::vector<int16_t> lines = c.width ? std::vector<int16_t>{1, static_cast<int16_t>(length),
                                                                    static_cast<int16_t>(c.width)}
                                             : std::vector<int16_t>{0};
        EXPECT_EQ(wrap(f, text, 100), lines) << c.text;

        clearFrame(0);
        f->currentPalette = f->palettes[1];
        f->drawText(text, 0, 0, 0, 0);
        EXPECT_EQ((std::vector<uint16_t>{at(0, 0), at(6, 0), at(12, 0)}), c.drawn) << c.text;
        EXPECT_EQ(f->currentPalette, f->palettes[1]) << c.text;
        f->drawLineRange(text, 0, 10, 0, length);
        EXPECT_EQ((std::vector<uint16_t>{at(0, 10), at(6, 10), at(12, 10)}), c.line) << c.text;
        EXPECT_EQ(f->currentPalette, f->palettes[c.endsInFirstPalette ? 0 : 1]) << c.text;

        uint8_t mask[10] = {};
        f->markUsedGlyphs(mask, 80, text);
        EXPECT_EQ(mask[0], c.mask0) << c.text;
        EXPECT_EQ(mask[4], c.mask4) << c.text;
        for (int i : {1, 2, 3, 5, 6, 7, 8, 9}) EXPECT_EQ(mask[i], 0) << c.text << " byte " << i;
    }
}

TEST_F(FontTest, PaletteEscapesLastForTheRangeOnly) {
    SpriteBankContents spec = fontSpec(160, {5}, 7);
    std::vector<uint32_t> second(256);
    for (uint16_t i = 0; i < 256; i++) second[i] = argbForPixel(static_cast<uint16_t>(0x1000 + i));
    spec.palettes.push_back(second);
    SpriteBank* f = load(spec);

    f->drawText("\x01\x01" "A", 0, 0, 0, 0);
    EXPECT_EQ(at(0, 0), 0x1000 + 34);
    EXPECT_EQ(f->currentPalette, f->palettes[0]);
    f->drawText("\x01\x01\x01\xFF" "A", 0, 10, 0, 0);  // 255: back to palette 0
    EXPECT_EQ(at(0, 10), 34);
    f->drawText("\x01\x07" "A", 0, 20, 0, 0);  // no palette 7: unchanged
    EXPECT_EQ(at(0, 20), 34);

    // Line ranges keep the palette they end with.
    f->drawLineRange("\x01\x01" "A", 0, 30, 0, 3);
    EXPECT_EQ(at(0, 30), 0x1000 + 34);
    EXPECT_EQ(f->currentPalette, f->palettes[1]);
}

TEST_F(FontTest, MultilineTextStepsByLine) {
    SpriteBank* f = font(160, {5}, 7, 0, 2);
    f->drawMultilineText("A\n\nB", 0, 20, 0);
    EXPECT_EQ(at(0, 20), 34);
    EXPECT_EQ(at(0, 38), 35);  // two steps of 9

    // Bottom: the block moves up by its line ends, each line by its height.
    clearFrame(0);
    f->drawMultilineText("A\nB", 0, 50, TextAlign::Bottom);
    EXPECT_EQ(at(0, 50 - 9 - 7), 34);
    EXPECT_EQ(at(0, 50 - 7), 35);
}

TEST_F(FontTest, WrapBreaksAtSpacesIntoTheLineTable) {
    // Space advance 4, letters 10.
    SpriteBank* f = font(160, {4, 10}, 7, 0, 0);
    EXPECT_EQ(wrap(f, "abc def", 50), (std::vector<int16_t>{2, 4, 30, 7, 30}));
    // A line end clears the break point: the first line's space is not used again.
    EXPECT_EQ(wrap(f, "a b\ncdef ghij", 30), (std::vector<int16_t>{3, 3, 24, 9, 40, 13, 40}));
    // A word wider than the line stays whole.
    EXPECT_EQ(wrap(f, "abcdefgh", 30), (std::vector<int16_t>{1, 8, 80}));
    // A break at the space itself drops the spaces' width.
    EXPECT_EQ(wrap(f, "abc  d", 32), (std::vector<int16_t>{2, 5, 30, 6, 10}));
    // Palette escapes take no room.
    EXPECT_EQ(wrap(f, "\x01\x01" "ab", 50), (std::vector<int16_t>{1, 4, 20}));
}

TEST_F(FontTest, WrapWritesNoMoreLinesThanTheTableHolds) {
    SpriteBank* f = font(160, {4, 10}, 7, 0, 0);
    std::string text;
    for (int i = 0; i < 30; i++) text += "a\n";
    std::vector<int16_t> table(48, -7);
    f->wrapText(text.c_str(), table.data(), 40, 100);
    EXPECT_EQ(table[0], 19);
    EXPECT_EQ(table[37], 37);  // line 19 ends at the 19th line end
    EXPECT_EQ(table[39], -7);
    for (int i = 40; i < 48; i++) EXPECT_EQ(table[i], -7);
}

TEST_F(FontTest, WrappedTextDrawsEachLineFromItsStart) {
    SpriteBank* f = font(160, {4, 10}, 7, 0, 1);
    f->wrapAndDrawText("abc def", 0, 0, 50, 0);
    EXPECT_EQ(at(0, 0), 66);   // a
    EXPECT_EQ(at(20, 0), 68);  // c
    EXPECT_EQ(at(30, 0), 0);
    EXPECT_EQ(at(0, 8), 69);   // d, one step of 8 lower
    EXPECT_EQ(firstSet(8, 31), -1);

    // Right-aligned lines after a line end start past it.
    clearFrame(0);
    f->wrapAndDrawText("ab\nc", 100, 0, 200, TextAlign::Right);
    EXPECT_EQ(firstSet(0), 80);
    EXPECT_EQ(firstSet(8), 90);
    EXPECT_EQ(at(90, 8), 68);
}

TEST_F(FontTest, MarkUsedGlyphsSetsTheirModulesWithinTheMask) {
    SpriteBank* f = font(100, {5}, 7, 0, 0);
    uint8_t mask[12] = {};
    mask[10] = mask[11] = 0xEE;
    f->markUsedGlyphs(mask, 80, "A\x02\x46\x09 \nz\x01\x63");
    EXPECT_EQ(mask[0], 0x01);  // module 0 always
    EXPECT_EQ(mask[3], 0x80);  // 31, for the control byte
    EXPECT_EQ(mask[4], 0x02);  // 33, 'A'
    EXPECT_EQ(mask[8], 0x40);  // 70, the direct glyph
    EXPECT_EQ(mask[11], 0xEE); // 'z' is module 90: past the mask
    EXPECT_EQ(mask[10], 0xEE);
    for (int i : {1, 2, 5, 6, 7, 9}) EXPECT_EQ(mask[i], 0) << i;
}

TEST_F(FontTest, TextPanelBlanksABandAroundTheWrappedText) {
    SpriteBank* f = font(160, {4, 10}, 7, 1, 3);
    installBank(64, f);
    std::vector<uint8_t> pack = writeLanguagePackContent({{"ab"}});
    gGame->languagePack->sectionFlags[0] = 1;
    ASSERT_EQ(gGame->languagePack->loadFromMemory(pack.data(), pack.size()), 0);

    clearFrame(0x1111);
    gGame->drawTextPanel(0, 10, 100, 0);
    // One line: n = 7; the band covers rows 90 to 116.
    EXPECT_EQ(at(0, 89), 0x1111);
    EXPECT_EQ(at(0, 90), 0x8000);
    EXPECT_EQ(at(399, 116), 0x8000);
    EXPECT_EQ(at(0, 117), 0x1111);
    EXPECT_EQ(at(10, 100), 66);

    // Centred in height: the band and the text move up by n / 2.
    clearFrame(0x1111);
    gGame->drawTextPanel(0, 10, 100, 0x10);
    EXPECT_EQ(at(0, 86), 0x1111);
    EXPECT_EQ(at(0, 87), 0x8000);
    EXPECT_EQ(at(0, 113), 0x8000);
    EXPECT_EQ(at(0, 114), 0x1111);
    EXPECT_EQ(at(10, 97), 66);
    EXPECT_EQ(at(10, 96), 0x8000);
}

}  // namespace
