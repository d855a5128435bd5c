// The batch transform against transformVertex, vertex by vertex, on both
// lane sets: every field of every vertex (the untouched ones included) must
// come out the same, over batches of every length the lanes split into a
// different whole part and tail, and nothing past a batch may change.
#include "core/VectorLanes.h"
#include "graphics/Camera.h"
#include "tests/graphics/GraphicsFixture.h"
#include "tests/support/Numbered.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int32_t kBatchLengths[] = {0, 1, 3, 4, 5, 8, 9, 12, 16, 17, 100};

std::string describe(const Vertex& v) {
    std::ostringstream out;
    out << "model (" << v.modelX << ", " << v.modelY << ", " << v.modelZ << ") screen (" << v.screenX << ", "
        << v.screenY << ") depth " << v.depthIndex << " camera (" << v.cameraX << ", " << v.cameraY << ", " << v.cameraZ
        << ") flags " << v.clipFlags;
    return out.str();
}

bool sameVertex(const Vertex& a, const Vertex& b) { return std::memcmp(&a, &b, sizeof(Vertex)) == 0; }

class VertexTransformTest : public RendererFixture {
protected:
    void TearDown() override {
        chooseLanesFromEnvironment();
        RendererFixture::TearDown();
    }

    // A whole 32-bit value from the shared generator.
    int32_t any() {
        const uint32_t high = static_cast<uint32_t>(gGame->random(0, 65535));
        const uint32_t low = static_cast<uint32_t>(gGame->random(0, 65535));
        return static_cast<int32_t>(high << 16 | low);
    }

    // A vertex at the model point whose other fields hold values neither
    // path writes, so that a field left alone shows.
    Vertex vertexAt(int32_t x, int32_t y, int32_t z) {
        Vertex v;
        v.screenX = any();
        v.screenY = any();
        v.depthIndex = any();
        v.cameraX = any();
        v.cameraY = any();
        v.cameraZ = any();
        v.modelX = x;
        v.modelY = y;
        v.modelZ = z;
        v.clipFlags = static_cast<uint32_t>(any());
        return v;
    }

    // The table in batches of each length through the current matrix and
    // normals, on each lane set the processor has.
    void expectBatchesMatch(const std::vector<Vertex>& table, const char* what) {
        std::vector<Vertex> expected = table;
        for (Vertex& v : expected) renderer->transformVertex(v);
        for (bool wide : {false, true}) {
            if (wide && !wideLanesAvailable()) continue;
            useWideLanes(wide);
            for (int32_t length : kBatchLengths) {
                // One spare vertex past the table shows a write past the end.
                std::vector<Vertex> actual = table;
                actual.push_back(vertexAt(1, 2, 3));
                const Vertex spare = actual.back();
                const int32_t size = static_cast<int32_t>(table.size());
                if (length == 0) renderer->transformVertices(actual.data(), 0);
                for (int32_t start = 0; length > 0 && start < size; start += length) {
                    const int32_t n = std::min(length, size - start);
                    const Vertex next = actual[static_cast<size_t>(start + n)];
                    renderer->transformVertices(actual.data() + start, n);
                    ASSERT_TRUE(sameVertex(actual[static_cast<size_t>(start + n)], next))
                        << what << ": written past a batch of " << n << " at " << start
                        << (wide ? " (wide)" : " (generic)");
                }
                ASSERT_TRUE(sameVertex(actual.back(), spare)) << what;
                for (int32_t i = 0; i < size; i++) {
                    const Vertex& want = length == 0 ? table[static_cast<size_t>(i)] : expected[static_cast<size_t>(i)];
                    ASSERT_TRUE(sameVertex(actual[static_cast<size_t>(i)], want))
                        << what << ", batches of " << length << (wide ? " (wide)" : " (generic)") << ", vertex " << i
                        << "\n  batch: " << describe(actual[static_cast<size_t>(i)]) << "\n  alone: " << describe(want);
                }
            }
        }
    }

    // A matrix that leaves camera = model + translation.
    void useUnitMatrix(int32_t tx = 0, int32_t ty = 0, int32_t tz = 0) {
        renderer->currentMatrix() = Matrix{{256, 0, 0, 0, 256, 0, 0, 0, 256, tx, ty, tz}};
    }

    // The kept vertices first, so that most steps of four are whole ones
    // the vector lanes finish themselves.
    void keptFirst(std::vector<Vertex>& table) {
        std::stable_partition(table.begin(), table.end(), [&](const Vertex& v) {
            Vertex alone = v;
            renderer->transformVertex(alone);
            return (alone.clipFlags & kClipDropped) == 0;
        });
    }
};

// The generic lanes multiply in 16 bits where the model coordinates lie in
// [-2^14, 2^14) and the factors fit 16 bits: the coordinates at the edges
// of that range, and the first ones past it.
const int32_t kShortEdges[] = {-16384, -16383, -1, 0, 1, 16382, 16383};
const int32_t kPastShortEdges[] = {-16385, 16384, 32767, 32768, -32768, -32769, INT32_MIN};

// Camera depths (camera z >> 4) about the drop limits and the near limit,
// each at both ends of its sixteen camera z values.
const int32_t kEdgeDepths[] = {kKeptDepthFar - 1, kKeptDepthFar,     kKeptDepthFar + 1, -4000, kNearDepth - 1,
                               kNearDepth,        kNearDepth + 1,    -1,                0,     1,
                               kKeptDepthBehind - 1, kKeptDepthBehind, kKeptDepthBehind + 1};

TEST_F(VertexTransformTest, DepthLimitsAndSidePlaneEdges) {
    // The normals of the 45-degree view, small ones whose planes pass
    // through whole points, and the widest, whose products pass 2^53.
    const int32_t normals[][2] = {{13411, 9411}, {15100, 6358}, {3, 4},          {-5, 7},
                                  {7, -5},       {0, 1},        {INT32_MAX, INT32_MIN}, {INT32_MIN, INT32_MAX},
                                  {1 << 30, -(1 << 30) + 1}};
    for (const int32_t* normal : normals) {
        renderer->horizontalNormal[0] = normal[0];
        renderer->horizontalNormal[1] = normal[1];
        renderer->verticalNormal[0] = normal[1] / 3 + 1;
        renderer->verticalNormal[1] = normal[0];
        std::vector<Vertex> table;
        for (int32_t depth : kEdgeDepths) {
            for (int32_t low : {0, 15}) {
                const int32_t z = depth * 16 + low;
                // Camera x >> 4 (and y) on either side of where each plane
                // passes at this depth: z n1 + x n0 = 0 and z n1 - x n0 = 0.
                const int32_t planes[2][2] = {{renderer->horizontalNormal[0], renderer->horizontalNormal[1]},
                                              {renderer->verticalNormal[0], renderer->verticalNormal[1]}};
                for (int axis = 0; axis < 2; axis++) {
                    const int64_t n0 = planes[axis][0], n1 = planes[axis][1];
                    if (n0 == 0) continue;
                    for (int64_t side : {-1, 1}) {
                        const int64_t at = side * depth * n1 / n0;
                        for (int64_t step = -2; step <= 2; step++) {
                            const int64_t x = at + step;
                            if (x < -(1 << 27) || x >= (1 << 27)) continue;
                            const int32_t c = static_cast<int32_t>(x * 16 + (step & 1) * 15);
                            table.push_back(axis == 0 ? vertexAt(c, any() >> 4, z) : vertexAt(any() >> 4, c, z));
                        }
                    }
                }
                // The widest camera x and y, and the middle.
                for (int32_t c : {INT32_MIN, INT32_MAX, 0, -16, 15})
                    table.push_back(vertexAt(c, static_cast<int32_t>(~static_cast<uint32_t>(c)), z));
            }
        }
        useUnitMatrix();
        expectBatchesMatch(table, numbered("normals ", normal[0], "").c_str());
        // The same through a translation, so that the edges fall at other
        // camera values, and camera x and y wrap past 32 bits.
        useUnitMatrix(INT32_MAX, INT32_MIN, 0);
        expectBatchesMatch(table, numbered("translated, normals ", normal[0], "").c_str());
    }
}

TEST_F(VertexTransformTest, SixteenBitSidePlanesDepthsAndSaturation) {
    // Normals of 16 bits down to the narrowest whose saturated coordinate
    // (32767) still outweighs the widest depth term, and the first ones
    // past each limit, which the lanes test on doubles.
    const int32_t normals[][2] = {{13411, 9411}, {8000, 32767},   {7999, 32767}, {32767, 32767},
                                  {-32767, 32767}, {32767, -32767}, {8001, INT16_MIN}, {INT16_MIN, 5},
                                  {5, 32768},    {0, 32767},      {1, 0}};
    // Camera depths about the drop and near limits and where 16-bit words
    // saturate or the kept test's unsigned difference wraps.
    std::vector<int32_t> depths(std::begin(kEdgeDepths), std::end(kEdgeDepths));
    for (int32_t d : {-32769, -32768, -24769, -24768, 24768, 24769, 32767, 32768}) depths.push_back(d);
    for (const int32_t* normal : normals) {
        renderer->horizontalNormal[0] = renderer->verticalNormal[0] = normal[0];
        renderer->horizontalNormal[1] = renderer->verticalNormal[1] = normal[1];
        // Camera x and y >> 4 where the planes pass at each depth, and where
        // they saturate to 16 bits.
        auto targets = [&](int32_t depth) {
            std::vector<int32_t> out;
            for (int32_t s : {32766, 32767, 32768, 32769, 40000, 0}) out.insert(out.end(), {s, -s});
            if (normal[0] != 0) {
                const int64_t at = static_cast<int64_t>(depth) * normal[1] / normal[0];
                for (int64_t step = -2; step <= 2; step++)
                    out.insert(out.end(), {static_cast<int32_t>(at + step), static_cast<int32_t>(-at + step)});
            }
            return out;
        };
        // Camera = 16 model + translation exactly: the translation moves
        // the model range over the values.
        for (int32_t across : {-32768, 0, 32768}) {
            for (int32_t deep : {-20000, 0, 20000}) {
                for (int32_t low : {0, 15}) {
                    renderer->currentMatrix() =
                        Matrix{{4096, 0, 0, 0, 4096, 0, 0, 0, 4096, across * 16, across * 16, deep * 16 + low}};
                    std::vector<Vertex> table;
                    auto inRange = [](int64_t m) { return m >= -16384 && m < 16384; };
                    for (int32_t depth : depths) {
                        if (!inRange(depth - deep)) continue;
                        for (int32_t t : targets(depth)) {
                            if (!inRange(static_cast<int64_t>(t) - across)) continue;
                            const int32_t other = ((t * 7) & 4095) - 2048;
                            table.push_back(vertexAt(t - across, other, depth - deep));
                            table.push_back(vertexAt(other, t - across, depth - deep));
                        }
                    }
                    keptFirst(table);
                    std::ostringstream what;
                    what << "normal " << normal[0] << ", " << normal[1] << ", moved " << across << ", " << deep
                         << ", " << low;
                    expectBatchesMatch(table, what.str().c_str());
                }
            }
        }
    }
}

TEST_F(VertexTransformTest, SixteenBitProductsAtTheirLimits) {
    const int32_t factors[] = {INT16_MIN, INT16_MAX, INT16_MIN + 1, -4096, 4096, -1, 0, 1};
    renderer->setFieldOfView(45);
    for (int round = 0; round < 40; round++) {
        auto pick = [&](const auto& values) {
            return values[static_cast<size_t>(gGame->random(0, static_cast<int32_t>(std::size(values)) - 1))];
        };
        Matrix m{};
        for (int k = 0; k < 9; k++) m.m[k] = pick(factors);
        m.m[9] = any();
        m.m[10] = any();
        m.m[11] = gGame->random(-60000, 30000);
        // One factor past 16 bits: the whole batch takes the wide products.
        if (round % 5 == 4) m.m[gGame->random(0, 8)] = round % 2 ? 32768 : -32769;
        renderer->currentMatrix() = m;
        // Model x and y at the limits (or anywhere inside); z, where it can,
        // so that the depth is kept; now and then one coordinate past them.
        std::vector<Vertex> table;
        for (int i = 0; i < 200; i++) {
            int32_t c[3] = {i % 3 ? pick(kShortEdges) : any() >> 18, i % 4 ? pick(kShortEdges) : any() >> 18,
                            pick(kShortEdges)};
            if (m.m[8] != 0 && i % 5 != 0) {
                const int64_t want = static_cast<int64_t>(gGame->random(-7999 * 16, 4000 * 16) - m.m[11]) * 256;
                const int64_t solved =
                    (want - static_cast<int64_t>(c[0]) * m.m[2] - static_cast<int64_t>(c[1]) * m.m[5]) / m.m[8];
                if (solved >= -16384 && solved < 16384) c[2] = static_cast<int32_t>(solved);
            }
            if (gGame->random(0, 15) == 0) c[gGame->random(0, 2)] = pick(kPastShortEdges);
            table.push_back(vertexAt(c[0], c[1], c[2]));
        }
        keptFirst(table);
        expectBatchesMatch(table, numbered("limits ", round).c_str());
    }
    // Past 2^31 / (3 x 2^15) the 16-bit products' sum leaves 32 bits: such
    // coordinates must take the wide products. The depth stays kept; each
    // vertex four times, so that whole steps hold one alone.
    std::vector<Vertex> table;
    for (int32_t x : {-32768, -21846, 21846, 32767})
        for (int32_t y : {-32768, -21846, 21846, 32767})
            for (int32_t z : {-32768, -21846, 21846, 32767}) table.insert(table.end(), 4, vertexAt(x, y, z));
    for (int32_t factor : {INT16_MIN, INT16_MAX}) {
        renderer->currentMatrix() = Matrix{{factor, factor, 0, factor, factor, 0, factor, factor, 0, 5, -5, -1600}};
        expectBatchesMatch(table, numbered("past the limits ", factor).c_str());
    }
}

TEST_F(VertexTransformTest, MatricesOfEveryKind) {
    struct Family {
        const char* name;
        int32_t factorBits;  // of the rotation part; 32 for any value
        int32_t modelBits;
        bool keptDepth;      // camera z from model z alone, so most vertices stay
    };
    // Products and their sums stay inside 64 bits; the kept 32 bits wrap.
    const Family families[] = {
        {"view-like", 13, 14, false}, {"any factors", 32, 15, false}, {"wide factors", 31, 31, false},
        {"any factors, kept depth", 32, 29, true}, {"wide, kept depth", 30, 31, true}
    };
    auto bits = [&](int32_t b) { return b >= 32 ? any() : any() >> (32 - b); };
    renderer->setFieldOfView(45);
    for (const Family& family : families) {
        for (int round = 0; round < 12; round++) {
            Matrix m{};
            for (int k = 0; k < 9; k++) m.m[k] = bits(family.factorBits);
            const bool anyTranslation = round % 3 == 0;
            m.m[9] = anyTranslation ? any() : bits(20);
            m.m[10] = anyTranslation ? any() : bits(20);
            m.m[11] = anyTranslation ? any() : gGame->random(-60000, 30000);
            if (family.keptDepth) {
                m.m[2] = m.m[5] = 0;
                m.m[8] = 256 << (round % 4);
                if (anyTranslation) m.m[11] = gGame->random(-60000, 30000);
            }
            renderer->currentMatrix() = m;
            std::vector<Vertex> table;
            for (int i = 0; i < 150; i++) {
                const int32_t z =
                    family.keptDepth ? gGame->random(-130000, 66000) >> (round % 4) : bits(family.modelBits);
                table.push_back(vertexAt(bits(family.modelBits), bits(family.modelBits), z));
            }
            expectBatchesMatch(table, numbered(family.name, round).c_str());
        }
    }
}

TEST_F(VertexTransformTest, SumsPastSixtyFourBitsWrapOnEveryPath) {
    // Three products of 2^62 sum to 3 x 2^62, which wraps to -2^62: every
    // axis keeps 0 from it, so the depth stays kept and each axis is its
    // translation. The one-vertex transform wraps as the lanes do.
    Matrix m{};
    for (int k = 0; k < 9; k++) m.m[k] = INT32_MIN;
    m.m[9] = 1234;
    m.m[10] = -77;
    m.m[11] = -1600;
    renderer->currentMatrix() = m;
    Vertex alone = vertexAt(INT32_MIN, INT32_MIN, INT32_MIN);
    renderer->transformVertex(alone);
    EXPECT_EQ(alone.cameraX, 1234);
    EXPECT_EQ(alone.cameraY, -77);
    EXPECT_EQ(alone.cameraZ, -1600);
    EXPECT_EQ(alone.clipFlags & kClipDropped, 0u);
    // Mixed extremes, some sums wrapping one way, some the other.
    std::vector<Vertex> table;
    for (int32_t a : {INT32_MIN, INT32_MAX, INT32_MIN + 1})
        for (int32_t b : {INT32_MIN, INT32_MAX})
            for (int32_t c : {INT32_MIN, INT32_MAX, -1}) table.push_back(vertexAt(a, b, c));
    for (int32_t factor : {INT32_MIN, INT32_MAX}) {
        for (int k = 0; k < 9; k++) m.m[k] = k % 2 ? factor : INT32_MIN;
        renderer->currentMatrix() = m;
        expectBatchesMatch(table, numbered("extreme factors ", factor, "").c_str());
    }
}

TEST_F(VertexTransformTest, ViewOfTheTriangleScene) {
    RenderScene scene;
    buildTriangleScene(scene, nullptr);
    renderer->camera->view = Matrix::identity();
    for (int32_t turn : {0, 300, 1500}) {
        renderer->beginFrame();
        rotateMatrixY(renderer->currentMatrix(), turn);
        translateMatrix(renderer->currentMatrix(), 100, -50, 3000);
        std::vector<Vertex> table;
        for (const Vertex& v : scene.vertices) table.push_back(vertexAt(v.modelX, v.modelY, v.modelZ));
        expectBatchesMatch(table, numbered("turn ", turn).c_str());
    }
}

}  // namespace
