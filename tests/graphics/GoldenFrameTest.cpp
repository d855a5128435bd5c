// Whole frames pinned by their hashes: the benchmark scenes, a mixed scene
// of every setup kind, span pair and clip path, every span table entry over
// full rows, and the blit of a frame in both layouts. Any change of a single
// pixel or depth value shows here; faster code must leave them all alone.
#include "core/Shell.h"
#include "graphics/Camera.h"
#include "graphics/Texture.h"
#include "tests/graphics/GraphicsFixture.h"
#include "tests/support/RenderScenes.h"
#include "tools/formats/TextureWriter.h"

#include <cinttypes>
#include <cstdio>
#include <vector>

namespace {

class GoldenFrameTest : public RendererFixture {
protected:
    void TearDown() override {
        for (Texture* t : textures) destroyZeroed(t);
        RendererFixture::TearDown();
    }
    uint64_t frameHash() const { return hashBytes(frame.data(), frame.size() * sizeof(uint16_t)); }
    uint64_t depthHash() const { return hashBytes(renderer->depthBuffer, sizeof(uint32_t) * 400 * 240); }
    Texture* keep(Texture* t) {
        textures.push_back(t);
        return t;
    }
    std::vector<Texture*> textures;
};

std::string hex(uint64_t h) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016" PRIX64, h);
    return text;
}

TEST_F(GoldenFrameTest, TriangleSceneAndItsBlits) {
    RenderScene scene;
    buildTriangleScene(scene, keep(makeBrickTexture(0)));
    drawScene(*renderer, scene, frame.data(), 400 * 240);
    EXPECT_EQ(hex(frameHash()), "0x7E9DF477809DEEEB");
    EXPECT_EQ(hex(depthHash()), "0x4576FB0AB83AA551");
    EXPECT_EQ(renderer->trianglesDrawn, 2198);

    std::vector<uint16_t> display(800 * 480, 0xABCD);
    scaleFrame(frame.data(), 400, 240, display.data(), 800, 480);
    EXPECT_EQ(hex(hashBytes(display.data(), display.size() * 2)), "0x076FF868F0AD455D");
    // The portrait layout reads the same pixels as a 240 x 400 frame.
    std::fill(display.begin(), display.end(), 0xABCD);
    scaleFrame(frame.data(), 240, 400, display.data(), 800, 480);
    EXPECT_EQ(hex(hashBytes(display.data(), display.size() * 2)), "0x85678E66E9548D7A");
}

TEST_F(GoldenFrameTest, GridScene) {
    RenderScene scene;
    buildGridScene(scene, keep(makeBrickTexture(0)));
    drawScene(*renderer, scene, frame.data(), 400 * 240);
    EXPECT_EQ(hex(frameHash()), "0x2D0F4B7A130E9933");
    EXPECT_EQ(hex(depthHash()), "0xE68659009CBB2E46");
    EXPECT_EQ(renderer->trianglesDrawn, 1367);
}

// Seeded triangles around the camera through every setup kind with random
// span entries, billboards of both sprite kinds, the translucent queue and
// drawTriangle, over textures of the opaque and both alpha formats and of
// several shapes.
TEST_F(GoldenFrameTest, MixedScene) {
    Texture* brick = keep(makeBrickTexture(0));
    Texture* alphaBrick = keep(makeBrickTexture(6));
    TextureImage formatOne = solidTexture(32, 16, 1, std::vector<uint16_t>(32, 0), 0);
    formatOne.palettes.push_back(std::vector<uint16_t>(32, 0));
    for (int p = 0; p < 2; p++)
        for (int i = 0; i < 32; i++) formatOne.palettes[p][i] = static_cast<uint16_t>((i * 997 + p * 4321) & 0x7FFF);
    for (size_t i = 0; i < formatOne.texels.size(); i++) formatOne.texels[i] = static_cast<uint8_t>((i * 37) ^ (i >> 3));
    TextureImage tall = solidTexture(8, 128, 0, std::vector<uint16_t>(256, 0), 0);
    for (int i = 0; i < 256; i++) tall.palettes[0][i] = static_cast<uint16_t>(i * 129);
    for (size_t i = 0; i < tall.texels.size(); i++) tall.texels[i] = static_cast<uint8_t>(i * 7 + (i >> 4));
    Texture* made[2] = {};
    const TextureImage* images[2] = {&formatOne, &tall};
    for (int k = 0; k < 2; k++) {
        const std::vector<uint8_t> bytes = writeTexture(*images[k]);
        made[k] = keep(createZeroed<Texture>());
        ASSERT_EQ(made[k]->load(bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
    }
    Texture* pool[4] = {brick, alphaBrick, made[0], made[1]};

    uint32_t seed = 777;
    auto next = [&](int32_t lo, int32_t hi) {
        seed = seed * 1103515245u + 12345u;
        return lo + static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(hi - lo + 1));
    };
    const uint32_t kinds[5] = {0, 1, 2, 5, 6};
    for (int pass = 0; pass < 4; pass++) {
        renderer->camera->view = Matrix::identity();
        renderer->beginFrame();
        renderer->queueTranslucent = static_cast<uint8_t>(pass & 1);
        for (int n = 0; n < 400; n++) {
            renderer->currentTexture = pool[next(0, 3)];
            renderer->polygonAlpha = next(0, 31);
            Vertex v[3]{};
            Triangle t;
            const int32_t cz = next(-4000, -100);
            for (int k = 0; k < 3; k++) {
                const int32_t x = next(-1200, 1200);
                v[k].modelX = x + (cz * next(-2, 2)) / 3;
                v[k].modelY = next(-800, 800);
                v[k].modelZ = cz + next(-400, 400);
                renderer->transformVertex(v[k]);
                t.corners[k].vertex = &v[k];
                t.corners[k].u = static_cast<uint16_t>(next(0, 4000));
                t.corners[k].v = static_cast<uint16_t>(next(0, 4000));
                t.corners[k].r = static_cast<uint8_t>(next(0, 255));
                t.corners[k].g = static_cast<uint8_t>(next(0, 255));
                t.corners[k].b = static_cast<uint8_t>(next(0, 255));
                t.corners[k].anchor = static_cast<uint8_t>(next(0, 255));
            }
            t.flags = static_cast<uint32_t>(next(0, 1));
            t.paletteRow = static_cast<uint8_t>(next(0, 2));
            if (next(0, 9) == 0) {
                // A billboard: corner 2 holds its size and alignment.
                t.corners[2].u = static_cast<uint16_t>(next(16, 2000));
                t.corners[2].v = static_cast<uint16_t>(next(16, 2000));
                t.mode = triangleMode(1, static_cast<uint32_t>(next(3, 4)), 0, 0);
            } else {
                const uint32_t kind = kinds[next(0, 4)];
                const uint32_t affine = kind == 0 ? static_cast<uint32_t>(next(2, 5)) : static_cast<uint32_t>(next(6, 21));
                const uint32_t perspective = static_cast<uint32_t>(next(6, 21));
                t.mode = triangleMode(0, kind, affine, perspective);
            }
            const uint32_t a = v[0].clipFlags, b = v[1].clipFlags, c = v[2].clipFlags;
            if ((a & b & c) != 0 || ((a | b | c) & kClipDropped)) continue;
            if (next(0, 19) == 0) {
                const int32_t red = next(0, 255), green = next(0, 255), blue = next(0, 255);
                renderer->drawTriangle(v[0], v[1], v[2], red, green, blue, next(0, 1) == 1);
            } else {
                renderer->drawPrimitive(t);
            }
        }
        renderer->flushQueue();
    }
    EXPECT_EQ(hex(frameHash()), "0xB2CB96AC0B1558A6");
    EXPECT_EQ(hex(depthHash()), "0x156973DDD41466DE");
}

// Each span table entry over all 240 rows of 400 pixels, starting at a
// skewed left edge, over a frame and depth buffer of stripes, with running
// colours that cross zero, texels of 0 among the bricks, and reciprocal
// depths that leave the reciprocal table in the lower rows.
TEST_F(GoldenFrameTest, EverySpanEntryOverFullRows) {
    Texture* opaque = keep(makeBrickTexture(0));
    Texture* alpha = keep(makeBrickTexture(6));
    for (int i = 0; i < 64 * 64; i += 5) opaque->texels[i] = alpha->texels[i] = 0;
    renderer->polygonAlpha = 20;
    const char* expected[22][2] = {
        {"0x715FEE4EA474B279", "0xF73F1E54F023506A"},  // 0
        {"0x715FEE4EA474B279", "0xF73F1E54F023506A"},  // 1
        {"0xD9DF03862FC7B885", "0xF73F1E54F023506A"},  // 2
        {"0xD9DF03862FC7B885", "0xF73F1E54F023506A"},  // 3
        {"0x9813FF9F5298FAF9", "0x1B0098699F3FCA76"},  // 4
        {"0x9813FF9F5298FAF9", "0x1B0098699F3FCA76"},  // 5
        {"0x3608896917EBD43F", "0x1B0098699F3FCA76"},  // 6
        {"0xBEC5289BF30917D6", "0x1B0098699F3FCA76"},  // 7
        {"0x18F6923D3F593BE1", "0x1B0098699F3FCA76"},  // 8
        {"0xAA5E7D4074E3074E", "0x1B0098699F3FCA76"},  // 9
        {"0xF0EF483226693F50", "0x6EB4E3C35607FB66"},  // 10
        {"0xD8DB96F688A11B29", "0x6EB4E3C35607FB66"},  // 11
        {"0xD6E90240CE695105", "0x84EB1748EA0B692A"},  // 12
        {"0xCBA8F0B5D7F08B9C", "0x84EB1748EA0B692A"},  // 13
        {"0x88B3346A25F9CE44", "0xF73F1E54F023506A"},  // 14
        {"0xB475C91870F732DF", "0xF73F1E54F023506A"},  // 15
        {"0xDF5C221E2A767600", "0xF73F1E54F023506A"},  // 16
        {"0x7AB0E332DF0855E5", "0xF73F1E54F023506A"},  // 17
        {"0x8913704CEB967FA0", "0xF73F1E54F023506A"},  // 18
        {"0x1A4E536A2058DA06", "0xF73F1E54F023506A"},  // 19
        {"0xDCD452FBF60BBF1A", "0xF73F1E54F023506A"},  // 20
        {"0xBEB483CD6AEEF39D", "0xF73F1E54F023506A"},  // 21
    };
    for (int entry = 0; entry < 22; entry++) {
        renderer->currentTexture = entry >= 14 ? alpha : opaque;
        for (int i = 0; i < 400 * 240; i++) {
            frame[i] = static_cast<uint16_t>(i * 31 + (i >> 9));
            renderer->depthBuffer[i] = (i & 64) ? 0u : (64500u << 12) + static_cast<uint32_t>(i * 7);
        }
        const bool perspective = entry == 8 || entry == 9 || entry == 12 || entry == 13 || (entry >= 14 && entry % 2 == 1);
        const int32_t zc = 64000;
        renderer->spanSteps = SpanSteps{1 << 9, perspective ? 3 * zc : 3000, perspective ? -2 * zc : 2000, -4000, 3000, 1 << 12};
        EdgeRecord left{0, 64000 << 12, 12345, 54321, 3 << 16, 200 << 16, 40 << 16};
        const EdgeRecord step{1 << 14, 1 << 15, perspective ? 5 * zc : 500, perspective ? 7 * zc : -700, 1 << 12, -(1 << 15), 1 << 10};
        int32_t right = 400 << 16;
        // The alpha entries draw their lower half over an opaque format,
        // where texel 0 is drawn unless keyed.
        renderer->spanTable[entry](*renderer, left, step, 0, 120, right, -(1 << 14));
        renderer->currentTexture = opaque;
        renderer->spanTable[entry](*renderer, left, step, 120, 120, right, -(1 << 14));
        EXPECT_EQ(hex(frameHash()), expected[entry][0]) << "entry " << entry;
        EXPECT_EQ(hex(depthHash()), expected[entry][1]) << "entry " << entry;
    }
}

// Textures of more than 65,536 texels (here 512 x 256 at two bits a
// texel) address past 16 bits; the opaque unlit entries over rows of every
// length up to the full width.
TEST_F(GoldenFrameTest, WideTextureSpans) {
    TextureImage image = solidTexture(512, 256, 2, {0x1111, 0x2222, 0x3333, 0x4444}, 0);
    for (size_t i = 0; i < image.texels.size(); i++) image.texels[i] = static_cast<uint8_t>((i * 7 + (i >> 9) * 3) & 3);
    const std::vector<uint8_t> bytes = writeTexture(image);
    Texture* wide = keep(createZeroed<Texture>());
    ASSERT_EQ(wide->load(bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
    renderer->currentTexture = wide;
    const int entries[4] = {7, 9, 11, 13};
    const char* expected[4][2] = {
        {"0xA6DA78BF406A9413", "0xC1C1E907782DF643"},
        {"0xBA65E9E691579F2D", "0xC1C1E907782DF643"},
        {"0x9C3B8EC38BDAED75", "0x940DBE0B76AEB745"},
        {"0x8F304CF6077156BB", "0xB5131FDABD5D04C4"},
    };
    for (int k = 0; k < 4; k++) {
        const int entry = entries[k];
        for (int i = 0; i < 400 * 240; i++) {
            frame[i] = 0;
            renderer->depthBuffer[i] = (i % 3) ? 0u : (60000u << 12);
        }
        const bool perspective = entry == 9 || entry == 13;
        renderer->spanSteps = SpanSteps{1 << 10, perspective ? 500000 : 2500, perspective ? 300000 : 1500, 0, 0, 0};
        // Row r ends at x = 5r / 3: every length from 0 to 399.
        EdgeRecord left{0, 59000 << 12, 777, 999, 0, 0, 0};
        const EdgeRecord step{0, 1 << 12, perspective ? 400000 : 300, perspective ? 700000 : 500, 0, 0, 0};
        int32_t right = 0;
        renderer->spanTable[entry](*renderer, left, step, 0, 240, right, (5 << 16) / 3);
        EXPECT_EQ(hex(frameHash()), expected[k][0]) << "entry " << entry;
        EXPECT_EQ(hex(depthHash()), expected[k][1]) << "entry " << entry;
    }
}

}  // namespace
