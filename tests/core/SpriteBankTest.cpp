#include "DrawFixture.h"

#include "core/SharedRuntime.h"
#include "core/drawing/SpriteBank.h"
#include "core/drawing/SpriteBlit.h"
#include "tools/formats/SpriteBankWriter.h"

#include <vector>

namespace {

using SpriteBankTest = DrawFixture;

// Pixel values 1..n in a row: the palette is the identity.
SpriteBankContents::Module countingModule(uint8_t w, uint8_t h) {
    SpriteBankContents::Module m;
    m.width = w;
    m.height = h;
    for (int i = 0; i < w * h; i++) m.pixels.push_back(static_cast<uint8_t>(i + 1));
    return m;
}

// Module 0 is 10 x 1 with pixels 1..10; frame 0 places it at (5, 0) with the
// given own flags.
SpriteBankContents tenWide(uint8_t ownFlags) {
    SpriteBankContents spec;
    spec.modules.push_back(countingModule(10, 1));
    spec.frameModules.push_back({0, 5, 0, ownFlags});
    spec.frames.push_back({1, 0, {}});
    spec.palettes.push_back(identityPalette());
    return spec;
}

std::vector<uint16_t> ascending(int from, int to) {
    std::vector<uint16_t> v;
    if (from <= to)
        for (int i = from; i <= to; i++) v.push_back(static_cast<uint16_t>(i));
    else
        for (int i = from; i >= to; i--) v.push_back(static_cast<uint16_t>(i));
    return v;
}

TEST_F(SpriteBankTest, FrameModulesPlaceAndMirrorTheirModule) {
    SpriteBank* plain = load(tenWide(0));
    ASSERT_TRUE(plain->loaded);
    plain->drawFrame(0, 100, 20, 0);
    EXPECT_EQ(row(20, 105, 114), ascending(1, 10));
    EXPECT_EQ(at(104, 20), 0);
    EXPECT_EQ(at(115, 20), 0);

    // Mirrored by the caller: the offset turns round and the module hangs left.
    clearFrame(0);
    plain->drawFrame(0, 100, 20, 1);
    EXPECT_EQ(row(20, 85, 94), ascending(10, 1));
    EXPECT_EQ(countSet(), 10);

    // Mirrored by its own flag: same place, mirrored pixels.
    clearFrame(0);
    SpriteBank* own = load(tenWide(1));
    own->drawFrame(0, 100, 20, 0);
    EXPECT_EQ(row(20, 105, 114), ascending(10, 1));
    EXPECT_EQ(countSet(), 10);
}

TEST_F(SpriteBankTest, NestedFramesCombineFlipsAndAreBoundedInDepth) {
    SpriteBankContents spec = tenWide(0);
    // Frame 1: frame 0 at (2, 0), mirrored by its own flag.
    spec.frameModules.push_back({0, 2, 0, 0x10 | 1});
    spec.frames.push_back({1, 1, {}});
    // Frame 2: itself, forever.
    spec.frameModules.push_back({2, 0, 0, 0x10});
    spec.frames.push_back({1, 2, {}});
    // Frame 3: a nested frame that does not exist, and a part past the table.
    spec.frameModules.push_back({9, 0, 0, 0x10});
    spec.frames.push_back({3, 3, {}});
    SpriteBank* bank = load(spec);
    ASSERT_TRUE(bank->loaded);

    // At 102 mirrored: the part at 102 - 5 hangs left by 10: 87..96.
    bank->drawFrame(1, 100, 20, 0);
    EXPECT_EQ(row(20, 87, 96), ascending(10, 1));
    EXPECT_EQ(countSet(), 10);

    clearFrame(0);
    bank->drawFrame(2, 100, 20, 0);
    bank->drawFrame(3, 100, 20, 0);
    bank->drawFrame(4, 100, 20, 0);
    bank->drawFrame(-1, 100, 20, 0);
    EXPECT_EQ(countSet(), 0);
}

TEST_F(SpriteBankTest, NestedFramesDrawEveryPartInOrderWithCombinedFlips) {
    SpriteBankContents spec = tenWide(0);  // frame 0: module 0 (1..10) at (5, 0)
    spec.modules.push_back(solidModule(4, 1, 50));
    // Frame 1: frame 0 at (2, 0), mirrored by its own flag.
    spec.frameModules.push_back({0, 2, 0, 0x10 | 1});
    spec.frames.push_back({1, 1, {}});
    // Frame 2: module 0 at (0, 0), then module 1 at (6, 0) over its right end.
    spec.frameModules.push_back({0, 0, 0, 0});
    spec.frameModules.push_back({1, 6, 0, 0});
    spec.frames.push_back({2, 2, {}});
    // Frame 3: frame 2 at (3, 1).
    spec.frameModules.push_back({2, 3, 1, 0x10});
    spec.frames.push_back({1, 4, {}});
    SpriteBank* bank = load(spec);
    ASSERT_TRUE(bank->loaded);

    struct Case {
        int32_t frame;
        uint32_t flags;
        int x0, y;  // the drawn run starts at (x0, y) when drawn at (100, 20)
        std::vector<uint16_t> pixels;
    };
    const std::vector<uint16_t> mirroredPair = {50, 50, 50, 50, 6, 5, 4, 3, 2, 1};
    const Case cases[] = {
        // Both mirrors cancel: at 100 - 2 the inner part goes right by 5, unmirrored.
        {1, 1, 103, 20, ascending(1, 10)},
        // Module 0 on 100..109, module 1 drawn after it on 106..109; nested at
        // (3, 1), the same one column block further on and a row down.
        {2, 0, 100, 20, {1, 2, 3, 4, 5, 6, 50, 50, 50, 50}},
        {3, 0, 103, 21, {1, 2, 3, 4, 5, 6, 50, 50, 50, 50}},
        // Mirrored by the caller at 97: module 0 hangs on 87..96, module 1
        // (97 - 6, hanging by 4) on 87..90, still drawn over it.
        {3, 1, 87, 21, mirroredPair},
    };
    for (const Case& c : cases) {
        clearFrame(0);
        bank->drawFrame(c.frame, 100, 20, c.flags);
        EXPECT_EQ(row(c.y, c.x0, c.x0 + 9), c.pixels) << "frame " << c.frame << " flags " << c.flags;
        EXPECT_EQ(countSet(), 10) << "frame " << c.frame << " flags " << c.flags;
    }
}

TEST_F(SpriteBankTest, FramesNestingThemselvesWideAndDeepStopDrawing) {
    SpriteBankContents spec;
    spec.modules.push_back(solidModule(1, 1, 1));
    spec.palettes.push_back(identityPalette());
    // Frame 0: module 0, then 254 parts that nest frame 0 one column further right.
    spec.frameModules.push_back({0, 0, 0, 0});
    for (int j = 1; j < 255; j++) spec.frameModules.push_back({0, 1, 0, 0x10});
    spec.frames.push_back({255, 0, {}});
    // Frame 1: a row of 255 modules at columns 0..254; frame 2: 255 rows of frame 1.
    for (int j = 0; j < 255; j++) spec.frameModules.push_back({0, static_cast<int16_t>(j), 0, 0});
    spec.frames.push_back({255, 255, {}});
    for (int j = 0; j < 255; j++) spec.frameModules.push_back({1, 0, static_cast<int16_t>(j), 0x10});
    spec.frames.push_back({255, 510, {}});
    SpriteBank* bank = load(spec);
    ASSERT_TRUE(bank->loaded);

    // Every depth from 0 to 8 draws its module once: columns 10..18.
    bank->drawFrame(0, 10, 20, 0);
    EXPECT_EQ(row(20, 10, 18), std::vector<uint16_t>(9, 1));
    EXPECT_EQ(countSet(), 9);

    // From part 1 the nesting starts one column on and one level down.
    clearFrame(0);
    bank->drawFrameModule(0, 1, 10, 20, 0);
    EXPECT_EQ(row(20, 11, 18), std::vector<uint16_t>(8, 1));
    EXPECT_EQ(countSet(), 8);

    // One draw visits at most 4096 parts: 16 rows of one nesting part and
    // 255 modules, then nothing more.
    clearFrame(0);
    bank->drawFrame(2, 0, 0, 0);
    EXPECT_EQ(countSet(), 16 * 255);
    EXPECT_EQ(at(254, 15), 1);
    EXPECT_EQ(at(0, 16), 0);
}

TEST_F(SpriteBankTest, TurnedModulesFollowTheTurnTable) {
    // 3 x 2 module: rows {1, 2, 3} and {4, 5, 6}.
    SpriteBankContents spec;
    spec.modules.push_back(countingModule(3, 2));
    spec.palettes.push_back(identityPalette());
    SpriteBank* bank = load(spec);
    struct Case {
        uint32_t flags;
        std::vector<std::vector<uint16_t>> rows;  // 2 wide, 3 tall
    };
    const Case cases[] = {
        {4, {{4, 1}, {5, 2}, {6, 3}}},
        {4 | 1, {{1, 4}, {2, 5}, {3, 6}}},
        {8, {{3, 6}, {2, 5}, {1, 4}}},
        {8 | 1, {{6, 3}, {5, 2}, {4, 1}}},
        {4 | 8, {{4, 1}, {5, 2}, {6, 3}}},
        {4 | 2, {{4, 1}, {5, 2}, {6, 3}}},  // vertical mirror ignored when turned
    };
    for (const Case& c : cases) {
        clearFrame(0);
        bank->drawModule(0, 10, 10, kNoSizeLimit, kNoSizeLimit, c.flags);
        for (int j = 0; j < 3; j++) EXPECT_EQ(row(10 + j, 10, 11), c.rows[j]) << "flags " << c.flags << " row " << j;
        EXPECT_EQ(countSet(), 6) << "flags " << c.flags;
    }

    // Mirrored both ways at (0, 0): the bottom-right pixel comes first.
    clearFrame(0);
    bank->drawModule(0, 0, 0, kNoSizeLimit, kNoSizeLimit, 3);
    EXPECT_EQ(row(0, 0, 2), ascending(6, 4));
    EXPECT_EQ(row(1, 0, 2), ascending(3, 1));
}

TEST_F(SpriteBankTest, KeyedOpaqueAndTranslucentBlits) {
    SpriteBankContents spec;
    spec.modules.push_back(solidModule(4, 4, 0));  // all transparent
    spec.modules.push_back(solidModule(4, 4, 1));
    std::vector<uint32_t> palette = identityPalette();
    palette[0] = argbForPixel(0x1234);
    palette[1] = 0xFFFFFFFFu;  // white: 0x7FFF
    spec.palettes.push_back(palette);
    SpriteBank* bank = load(spec);
    ASSERT_TRUE(bank->loaded);
    EXPECT_EQ(bank->blits[0].hasTransparent, 1);
    EXPECT_EQ(bank->blits[1].hasTransparent, 0);

    clearFrame(0x8000);
    bank->drawModule(0, 0, 0, kNoSizeLimit, kNoSizeLimit, 0);
    EXPECT_EQ(at(0, 0), 0x8000);
    bank->drawModule(0, 0, 0, kNoSizeLimit, kNoSizeLimit, DrawFlag::OwnTransparency);  // keyed: has index 0
    EXPECT_EQ(at(0, 0), 0x8000);

    // The opaque blit draws index 0 too.
    SpriteBlit& blit = bank->blits[0];
    blit.palette = bank->currentPalette;
    gGame->sharedRuntime->blitTarget = &frame();
    blitSpriteOpaque(&blit, 0, 0, 4, 4, 0, 0, 0);
    EXPECT_EQ(at(3, 3), 0x1234);
    EXPECT_EQ(at(4, 3), 0x8000);

    // Level 16, white over black: 31 x 16 / 32 = 15 per channel, bit 15 set.
    clearFrame(0x8000);
    bank->drawModule(1, 0, 0, kNoSizeLimit, kNoSizeLimit, DrawFlag::translucency(16));
    EXPECT_EQ(at(0, 0), 0x8000 | 15 | 15 << 5 | 15 << 10);
    EXPECT_EQ(gGame->sharedRuntime->blitLevel, 16);
    EXPECT_EQ(gGame->sharedRuntime->blitInverseLevel, 16);

    // Level 0 draws nothing; levels from 32 up are the keyed blit.
    clearFrame(0x8000);
    bank->drawModule(1, 0, 0, kNoSizeLimit, kNoSizeLimit, DrawFlag::translucency(0));
    EXPECT_EQ(at(0, 0), 0x8000);
    bank->drawModule(1, 0, 0, kNoSizeLimit, kNoSizeLimit, DrawFlag::translucency(40));
    EXPECT_EQ(at(0, 0), 0x7FFF);
    EXPECT_EQ(gGame->sharedRuntime->blitLevel, 32);

    // Translucent with its own transparency: plain copy, no blend.
    clearFrame(0x8000);
    bank->drawModule(1, 0, 0, kNoSizeLimit, kNoSizeLimit, DrawFlag::translucency(16) | DrawFlag::OwnTransparency);
    EXPECT_EQ(at(0, 0), 0x7FFF);
}

TEST_F(SpriteBankTest, BlitsKeepInsideTheClipRectangleAndTheModule) {
    SpriteBankContents spec;
    spec.modules.push_back(countingModule(4, 4));
    spec.palettes.push_back(identityPalette());
    SpriteBank* bank = load(spec);

    frame().clipLeft = 2;
    frame().clipTop = 1;
    bank->drawModule(0, 0, 0, kNoSizeLimit, kNoSizeLimit, 0);
    EXPECT_EQ(at(1, 1), 0);
    EXPECT_EQ(at(2, 0), 0);
    EXPECT_EQ(row(1, 2, 3), (std::vector<uint16_t>{7, 8}));
    EXPECT_EQ(countSet(), 6);

    // The bank's own clip rectangle: the cut columns come off the source's left.
    frame().setBuffer(frame().pixels, frame().width, frame().height);
    clearFrame(0);
    bank->clipLeft = 0;
    bank->drawModuleClipped(0, -2, 0, 0);
    EXPECT_EQ(row(0, 0, 2), (std::vector<uint16_t>{3, 4, 0}));
    EXPECT_EQ(countSet(), 8);

    // A source part larger than the module is cut to it.
    clearFrame(0);
    SpriteBlit& blit = bank->blits[0];
    gGame->sharedRuntime->blitTarget = &frame();
    blitSpriteKeyed(&blit, 2, 2, 50, 50, 0, 0, 1);
    EXPECT_EQ(countSet(), 4);
    blitSpriteKeyed(&blit, 4, 0, 1, 1, 0, 0, 0);
    EXPECT_EQ(countSet(), 4);

    // Size limits of drawModule.
    clearFrame(0);
    bank->drawModule(0, 10, 10, 2, 3, 0);
    EXPECT_EQ(countSet(), 6);
    bank->drawModule(0, -4, 10, kNoSizeLimit, kNoSizeLimit, 0);  // wholly left of the screen
    EXPECT_EQ(countSet(), 6);
}

TEST_F(SpriteBankTest, TranslucentBlitsClipToTheScreenAndTurnedOnesToTheClipRectangle) {
    SpriteBankContents spec;
    spec.modules.push_back(countingModule(3, 2));
    spec.palettes.push_back(identityPalette());
    SpriteBank* bank = load(spec);
    frame().clipLeft = 2;
    frame().clipTop = 1;

    // The blend ignores the clip rectangle: pixel 1 over 0 at level 16 gives 0 | bit 15.
    bank->drawModule(0, 0, 0, kNoSizeLimit, kNoSizeLimit, DrawFlag::translucency(16));
    EXPECT_EQ(at(0, 0), 0x8000);
    EXPECT_EQ(at(2, 1), 0x8000 | 3);  // index 6 over 0: 6 x 16 / 32
    EXPECT_EQ(countSet(), 6);

    // A turned module loses the pixels outside the rectangle only.
    clearFrame(0);
    bank->drawModule(0, 1, 0, kNoSizeLimit, kNoSizeLimit, DrawFlag::TurnClockwise);
    EXPECT_EQ(row(1, 1, 2), (std::vector<uint16_t>{0, 2}));
    EXPECT_EQ(row(2, 1, 2), (std::vector<uint16_t>{0, 3}));
    EXPECT_EQ(countSet(), 2);
}

TEST_F(SpriteBankTest, PaletteColoursAndFormats) {
    SpriteBankContents spec;
    spec.modules.push_back(solidModule(1, 1, 1));
    spec.palettes.push_back({0x00FFFFFFu, 0xFF0000FFu, 0xFFFF0000u, 0x80FFFFFFu});
    SpriteBank* bank = load(spec);
    ASSERT_TRUE(bank->loaded);
    EXPECT_EQ(bank->paletteSize, 4);
    EXPECT_EQ(bank->palettes[0][0], 0);
    EXPECT_EQ(bank->palettes[0][1], 0x7C00);
    EXPECT_EQ(bank->palettes[0][2], 0x001F);
    EXPECT_EQ(bank->palettes[0][3], 0x7FFF);
    // Padded to 256 colours with 0.
    EXPECT_EQ(bank->palettes[0][255], 0);

    spec.colourFormat = 0x4444;
    spec.palettes[0] = {0x0FFFFFFFu, 0xF00000F0u};
    bank = load(spec);
    ASSERT_TRUE(bank->loaded);
    EXPECT_EQ(bank->palettes[0][0], 0);
    EXPECT_EQ(bank->palettes[0][1], 0x7C00);

    spec.colourFormat = 0x1234;
    bank = load(spec);
    ASSERT_TRUE(bank->loaded);
    EXPECT_EQ(bank->palettes[0][1], 0);
}

TEST_F(SpriteBankTest, TexelsPastTheFilePaletteDrawItsPadding) {
    SpriteBankContents spec;
    spec.modules.push_back(solidModule(2, 1, 200));
    spec.palettes.push_back({0xFFFFFFFFu, 0xFFFFFFFFu});
    SpriteBank* bank = load(spec);
    clearFrame(0x1111);
    bank->drawModule(0, 0, 0, kNoSizeLimit, kNoSizeLimit, 0);
    EXPECT_EQ(at(0, 0), 0);
    EXPECT_EQ(at(2, 0), 0x1111);

    // No palette at all: nothing is drawn by any routine.
    spec.palettes.clear();
    bank = load(spec);
    ASSERT_TRUE(bank->loaded);
    clearFrame(0x1111);
    for (uint32_t flags : {0u, DrawFlag::OwnTransparency, DrawFlag::translucency(16), DrawFlag::translucency(32)})
        bank->drawModule(0, 0, 0, kNoSizeLimit, kNoSizeLimit, flags);
    EXPECT_EQ(at(0, 0), 0x1111);
}

TEST_F(SpriteBankTest, ModulesOutsideTheLoadRangeOrMaskAreNotKept) {
    SpriteBankContents spec;
    for (int i = 0; i < 20; i++) spec.modules.push_back(solidModule(2, 2, 1));
    spec.palettes.push_back(identityPalette());
    SpriteBank* bank = load(spec, nullptr, 10, 19);
    ASSERT_TRUE(bank->loaded);
    EXPECT_EQ(bank->modulePixels[9], nullptr);
    EXPECT_NE(bank->modulePixels[10], nullptr);
    EXPECT_EQ(bank->moduleByteSizes[9], 4);
    bank->drawModule(9, 0, 0, kNoSizeLimit, kNoSizeLimit, 0);
    EXPECT_EQ(countSet(), 0);
    bank->drawModule(10, 0, 0, kNoSizeLimit, kNoSizeLimit, 0);
    EXPECT_EQ(countSet(), 4);

    const uint8_t mask[2] = {0x05, 0x80};  // modules 0, 2 and 15
    SpriteBank* masked = createZeroed<SpriteBank>();
    banks.push_back(masked);
    masked->moduleMask = mask;
    masked->moduleMaskBits = 16;
    std::vector<uint8_t> bytes = writeSpriteBank(spec);
    ASSERT_EQ(masked->loadFromMemory(bytes.data(), bytes.size()), 0);
    for (int i = 0; i < 20; i++) EXPECT_EQ(masked->modulePixels[i] != nullptr, i == 0 || i == 2 || i == 15) << i;
}

TEST_F(SpriteBankTest, DamagedBanksAreRefused) {
    SpriteBankContents spec = tenWide(0);
    int32_t result = 0;

    // Fewer pixel bytes than width x height.
    SpriteBankContents shortPixels = spec;
    shortPixels.modules[0].pixels.resize(9);
    SpriteBank* bank = load(shortPixels, &result);
    EXPECT_EQ(result, SpriteBankError::ModulePixels);
    EXPECT_FALSE(bank->loaded);

    // No modules.
    SpriteBankContents empty = spec;
    empty.modules.clear();
    load(empty, &result);
    EXPECT_EQ(result, SpriteBankError::ModulePixels);

    // Every cut of a good bank fails cleanly.
    spec.animationFrames.push_back({0, 1});
    spec.animations.push_back({1, 0});
    std::vector<uint8_t> bytes = writeSpriteBank(spec);
    for (size_t n = 0; n < bytes.size(); n++) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(n));
        SpriteBank* b = createZeroed<SpriteBank>();
        banks.push_back(b);
        EXPECT_LT(b->loadFromMemory(cut.data(), cut.size()), 0) << n;
        EXPECT_FALSE(b->loaded);
        b->drawFrame(0, 0, 0, 0);
    }
    EXPECT_EQ(countSet(), 0);
}

TEST_F(SpriteBankTest, AllocationFailuresGiveTheCodeOfTheirTable) {
    SpriteBankContents spec = tenWide(0);
    spec.animationFrames.push_back({0, 0});
    spec.animations.push_back({1, 0});
    std::vector<uint8_t> bytes = writeSpriteBank(spec);
    // In the order the loader allocates: the blit records come before the pixels.
    const int32_t codes[] = {-1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12, -14, -13};
    for (int i = 0; i < 14; i++) {
        SpriteBank* b = createZeroed<SpriteBank>();
        banks.push_back(b);
        setAllocationFailureAfter(i);
        EXPECT_EQ(b->loadFromMemory(bytes.data(), bytes.size()), codes[i]) << i;
        setAllocationFailureAfter(-1);
    }
}

TEST_F(SpriteBankTest, AnimationFramesNameAFrameAndItsFlags) {
    SpriteBankContents spec = tenWide(0);
    spec.animationFrames.push_back({0, 0});
    spec.animationFrames.push_back({0, 1});
    spec.animations.push_back({2, 0});
    SpriteBank* bank = load(spec);
    bank->drawAnimationFrame(0, 1, 100, 20);
    EXPECT_EQ(row(20, 85, 94), ascending(10, 1));
    clearFrame(0);
    bank->drawAnimationFrame(0, 2, 100, 20);
    bank->drawAnimationFrame(1, 0, 100, 20);
    EXPECT_EQ(countSet(), 0);
}

TEST_F(SpriteBankTest, BlendPalettesMixesIntoPaletteThree) {
    SpriteBankContents spec = tenWide(0);
    spec.palettes.assign(4, std::vector<uint32_t>(2, 0));
    SpriteBank* bank = load(spec);
    bank->palettes[0][0] = 0x801F;  // red, bit 15
    bank->palettes[1][0] = 0x83E0;  // green, bit 15
    bank->palettes[0][1] = 0x001F;
    bank->palettes[1][1] = 0x8000;
    bank->blendPalettes(0, 1, 2048);
    EXPECT_EQ(bank->palettes[3][0], 0x8000 | 15 | 15 << 5);
    EXPECT_EQ(bank->palettes[3][1], 15);
    bank->blendPalettes(0, 1, 4096);
    EXPECT_EQ(bank->palettes[3][0], 0x83E0);

    // Indexes outside the bank, or a bank of fewer than four palettes, change nothing.
    bank->blendPalettes(0, 7, 0);
    EXPECT_EQ(bank->palettes[3][0], 0x83E0);
    spec.palettes.resize(3);
    SpriteBank* small = load(spec);
    small->blendPalettes(0, 1, 2048);
}

TEST_F(SpriteBankTest, FrameBorderFromCornerAndEdgePieces) {
    SpriteBankContents spec;
    for (int i = 0; i < 31; i++) spec.modules.push_back(solidModule(1, 1, 1));
    SpriteBankContents::Module top;  // 1 x 2 strip: rows 40, 41
    top.width = 1, top.height = 2, top.pixels = {40, 41};
    SpriteBankContents::Module bottom;
    bottom.width = 1, bottom.height = 2, bottom.pixels = {50, 51};
    SpriteBankContents::Module left;  // 2 x 1 strip: columns 60, 61
    left.width = 2, left.height = 1, left.pixels = {60, 61};
    SpriteBankContents::Module right;
    right.width = 2, right.height = 1, right.pixels = {70, 71};
    spec.modules.push_back(top);
    spec.modules.push_back(bottom);
    spec.modules.push_back(left);
    spec.modules.push_back(right);
    spec.modules.push_back(countingModule(4, 2));  // corner: rows {1..4}, {5..8}
    spec.palettes.push_back(identityPalette());
    SpriteBank* bank = load(spec);

    drawFrameBorder(50, 50, 20, 10, bank);
    // Top-left corner mirrored both ways at (48, 49); bottom-right as it is at (68, 59).
    EXPECT_EQ(row(49, 48, 51), ascending(8, 5));
    EXPECT_EQ(row(59, 68, 71), ascending(1, 4));
    // Top edge from x = 52, 16 wide, rows 49 and 50.
    EXPECT_EQ(at(52, 49), 40);
    EXPECT_EQ(at(67, 50), 41);
    // Top-right corner mirrored vertically: its lower row shows the module's top row.
    EXPECT_EQ(row(50, 68, 71), ascending(1, 4));
    // Bottom edge at row 50 + 1 + 10 - 2 = 59.
    EXPECT_EQ(at(60, 59), 50);
    EXPECT_EQ(at(60, 60), 51);
    // Left edge at x = 48 from row 51, 8 tall; right edge at 52 + 20 - 2 = 70.
    EXPECT_EQ(row(51, 48, 49), (std::vector<uint16_t>{60, 61}));
    EXPECT_EQ(row(58, 70, 71), (std::vector<uint16_t>{70, 71}));
    EXPECT_EQ(at(48, 59 + 2), 0);
}

}  // namespace
