#include "graphics/Texture.h"
#include "tests/graphics/GraphicsFixture.h"
#include "tools/formats/TextureWriter.h"

#include <vector>

namespace {

// The fixture under this file's name, which a filter by it finds.
class PipelineStressTest : public RendererFixture {};

// Random triangles of every mode, anywhere around the camera, must stay
// inside the frame and depth buffers: guard words around the frame and the
// depth buffer's spare tail stay untouched. A viewport shorter than the
// screen may have a frame buffer of its own rows only: that one ends where
// its last row does, so that the sanitizer build sees a read past it.
TEST_F(PipelineStressTest, RandomTrianglesStayInsideTheBuffers) {
    for (const int32_t height : {240, 100}) {
        constexpr size_t kGuard = 64;
        const size_t after = height == 240 ? kGuard : 0;
        std::vector<uint16_t> guarded(kGuard + 400 * static_cast<size_t>(height) + after, 0xABCD);
        renderer->setViewport(guarded.data() + kGuard, 0, 0, 400, height);

        TextureImage image = solidTexture(16, 16, 1, std::vector<uint16_t>(32, 0x7FFF), 0);
        for (size_t i = 0; i < image.texels.size(); i++) image.texels[i] = static_cast<uint8_t>(i * 37);
        const std::vector<uint8_t> bytes = writeTexture(image);
        Texture* texture = createZeroed<Texture>();
        ASSERT_EQ(texture->load(bytes.data(), static_cast<uint32_t>(bytes.size())), 0);

        uint32_t seed = 12345;
        auto next = [&](int32_t lo, int32_t hi) {
            seed = seed * 1103515245u + 12345u;
            return static_cast<int32_t>(lo + static_cast<int64_t>(seed % static_cast<uint64_t>(int64_t{hi} - lo + 1)));
        };
        int32_t drawn = 0;
        for (int frame = 0; frame < 40; frame++) {
            renderer->beginFrame();
            renderer->currentMatrix() = Matrix::identity();
            renderer->queueTranslucent = static_cast<uint8_t>(frame & 1);
            renderer->polygonAlpha = next(0, 31);
            for (int n = 0; n < 300; n++) {
                renderer->currentTexture = next(0, 9) == 0 ? nullptr : texture;
                Vertex v[3]{};
                Triangle t;
                for (int k = 0; k < 3; k++) {
                    v[k].modelX = next(-3000, 3000);
                    v[k].modelY = next(-3000, 3000);
                    v[k].modelZ = next(-9000, 300);
                    renderer->transformVertex(v[k]);
                    t.corners[k].vertex = &v[k];
                    t.corners[k].u = static_cast<uint16_t>(next(0, 65535));
                    t.corners[k].v = static_cast<uint16_t>(next(0, 65535));
                    t.corners[k].r = static_cast<uint8_t>(next(0, 255));
                    t.corners[k].anchor = static_cast<uint8_t>(next(0, 255));
                }
                t.flags = static_cast<uint32_t>(next(0, 1));
                t.mode = static_cast<uint32_t>(next(0, 0x7FFFFFFF)) << 1 | static_cast<uint32_t>(next(0, 1));
                t.paletteRow = static_cast<uint8_t>(next(0, 3));
                const uint32_t a = v[0].clipFlags, b = v[1].clipFlags, c = v[2].clipFlags;
                if ((a & b & c) != 0 || ((a | b | c) & kClipDropped)) continue;
                renderer->drawPrimitive(t);
            }
            drawn += renderer->trianglesDrawn;
            renderer->flushQueue();
        }
        EXPECT_GT(drawn, 1000);
        for (size_t i = 0; i < kGuard; i++) ASSERT_EQ(guarded[i], 0xABCD);
        for (size_t i = 0; i < after; i++) ASSERT_EQ(guarded[guarded.size() - 1 - i], 0xABCD);
        const uint32_t* tail = renderer->depthBuffer + 400 * 240;
        for (int32_t i = 0; i < (renderer->depthBufferSize - 400 * 240 * 4) / 4; i++) ASSERT_EQ(tail[i], 0u);
        destroyZeroed(texture);
    }
}

}  // namespace
