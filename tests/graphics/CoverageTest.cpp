// Adjacent triangles cover every pixel of their union once: no gap between
// them and no pixel drawn twice along a seam, on screen and through
// clipping.
#include "tests/graphics/GraphicsFixture.h"

#include <string>
#include <vector>

namespace {

class CoverageTest : public RendererFixture {
protected:
    void SetUp() override {
        RendererFixture::SetUp();
        counts.assign(400 * 240, 0);
    }
    // Draws one triangle alone on a cleared frame and counts its pixels.
    void count(Vertex& a, Vertex& b, Vertex& c) {
        std::fill(frame.begin(), frame.end(), 0);
        renderer->beginFrame();
        Triangle t;
        Vertex* v[3] = {&a, &b, &c};
        for (int k = 0; k < 3; k++) t.corners[k].vertex = v[k];
        t.mode = triangleMode(0, 0, 4, 5);
        renderer->drawPrimitive(t);
        for (size_t i = 0; i < frame.size(); i++) counts[i] += frame[i] != 0;
    }
    // A screen-space corner: camera (16 x, -16 y) lands on pixel (x, y).
    static Vertex onScreen(int32_t x, int32_t y) {
        Vertex v{};
        v.cameraX = x * 16;
        v.cameraY = -y * 16;
        v.cameraZ = -16000;
        return v;
    }
    // A corner in front of the camera (world units), transformed.
    Vertex inView(int32_t x, int32_t y, int32_t z) {
        Vertex v{};
        v.modelX = x;
        v.modelY = y;
        v.modelZ = z;
        renderer->currentMatrix() = Matrix::identity();
        renderer->transformVertex(v);
        return v;
    }
    // Faults of a convex union: a pixel drawn twice, or one left out
    // between drawn pixels of its row.
    std::string faults() const {
        std::string out;
        for (int y = 0; y < 240; y++) {
            int first = -1, last = -1;
            for (int x = 0; x < 400; x++) {
                const uint8_t n = counts[static_cast<size_t>(y) * 400 + x];
                if (n > 1) out += "twice " + std::to_string(x) + "," + std::to_string(y) + " ";
                if (n > 0) {
                    if (first < 0) first = x;
                    last = x;
                }
            }
            for (int x = first; first >= 0 && x <= last; x++)
                if (counts[static_cast<size_t>(y) * 400 + x] == 0)
                    out += "gap " + std::to_string(x) + "," + std::to_string(y) + " ";
        }
        return out;
    }
    int32_t covered() const {
        int32_t n = 0;
        for (uint8_t c : counts) n += c != 0;
        return n;
    }
    std::vector<uint8_t> counts;
};

TEST_F(CoverageTest, FanOnScreenCoversItsOuterTriangleOnce) {
    renderer->projectionMode = 1;
    // The middle triangle is a sliver one pixel wide at its flat bottom.
    Vertex v[5] = {onScreen(100, 0), onScreen(40, 200), onScreen(159, 200), onScreen(160, 200), onScreen(220, 200)};
    for (int k = 1; k < 4; k++) count(v[0], v[k], v[k + 1]);
    EXPECT_EQ(faults(), "");
    // The same pixels as the outer triangle drawn alone: its edges are the
    // fan's outer edges.
    const std::vector<uint8_t> fan = counts;
    counts.assign(counts.size(), 0);
    count(v[0], v[1], v[4]);
    EXPECT_TRUE(counts == fan);
}

TEST_F(CoverageTest, QuadOnScreenCoversTheSamePixelsEitherWaySplit) {
    renderer->projectionMode = 1;
    struct QuadCase {
        int32_t xy[4][2];
    };
    const QuadCase cases[] = {
        // A flat bottom 191 rows high beside a diagonal seam.
        {{{150, 10}, {320, 120}, {250, 201}, {20, 201}}},
        // Split along 0-2, one half is a sliver less than a pixel wide at
        // its middle row that still covers pixels.
        {{{103, 51}, {0, 166}, {0, 167}, {200, 200}}},
        {{{100, 0}, {103, 100}, {101, 230}, {99, 120}}},
    };
    for (const QuadCase& c : cases) {
        Vertex v[4];
        for (int k = 0; k < 4; k++) v[k] = onScreen(c.xy[k][0], c.xy[k][1]);
        counts.assign(counts.size(), 0);
        count(v[0], v[1], v[2]);
        count(v[0], v[2], v[3]);
        EXPECT_EQ(faults(), "") << c.xy[0][0];
        const std::vector<uint8_t> first = counts;
        counts.assign(counts.size(), 0);
        count(v[0], v[1], v[3]);
        count(v[1], v[2], v[3]);
        EXPECT_EQ(faults(), "") << c.xy[0][0];
        EXPECT_TRUE(counts == first) << c.xy[0][0];
        EXPECT_GT(covered(), 0);
    }
}

TEST_F(CoverageTest, FanThroughClipping) {
    // A fan whose rim runs on one line below the eye, out through both side
    // planes, with rim points about a pixel apart: slivers with flat
    // bottoms, the outer ones cut by the left and right planes.
    const int32_t rim[] = {-3000, -700, -306, -300, 0, 5, 10, 15, 450, 456, 3000};
    Vertex apex = inView(0, 400, -1500);
    std::vector<Vertex> v;
    for (int32_t x : rim) v.push_back(inView(x, -300, -1500));
    ASSERT_TRUE(v.front().clipFlags & kClipLeft);
    ASSERT_TRUE(v.back().clipFlags & kClipRight);
    for (size_t k = 0; k + 1 < v.size(); k++) count(apex, v[k], v[k + 1]);
    EXPECT_EQ(faults(), "");
    EXPECT_GT(covered(), 10000);
}

TEST_F(CoverageTest, QuadsThroughClipping) {
    // Seeded quads on tilted planes, crossing the near and side planes.
    uint32_t seed = 99;
    auto next = [&](int32_t lo, int32_t hi) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int32_t>(lo + static_cast<int64_t>((seed >> 8) % static_cast<uint64_t>(int64_t{hi} - lo + 1)));
    };
    int32_t clipped = 0;
    for (int n = 0; n < 400; n++) {
        counts.assign(counts.size(), 0);
        // Corners near a circle a quarter turn apart keep the halves fat:
        // whole-pixel corners of a thin quad may fold over its diagonal.
        const int32_t cx = next(-1500, 1500), cy = next(-900, 900), cz = next(-2500, 300);
        const int32_t radius = next(200, 1500), tilt = next(-600, 600), base = next(0, 4095);
        Vertex v[4];
        uint32_t any = 0, dropped = 0;
        for (int k = 0; k < 4; k++) {
            const int32_t angle = base + k * 1024 + next(-300, 300);
            const int32_t x = cx + ((radius * cosFixed(angle)) >> 12), y = cy + ((radius * sinFixed(angle)) >> 12);
            v[k] = inView(x, y, cz + (((x - cx) * tilt) >> 10));
            any |= v[k].clipFlags;
            dropped |= v[k].clipFlags & kClipDropped;
        }
        if (dropped) continue;
        count(v[0], v[1], v[2]);
        count(v[0], v[2], v[3]);
        clipped += any != 0 && covered() > 0;
        EXPECT_EQ(faults(), "") << "quad " << n;
    }
    EXPECT_GT(clipped, 150);
}

}  // namespace
