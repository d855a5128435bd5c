// The health bar the non-player characters draw over their heads: a grey
// frame with the filled part coloured by how much health is left.
#include "core/Game.h"
#include "graphics/Renderer.h"
#include "level/Level.h"

namespace {

// Polygon, setup kind 1, both spans 4: flat Gouraud colour.
constexpr uint32_t kHealthBarMode = 0x21040000u;
constexpr int32_t kBarVertices = 10;
constexpr int32_t kBarTriangles = 10;

struct Rgb {
    uint8_t r, g, b;
};
constexpr Rgb kFrameColour = {170, 170, 170};

Rgb fillColour(int32_t value) {
    const int32_t s = value * 15 / 1000;
    if (s < 6) return {200, 0, 0};
    if (s < 11) return {150, 200, 0};
    return {0, 200, 0};
}

}  // namespace

void Level::drawHealthBar(const Vec3& point, int32_t value) {
    if (!renderer) return;
    Renderer& r = *renderer;
    if (value >= 1 && value <= 49) value = 50;
    const int32_t f = static_cast<int32_t>(static_cast<int64_t>(value) * 72 / 1000 - 36);
    // (x, z) in the plane y = 0: the bar's corners, the inner right edge,
    // then the outer frame.
    const int32_t corners[kBarVertices][2] = {{-36, -5}, {f, -5},  {f, 5},   {-36, 5}, {36, -5},
                                              {36, 5},   {-38, -7}, {38, -7}, {38, 7}, {-38, 7}};
    // Two filled, then the ring between the frame and the inner rectangle.
    const uint16_t indices[kBarTriangles][3] = {{0, 3, 1}, {1, 3, 2}, {6, 7, 4}, {6, 4, 0}, {7, 8, 5},
                                                {7, 5, 4}, {8, 9, 3}, {8, 3, 5}, {9, 6, 0}, {9, 0, 3}};
    adjustLiveVertices(kBarVertices);
    Vertex vertices[kBarVertices] = {};
    Triangle triangles[kBarTriangles];  // each raises the live count

    r.pushMatrix();
    translateMatrix(r.currentMatrix(), point.x, point.y, point.z);
    for (int32_t i = 0; i < kBarVertices; i++) {
        vertices[i].modelX = corners[i][0];
        vertices[i].modelY = 0;
        vertices[i].modelZ = corners[i][1];
        r.transformVertex(vertices[i]);
    }
    const Rgb fill = fillColour(value);
    for (int32_t t = 0; t < kBarTriangles; t++) {
        Triangle& tri = triangles[t];
        tri.mode = (tri.mode & 0xFFFF) | kHealthBarMode;
        const Rgb c = t < 2 ? fill : kFrameColour;
        for (int32_t k = 0; k < 3; k++) {
            tri.vertexIndices[k] = indices[t][k];
            TriangleCorner& corner = tri.corners[k];
            corner.vertex = &vertices[indices[t][k]];
            corner.r = c.r;
            corner.g = c.g;
            corner.b = c.b;
        }
        r.drawPrimitive(tri);
    }
    r.popMatrix();
    adjustLiveVertices(-kBarVertices);
    adjustLiveTriangles(-kBarTriangles);
}
