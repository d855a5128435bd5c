#include "graphics/Texture.h"
#include "tests/graphics/GraphicsFixture.h"
#include "tests/support/TextureWriter.h"

namespace {

constexpr uint16_t kWhite = 0x7FFF;

uint16_t rgb(uint32_t r, uint32_t g, uint32_t b) { return static_cast<uint16_t>(r | g << 5 | b << 10); }

class SpanTest : public RendererFixture {
protected:
    void TearDown() override {
        destroyZeroed(texture);
        RendererFixture::TearDown();
    }
    // Loads a texture into the pools and makes it current.
    void useTexture(const TextureImage& image) {
        const std::vector<uint8_t> bytes = writeTexture(image);
        destroyZeroed(texture);
        texture = createZeroed<Texture>();
        ASSERT_EQ(texture->load(bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
        renderer->currentTexture = texture;
    }
    // One row of pixels x0 .. x1 - 1 on row 0.
    EdgeRecord run(SpanFunction span, EdgeRecord left, int32_t x0, int32_t x1) {
        left.x = x0 << 16;
        int32_t right = x1 << 16;
        const EdgeRecord step{};
        span(*renderer, left, step, 0, 1, right, 0);
        return left;
    }
    static EdgeRecord colours(int32_t r, int32_t g, int32_t b, int32_t z = 1000) { return EdgeRecord{0, z, 0, 0, r, g, b}; }
    Texture* texture = nullptr;
};

TEST_F(SpanTest, DepthTestIsStrict) {
    renderer->spanSteps = SpanSteps{1, 0, 0, 0, 0, 0};
    depth(0, 0) = 1000;
    depth(1, 0) = 1000;
    run(Renderer::spanGouraud, colours(255 << 16, 0, 0), 0, 2);
    EXPECT_EQ(pixel(0, 0), 0);
    EXPECT_EQ(depth(0, 0), 1000u);
    EXPECT_EQ(pixel(1, 0), 31);
    EXPECT_EQ(depth(1, 0), 1001u);
}

TEST_F(SpanTest, GouraudTakesTheTopFiveBits) {
    run(Renderer::spanGouraud, colours(255 << 16, 128 << 16, -(5 << 16)), 0, 1);
    EXPECT_EQ(pixel(0, 0), rgb(31, 16, 0));
}

TEST_F(SpanTest, TranslucentGouraudIsAQuarterOfTheNewColour) {
    struct Case {
        int32_t colour;
        uint32_t channel;
    };
    const Case cases[] = {{0, 23}, {255, 31}, {128, 27}};  // (24 x 31 + c) >> 5
    for (const Case& c : cases) {
        pixel(0, 0) = kWhite;
        depth(0, 0) = 0;
        run(Renderer::spanGouraudTranslucent, colours(c.colour << 16, c.colour << 16, c.colour << 16), 0, 1);
        EXPECT_EQ(pixel(0, 0), rgb(c.channel, c.channel, c.channel)) << c.colour;
        EXPECT_EQ(depth(0, 0), 0u);
    }
}

TEST_F(SpanTest, LightingScalesEachChannel) {
    useTexture(solidTexture(8, 8, 0, {0, kWhite}, 1));
    struct Case {
        int32_t colour;  // 16.16
        uint32_t channel;
    };
    // ((colour >> 14) x 31) >> 10.
    const Case cases[] = {{255 << 16, 30}, {264 << 16, 31}, {128 << 16, 15}, {0, 0}};
    for (const Case& c : cases) {
        depth(0, 0) = 0;
        run(Renderer::spanTexturedAffineLit, colours(c.colour, c.colour, c.colour), 0, 1);
        EXPECT_EQ(pixel(0, 0), rgb(c.channel, c.channel, c.channel)) << c.colour;
        EXPECT_EQ(depth(0, 0), 1000u);
    }
}

TEST_F(SpanTest, NegativeLightStartsAgainFromZero) {
    useTexture(solidTexture(8, 8, 0, {0, kWhite}, 1));
    renderer->spanSteps = SpanSteps{0, 0, 0, 20 << 16, 0, 0};
    run(Renderer::spanTexturedPerspectiveLit, colours(-(10 << 16), 0, 0), 0, 2);
    EXPECT_EQ(pixel(0, 0), 0);
    EXPECT_EQ(pixel(1, 0), rgb(2, 0, 0));  // 20 << 16, not 10 << 16
}

TEST_F(SpanTest, FormatOneAlpha) {
    std::vector<uint16_t> palette(32, 0);
    palette[3] = kWhite;
    TextureImage image = solidTexture(8, 8, 1, palette, (1 << 5) | 3);  // alpha 4
    image.texels[1] = 3;                                                 // alpha 0
    useTexture(image);
    renderer->spanSteps.u = 128 << 6;  // one texel a pixel
    struct Case {
        int32_t polygonAlpha;
        uint16_t first;
    };
    // a = (4 x polygon) >> 5 must be above 2; the blend from black is (31 x a) >> 5.
    const Case cases[] = {{31, rgb(2, 2, 2)}, {16, 0}};
    for (const Case& c : cases) {
        pixel(0, 0) = pixel(1, 0) = 0;
        renderer->polygonAlpha = c.polygonAlpha;
        run(Renderer::spanAlphaAffine, colours(0, 0, 0), 0, 2);
        EXPECT_EQ(pixel(0, 0), c.first) << c.polygonAlpha;
        EXPECT_EQ(pixel(1, 0), 0);
        EXPECT_EQ(depth(0, 0), 0u);
    }
}

TEST_F(SpanTest, FormatSixAndOpaqueAlpha) {
    useTexture(solidTexture(8, 8, 6, {0, 0, kWhite, 0, 0, 0, 0, 0}, (31 << 3) | 2));
    renderer->polygonAlpha = 31;
    run(Renderer::spanAlphaPerspective, colours(0, 0, 0), 0, 1);
    EXPECT_EQ(pixel(0, 0), rgb(29, 29, 29));  // a = 30: 31 x 30 >> 5

    // Any other format counts every texel as alpha 31: the polygon alpha alone.
    useTexture(solidTexture(8, 8, 0, {0, kWhite}, 1));
    renderer->polygonAlpha = 16;
    pixel(0, 0) = 0;
    run(Renderer::spanAlphaAffineLit, colours(255 << 16, 255 << 16, 255 << 16), 0, 1);
    EXPECT_EQ(pixel(0, 0), rgb(14, 14, 14));  // lit 30, a = 15: 30 x 15 >> 5
}

TEST_F(SpanTest, ColourKeyLeavesPixelAndDepth) {
    useTexture(solidTexture(8, 8, 0, {0x1234, kWhite}, 0));
    pixel(0, 0) = 77;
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

TEST_F(SpanTest, TextureCoordinatesWrapAndPerspectiveAddresses) {
    TextureImage image = solidTexture(8, 8, 0, {}, 0);
    image.entryByte = 16;
    image.palettes[0].resize(16);
    for (int i = 0; i < 16; i++) image.palettes[0][i] = static_cast<uint16_t>(i);
    for (int i = 0; i < 64; i++) image.texels[i] = static_cast<uint8_t>((i & 7) + 1);
    useTexture(image);
    EdgeRecord e = colours(0, 0, 0);
    e.u = (1024 + 384) << 6;  // one repeat and three eighths
    run(Renderer::spanTexturedAffine, e, 0, 1);
    EXPECT_EQ(pixel(0, 0), 4);
    // u/z = 512 x Z at depth index 1000: Z = 1048, R[1048] = 4002;
    // (536576 x 4002) >> 29 = 3 (just under the half).
    const int32_t z = 1048;
    e = EdgeRecord{0, z << 12, 512 * z, 0, 0, 0, 0};
    depth(1, 0) = 0;
    run(Renderer::spanTexturedPerspective, e, 1, 2);
    EXPECT_EQ(pixel(1, 0), 4);
}

TEST_F(SpanTest, EmptyRowsStillAdvanceBothEdges) {
    EdgeRecord left = colours(255 << 16, 0, 0);
    left.x = 10 << 16;
    const EdgeRecord step{1 << 16, 3, 0, 0, 7, 0, 0};
    int32_t right = 10 << 16;
    Renderer::spanGouraud(*renderer, left, step, 5, 2, right, 1 << 15);
    EXPECT_EQ(left.x, 12 << 16);
    EXPECT_EQ(left.z, 1006);
    EXPECT_EQ(left.r, (255 << 16) + 14);
    EXPECT_EQ(right, 11 << 16);
    for (uint16_t p : frame) ASSERT_EQ(p, 0);
}

TEST_F(SpanTest, TexturedSpansWithoutATextureAreSkipped) {
    renderer->currentTexture = nullptr;
    const SpanFunction spans[] = {Renderer::spanTexturedAffine, Renderer::spanTexturedPerspectiveLitKeyed,
                                  Renderer::spanAlphaAffine, Renderer::spanAlphaPerspectiveLitKeyed};
    for (SpanFunction span : spans) {
        const EdgeRecord after = run(span, colours(0, 0, 0), 0, 10);
        EXPECT_EQ(after.x, 0);  // one row, no step
    }
    for (uint16_t p : frame) ASSERT_EQ(p, 0);
}

TEST_F(SpanTest, WholeByteFillersReadPastThePalette) {
    // Format 1 keeps alpha in the top bits: 0xE3 is index 3 of 32 colours for
    // the alpha fillers, but entry 227 for the others, past the palette.
    std::vector<uint16_t> palette(32, 0);
    palette[3] = kWhite;
    useTexture(solidTexture(8, 8, 1, palette, 0xE3));
    texture->currentPalette[227] = 0x0ABC;
    run(Renderer::spanTexturedAffine, colours(0, 0, 0), 0, 2);
    EXPECT_EQ(pixel(0, 0), 0x0ABC);
    EXPECT_EQ(depth(0, 0), 1000u);
    run(Renderer::spanTexturedPerspectiveKeyed, colours(0, 0, 0, 1001), 1, 2);
    EXPECT_EQ(pixel(1, 0), 0x0ABC);
    EXPECT_EQ(depth(1, 0), 1001u);
    run(Renderer::spanAlphaAffine, colours(0, 0, 0), 4, 8);
    EXPECT_EQ(pixel(4, 0), rgb(26, 26, 26));  // alpha 28: a = 27, 31 x 27 >> 5
}

TEST_F(SpanTest, SpanTableNamesEveryFiller) {
    EXPECT_EQ(renderer->spanTable[2], renderer->spanTable[3]);
    EXPECT_EQ(renderer->spanTable[4], Renderer::spanGouraud);
    EXPECT_EQ(renderer->spanTable[17], Renderer::spanAlphaPerspectiveLitKeyed);
    EXPECT_EQ(renderer->spanTable[21], Renderer::spanAlphaPerspectiveKeyed);
    EXPECT_EQ(renderer->spanTable[31], Renderer::spanNothing);
    EXPECT_EQ(renderer->setupTable[3], Renderer::drawSpriteRect);
}

}  // namespace
