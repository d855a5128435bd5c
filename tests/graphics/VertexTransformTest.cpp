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
};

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
