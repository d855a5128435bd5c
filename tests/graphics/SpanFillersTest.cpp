/*
 * Draws with single span fillers and compares pixels and depths with values worked out by hand.
 * Most tests set the texture, span steps or polygon alpha on the renderer, prime the buffers, draw
 * one row through run and read the result back. useTexture passes an image through the writer and
 * Texture::load, so the fillers read loaded texture data. The depth test is strict and the opaque
 * fillers store depth, so redrawing a pixel at the same depth needs that depth reset first. The
 * last two tests go through the span table, by what its entries draw and by which functions it
 * holds.
 */
#include "core/VectorLanes.h"
#include "graphics/Texture.h"
#include "tests/graphics/GraphicsFixture.h"
#include "tools/formats/TextureWriter.h"

namespace {

constexpr uint16_t kWhite = 0x7FFF;

// Red sits in the low five bits, then green, then blue. Nothing is masked, so each channel must be
// 0 to 31 or it spills into the next: rgb(31, 16, 0) is 31 + 512 = 543.
uint16_t rgb(uint32_t r, uint32_t g, uint32_t b) { return static_cast<uint16_t>(r | g << 5 | b << 10); }

class SpanFillersTest : public RendererFixture {
protected:
    void TearDown() override {
        destroyZeroed(texture);
        RendererFixture::TearDown();
    }
    // Loads a texture into the pools and makes it current.
    void useTexture(const TextureImage& image) {
        const std::vector<uint8_t> bytes = writeTexture(image);
        // Drops the texture of an earlier call, so one test can switch formats; currentTexture is
        // set again below once the new one has loaded.
        destroyZeroed(texture);
        texture = createZeroed<Texture>();
        // ASSERT_EQ leaves the function with a plain return, so this helper has to stay void.
        ASSERT_EQ(texture->load(bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
        renderer->currentTexture = texture;
    }
    // One row of pixels x0 .. x1 - 1 on row 0.
    EdgeRecord run(SpanFunction span, EdgeRecord left, int32_t x0, int32_t x1) {
        // Edges are 16.16 fixed point, so whole pixels are shifted up by 16. The record is passed
        // by value: the caller's copy stays as it was and the one the filler moved on is returned.
        left.x = x0 << 16;
        int32_t right = x1 << 16;
        // With a zero edge step and a count of 1, the returned edge should equal the starting one.
        const EdgeRecord step{};
        span(*renderer, left, step, 0, 1, right, 0);
        return left;
    }
    // The record's order is x, z, u, v, r, g, b. Colours are 16.16 as well, so full red is 255 <<
    // 16; x is filled in by run.
    static EdgeRecord colours(int32_t r, int32_t g, int32_t b, int32_t z = 1000) { return EdgeRecord{0, z, 0, 0, r, g, b}; }
    Texture* texture = nullptr;
};

TEST_F(SpanFillersTest, DepthTestIsStrict) {
    // Only z steps, by 1 a pixel. Pixel 0 arrives with 1000 against a stored 1000 and is refused;
    // pixel 1 arrives with 1001 and passes, which also shows that z moves on over a refused pixel.
    renderer->spanSteps = SpanSteps{1, 0, 0, 0, 0, 0};
    depth(0, 0) = 1000;
    depth(1, 0) = 1000;
    run(Renderer::spanGouraud, colours(255 << 16, 0, 0), 0, 2);
    EXPECT_EQ(pixel(0, 0), 0);
    EXPECT_EQ(depth(0, 0), 1000u);
    EXPECT_EQ(pixel(1, 0), 31);
    EXPECT_EQ(depth(1, 0), 1001u);
}

TEST_F(SpanFillersTest, GouraudTakesTheTopFiveBits) {
    // 255 >> 3 is 31 and 128 >> 3 is 16; the negative blue must clamp to 0 and not wrap into high
    // bits.
    run(Renderer::spanGouraud, colours(255 << 16, 128 << 16, -(5 << 16)), 0, 1);
    EXPECT_EQ(pixel(0, 0), rgb(31, 16, 0));
}

TEST_F(SpanFillersTest, TranslucentGouraudIsAQuarterOfTheNewColour) {
    struct Case {
        int32_t colour;
        uint32_t channel;
    };
    const Case cases[] = {{0, 23}, {255, 31}, {128, 27}};  // (24 x 31 + c) >> 5
    for (const Case& c : cases) {
        // The blend reads the pixel below, so white has to be put back before each case or the
        // results would build on one another.
        pixel(0, 0) = kWhite;
        depth(0, 0) = 0;
        run(Renderer::spanGouraudTranslucent, colours(c.colour << 16, c.colour << 16, c.colour << 16), 0, 1);
        EXPECT_EQ(pixel(0, 0), rgb(c.channel, c.channel, c.channel)) << c.colour;
        // The translucent filler tests depth but does not store it.
        EXPECT_EQ(depth(0, 0), 0u);
    }
}

TEST_F(SpanFillersTest, LightingScalesEachChannel) {
    useTexture(solidTexture(8, 8, 0, {0, kWhite}, 1));
    struct Case {
        int32_t colour;  // 16.16
        uint32_t channel;
    };
    // ((colour >> 14) x 31) >> 10.
    const Case cases[] = {{255 << 16, 30}, {264 << 16, 31}, {128 << 16, 15}, {0, 0}};
    for (const Case& c : cases) {
        // The case before stored 1000 here, and an equal depth would fail the strict test.
        depth(0, 0) = 0;
        run(Renderer::spanTexturedAffineLit, colours(c.colour, c.colour, c.colour), 0, 1);
        EXPECT_EQ(pixel(0, 0), rgb(c.channel, c.channel, c.channel)) << c.colour;
        EXPECT_EQ(depth(0, 0), 1000u);
    }
}

TEST_F(SpanFillersTest, NegativeLightStartsAgainFromZero) {
    useTexture(solidTexture(8, 8, 0, {0, kWhite}, 1));
    // Red starts at -10 and gains 20 a pixel. Pixel 0 clamps it to 0 and the step is added to that
    // 0, so pixel 1 is lit by 20: 80 x 31 >> 10 = 2. Carrying the negative value on would give 10
    // and a channel of 1.
    renderer->spanSteps = SpanSteps{0, 0, 0, 20 << 16, 0, 0};
    run(Renderer::spanTexturedPerspectiveLit, colours(-(10 << 16), 0, 0), 0, 2);
    EXPECT_EQ(pixel(0, 0), 0);
    EXPECT_EQ(pixel(1, 0), rgb(2, 0, 0));  // 20 << 16, not 10 << 16
}

TEST_F(SpanFillersTest, FormatOneAlpha) {
    std::vector<uint16_t> palette(32, 0);
    palette[3] = kWhite;
    // Format 1 keeps the palette index in the low five bits and alpha in the top three, read in
    // steps of 4: byte 0x23 is index 3 with alpha 4.
    TextureImage image = solidTexture(8, 8, 1, palette, (1 << 5) | 3);  // alpha 4
    image.texels[1] = 3;                                                 // alpha 0
    useTexture(image);
    // One repeat of the texture is 65536 in affine u, so a column of an eight-wide texture is
    // 8192, which is 128 << 6.
    renderer->spanSteps.u = 128 << 6;  // one texel a pixel
    struct Case {
        int32_t polygonAlpha;
        uint16_t first;
    };
    // a = (4 x polygon) >> 5 must be above 2; the blend from black is (31 x a) >> 5.
    const Case cases[] = {{31, rgb(2, 2, 2)}, {16, 0}};
    for (const Case& c : cases) {
        // Depth needs no reset here, since the alpha fillers leave it alone.
        pixel(0, 0) = pixel(1, 0) = 0;
        renderer->polygonAlpha = c.polygonAlpha;
        run(Renderer::spanAlphaAffine, colours(0, 0, 0), 0, 2);
        EXPECT_EQ(pixel(0, 0), c.first) << c.polygonAlpha;
        EXPECT_EQ(pixel(1, 0), 0);
        EXPECT_EQ(depth(0, 0), 0u);
    }
}

TEST_F(SpanFillersTest, FormatSixAndOpaqueAlpha) {
    // Format 6 splits the byte the other way: the low three bits are the index, here 2, and the
    // top five the alpha, here 31.
    useTexture(solidTexture(8, 8, 6, {0, 0, kWhite, 0, 0, 0, 0, 0}, (31 << 3) | 2));
    renderer->polygonAlpha = 31;
    run(Renderer::spanAlphaPerspective, colours(0, 0, 0), 0, 1);
    EXPECT_EQ(pixel(0, 0), rgb(29, 29, 29));  // a = 30: 31 x 30 >> 5

    // Any other format counts every texel as alpha 31: the polygon alpha alone.
    useTexture(solidTexture(8, 8, 0, {0, kWhite}, 1));
    // a is 31 x 16 >> 5 = 15. White lit by 255 is 30 before the blend, as in
    // LightingScalesEachChannel.
    renderer->polygonAlpha = 16;
    pixel(0, 0) = 0;
    run(Renderer::spanAlphaAffineLit, colours(255 << 16, 255 << 16, 255 << 16), 0, 1);
    EXPECT_EQ(pixel(0, 0), rgb(14, 14, 14));  // lit 30, a = 15: 30 x 15 >> 5
}

TEST_F(SpanFillersTest, ColourKeyLeavesPixelAndDepth) {
    // Palette entry 0 is a visible colour, so the test shows that the key looks at the texel byte
    // and not at the colour it selects.
    useTexture(solidTexture(8, 8, 0, {0x1234, kWhite}, 0));
    pixel(0, 0) = 77;
    // Below the span's 1000, so the depth test passes and only the key can hold the pixel back.
    depth(0, 0) = 5;
    run(Renderer::spanTexturedAffineKeyed, colours(0, 0, 0), 0, 1);
    EXPECT_EQ(pixel(0, 0), 77);
    EXPECT_EQ(depth(0, 0), 5u);
    run(Renderer::spanAlphaPerspectiveLitKeyed, colours(0, 0, 0), 0, 1);
    EXPECT_EQ(pixel(0, 0), 77);
    // Without the key, texel 0 is palette entry 0.
    run(Renderer::spanTexturedAffine, colours(0, 0, 0), 0, 1);
    EXPECT_EQ(pixel(0, 0), 0x1234);
    EXPECT_EQ(depth(0, 0), 1000u);
}

TEST_F(SpanFillersTest, TextureCoordinatesWrapAndPerspectiveAddresses) {
    TextureImage image = solidTexture(8, 8, 0, {}, 0);
    image.entryByte = 16;
    image.palettes[0].resize(16);
    for (int i = 0; i < 16; i++) image.palettes[0][i] = static_cast<uint16_t>(i);
    // Each texel holds its column plus one, so the pixel drawn tells which column was read: 4
    // means column 3.
    for (int i = 0; i < 64; i++) image.texels[i] = static_cast<uint8_t>((i & 7) + 1);
    useTexture(image);
    EdgeRecord e = colours(0, 0, 0);
    // 1024 << 6 is one whole repeat and drops out in the 32-bit arithmetic; the remaining 384 << 6
    // = 24576 is three columns of 8192.
    e.u = (1024 + 384) << 6;  // one repeat and three eighths
    run(Renderer::spanTexturedAffine, e, 0, 1);
    EXPECT_EQ(pixel(0, 0), 4);
    // u/z = 512 x Z at depth index 1000: Z = 1048, R[1048] = 4002;
    // (536576 x 4002) >> 29 = 3 (just under the half).
    const int32_t z = 1048;
    // The perspective fillers take u already divided by depth and multiply it by the reciprocal
    // found at z >> 12, so z is shifted up by 12 to select entry 1048.
    e = EdgeRecord{0, z << 12, 512 * z, 0, 0, 0, 0};
    depth(1, 0) = 0;
    run(Renderer::spanTexturedPerspective, e, 1, 2);
    EXPECT_EQ(pixel(1, 0), 4);
}

TEST_F(SpanFillersTest, EmptyRowsStillAdvanceBothEdges) {
    EdgeRecord left = colours(255 << 16, 0, 0);
    left.x = 10 << 16;
    // The left edge moves a pixel a row and the right one half a pixel. The first row runs from 10
    // to 10 and the second from 11 to 10, so one is empty and the other has its ends crossed;
    // neither may draw or cut the stepping short.
    const EdgeRecord step{1 << 16, 3, 0, 0, 7, 0, 0};
    int32_t right = 10 << 16;
    Renderer::spanGouraud(*renderer, left, step, 5, 2, right, 1 << 15);
    EXPECT_EQ(left.x, 12 << 16);
    EXPECT_EQ(left.z, 1006);
    EXPECT_EQ(left.r, (255 << 16) + 14);
    EXPECT_EQ(right, 11 << 16);
    // ASSERT stops at the first stray pixel and so avoids a failure message for each one.
    for (uint16_t p : frame) ASSERT_EQ(p, 0);
}

TEST_F(SpanFillersTest, TexturedSpansWithoutATextureAreSkipped) {
    // The four fillers cover affine and perspective, opaque and alpha; each has to return without
    // reading a texel.
    renderer->currentTexture = nullptr;
    const SpanFunction spans[] = {Renderer::spanTexturedAffine, Renderer::spanTexturedPerspectiveLitKeyed,
                                  Renderer::spanAlphaAffine, Renderer::spanAlphaPerspectiveLitKeyed};
    for (SpanFunction span : spans) {
        const EdgeRecord after = run(span, colours(0, 0, 0), 0, 10);
        EXPECT_EQ(after.x, 0);  // one row, no step
    }
    for (uint16_t p : frame) ASSERT_EQ(p, 0);
}

TEST_F(SpanFillersTest, WholeByteFillersReadPastThePalette) {
    // Format 1 keeps alpha in the top bits: 0xE3 is index 3 of 32 colours for
    // the alpha fillers, but entry 227 for the others, past the palette.
    std::vector<uint16_t> palette(32, 0);
    palette[3] = kWhite;
    useTexture(solidTexture(8, 8, 1, palette, 0xE3));
    // 0xE3 is 227. The entry gets a value found nowhere in the palette, so a pixel of 0x0ABC can
    // only come from the whole byte used as index.
    texture->currentPalette[227] = 0x0ABC;
    run(Renderer::spanTexturedAffine, colours(0, 0, 0), 0, 2);
    EXPECT_EQ(pixel(0, 0), 0x0ABC);
    EXPECT_EQ(depth(0, 0), 1000u);
    // The run before stored 1000 at pixel 1, so this one needs 1001 to pass.
    run(Renderer::spanTexturedPerspectiveKeyed, colours(0, 0, 0, 1001), 1, 2);
    EXPECT_EQ(pixel(1, 0), 0x0ABC);
    EXPECT_EQ(depth(1, 0), 1001u);
    // Starts at pixel 4, which is untouched and still black. The test sets no polygon alpha and
    // counts on the fixture's being 31: 28 x 31 >> 5 = 27.
    run(Renderer::spanAlphaAffine, colours(0, 0, 0), 4, 8);
    EXPECT_EQ(pixel(4, 0), rgb(26, 26, 26));  // alpha 28: a = 27, 31 x 27 >> 5
}

TEST_F(SpanFillersTest, EveryEntryOfTheSpanTable) {
    // Row 0 of the texture holds 0, 1, 0, 2, 3, 4: over five pixels the
    // affine fillers read columns 0, 1, 1, 1 and the perspective ones
    // columns 2, 3, 4, 5 (u/z x R[1048] steps a column a pixel), so
    // texel 0 comes first in both. Running colours 128 light to half,
    // polygon alpha 16 blends 15 of 32 over the grey below, and the fifth
    // pixel's stored depth is never passed.
    const std::vector<uint16_t> palette = {rgb(2, 4, 6), rgb(30, 0, 10), rgb(0, 20, 30), rgb(16, 16, 16), rgb(31, 31, 31), 0, 0, 0};
    TextureImage image = solidTexture(8, 8, 0, palette, 0);
    const uint8_t row[8] = {0, 1, 0, 2, 3, 4, 0, 0};
    for (int i = 0; i < 8; i++) image.texels[i] = row[i];
    useTexture(image);
    renderer->polygonAlpha = 16;
    // The affine fillers keep only the low 16 bits of u: the start 268302 becomes 6158 and the
    // step 3088, or 0.75 and 0.38 of a column, giving columns 0, 1, 1, 1. Changing either number
    // moves both the affine and the perspective columns.
    renderer->spanSteps = SpanSteps{0, 134160, 0, 0, 0, 0};
    const uint16_t grey = rgb(10, 10, 10);
    const uint32_t z = 1048 << 12;
    struct EntryCase {
        int entry;
        uint16_t pixels[4];
        const char* depth;  // per pixel: Z written, or . left
    };
    // The shift rounds down for negative differences too. With a = 15 over grey 10, a channel of
    // 30 gives 10 + (300 >> 5) = 19, while 0 gives 10 + (-150 >> 5) = 10 - 5 = 5.
    const uint16_t half1 = rgb(15, 0, 5), half2 = rgb(0, 10, 15), blend1 = rgb(19, 5, 10), litBlend1 = rgb(12, 5, 7);
    const EntryCase cases[] = {
        {0, {grey, grey, grey, grey}, "...."},
        {1, {grey, grey, grey, grey}, "...."},
        {2, {rgb(11, 11, 11), rgb(11, 11, 11), rgb(11, 11, 11), rgb(11, 11, 11)}, "...."},
        {3, {rgb(11, 11, 11), rgb(11, 11, 11), rgb(11, 11, 11), rgb(11, 11, 11)}, "...."},
        {4, {rgb(16, 16, 16), rgb(16, 16, 16), rgb(16, 16, 16), rgb(16, 16, 16)}, "ZZZZ"},
        {5, {rgb(16, 16, 16), rgb(16, 16, 16), rgb(16, 16, 16), rgb(16, 16, 16)}, "ZZZZ"},
        {6, {rgb(1, 2, 3), half1, half1, half1}, "ZZZZ"},
        {7, {palette[0], palette[1], palette[1], palette[1]}, "ZZZZ"},
        {8, {rgb(1, 2, 3), half2, rgb(8, 8, 8), rgb(15, 15, 15)}, "ZZZZ"},
        {9, {palette[0], palette[2], palette[3], palette[4]}, "ZZZZ"},
        {10, {grey, half1, half1, half1}, ".ZZZ"},
        {11, {grey, palette[1], palette[1], palette[1]}, ".ZZZ"},
        {12, {grey, half2, rgb(8, 8, 8), rgb(15, 15, 15)}, ".ZZZ"},
        {13, {grey, palette[2], palette[3], palette[4]}, ".ZZZ"},
        {14, {rgb(5, 6, 6), litBlend1, litBlend1, litBlend1}, "...."},
        {15, {rgb(5, 6, 6), rgb(5, 10, 12), rgb(9, 9, 9), rgb(12, 12, 12)}, "...."},
        {16, {grey, litBlend1, litBlend1, litBlend1}, "...."},
        {17, {grey, rgb(5, 10, 12), rgb(9, 9, 9), rgb(12, 12, 12)}, "...."},
        {18, {rgb(6, 7, 8), blend1, blend1, blend1}, "...."},
        {19, {rgb(6, 7, 8), rgb(5, 14, 19), rgb(12, 12, 12), rgb(19, 19, 19)}, "...."},
        {20, {grey, blend1, blend1, blend1}, "...."},
        {21, {grey, rgb(5, 14, 19), rgb(12, 12, 12), rgb(19, 19, 19)}, "...."},
    };
    for (const EntryCase& c : cases) {
        for (int x = 0; x < 5; x++) {
            pixel(x, 0) = grey;
            // The largest depth cannot be exceeded, so the fifth pixel must stay grey for every
            // entry although the span covers it.
            depth(x, 0) = x < 4 ? 0 : ~0u;
        }
        // u/z 268302 x R[1048] is column 2; as affine u << 16 it is 0.75.
        run(renderer->spanTable[c.entry], EdgeRecord{0, static_cast<int32_t>(z), 268302, 0, 128 << 16, 128 << 16, 128 << 16}, 0, 5);
        for (int x = 0; x < 4; x++) {
            EXPECT_EQ(pixel(x, 0), c.pixels[x]) << "entry " << c.entry << ", pixel " << x;
            EXPECT_EQ(depth(x, 0), c.depth[x] == 'Z' ? z : 0u) << "entry " << c.entry << ", pixel " << x;
        }
        EXPECT_EQ(pixel(4, 0), grey) << "entry " << c.entry;
        EXPECT_EQ(depth(4, 0), ~0u) << "entry " << c.entry;
    }
    // Entries past the named ones draw nothing.
    for (int entry = 22; entry < kSpanTableSize; entry++) {
        pixel(0, 0) = grey;
        run(renderer->spanTable[entry], EdgeRecord{0, static_cast<int32_t>(z), 0, 0, 0, 0, 0}, 0, 4);
        EXPECT_EQ(pixel(0, 0), grey) << "entry " << entry;
    }
}

// The generic table names the fillers; the eight-lane one puts their twins
// in entries 2 to 21, where the processor has them, and keeps the rest.
TEST_F(SpanFillersTest, SpanTableNamesEveryFiller) {
    // The order is a bit pattern. From 6, bit 0 of entry - 6 is unlit, bit 1 perspective and bit 2
    // keyed; from 14, bit 0 of entry - 14 is perspective, bit 1 keyed and bit 2 unlit. The two
    // groups differ, so an entry number cannot be carried from one to the other by adding 8.
    const SpanFunction named[22] = {
        Renderer::spanNothing, Renderer::spanNothing, Renderer::spanGouraudTranslucent, Renderer::spanGouraudTranslucent,
        Renderer::spanGouraud, Renderer::spanGouraud, Renderer::spanTexturedAffineLit, Renderer::spanTexturedAffine,
        Renderer::spanTexturedPerspectiveLit, Renderer::spanTexturedPerspective, Renderer::spanTexturedAffineLitKeyed,
        Renderer::spanTexturedAffineKeyed, Renderer::spanTexturedPerspectiveLitKeyed, Renderer::spanTexturedPerspectiveKeyed,
        Renderer::spanAlphaAffineLit, Renderer::spanAlphaPerspectiveLit, Renderer::spanAlphaAffineLitKeyed,
        Renderer::spanAlphaPerspectiveLitKeyed, Renderer::spanAlphaAffine, Renderer::spanAlphaPerspective,
        Renderer::spanAlphaAffineKeyed, Renderer::spanAlphaPerspectiveKeyed};
    // The lane choice is kept outside the renderer, so it is saved here and put back at the end
    // for whatever runs next.
    const bool wasWide = wideLanes();
    useWideLanes(false);
    // useWideLanes only records the choice; the table changes when the functions are installed
    // again.
    renderer->installSpanFunctions();
    for (int entry = 0; entry < kSpanTableSize; entry++)
        EXPECT_EQ(renderer->spanTable[entry], entry < 22 ? named[entry] : Renderer::spanNothing) << "entry " << entry;
    useWideLanes(true);
    // Asking for wide lanes is a request: it holds only where the processor has them, and the
    // table must then match the generic one.
    EXPECT_EQ(wideLanes(), wideLanesAvailable());
    renderer->installSpanFunctions();
    for (int entry = 0; entry < kSpanTableSize; entry++) {
        const bool twin = wideLanesAvailable() && entry >= 2 && entry < 22;
        if (twin) EXPECT_NE(renderer->spanTable[entry], named[entry]) << "entry " << entry;
        else EXPECT_EQ(renderer->spanTable[entry], entry < 22 ? named[entry] : Renderer::spanNothing) << "entry " << entry;
    }
    // Entries 2 and 3, and 4 and 5, share one filler each; the wide table has to keep these pairs.
    EXPECT_EQ(renderer->spanTable[2], renderer->spanTable[3]);
    EXPECT_EQ(renderer->spanTable[4], renderer->spanTable[5]);
    EXPECT_EQ(renderer->setupTable[3], Renderer::drawSpriteRect);
    useWideLanes(wasWide);
}

}  // namespace
