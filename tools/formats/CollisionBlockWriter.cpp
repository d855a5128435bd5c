/*
 * Builds collision meshes of triangles and boxes and serialises them as three counted lists:
 * vertices, triangles, boxes. Vertices and triangles are numbered from 1 in the order they are
 * added, which leaves 0 to mean no neighbour. The grid builders compute those numbers by formula
 * instead of searching, so the order in which they append must match the formulas.
 */
#include "tools/formats/CollisionBlockWriter.h"

#include <algorithm>

// Adds three vertices of its own, sharing none with earlier triangles, and leaves the neighbours
// at 0. Returns the new triangle's number: on an empty block it uses vertices 1, 2, 3 and returns
// 1.
int16_t CollisionBlock::addTriangle(Vertex a, Vertex b, Vertex c, int8_t flags) {
    const auto first = static_cast<int16_t>(vertices.size() + 1);
    vertices.push_back(a);
    vertices.push_back(b);
    vertices.push_back(c);
    triangles.push_back({first, static_cast<int16_t>(first + 1), static_cast<int16_t>(first + 2), 0, 0, 0, flags});
    return static_cast<int16_t>(triangles.size());
}

namespace {

template <class T>
int32_t sizeOr(const std::optional<int32_t>& set, const std::vector<T>& v) {
    // A set count replaces only the number written; the list itself still goes out whole, so a
    // block can be made whose count and contents disagree.
    return set ? *set : static_cast<int32_t>(v.size());
}

}  // namespace

Bytes collisionBlockBytes(const CollisionBlock& block) {
    ByteWriter w;
    w.i16(sizeOr(block.vertexCount, block.vertices));
    for (const auto& v : block.vertices) w.i32(v.x).i32(v.y).i32(v.z);
    w.i16(sizeOr(block.triangleCount, block.triangles));
    for (const auto& t : block.triangles)
        w.i16(t.a).i16(t.b).i16(t.c).i16(t.p).i16(t.q).i16(t.r).u8(static_cast<uint8_t>(t.flags));
    w.i16(sizeOr(block.boxCount, block.boxes));
    for (const auto& b : block.boxes) {
        w.i32(b.minX).i32(b.minY).i32(b.minZ).i32(b.maxX).i32(b.maxY).i32(b.maxZ);
        w.u8(static_cast<uint8_t>(b.kind));
        for (int8_t side : b.sides) w.u8(static_cast<uint8_t>(side));
    }
    return w.take();
}

CollisionBlock gridBlock(int columns, int rows, int32_t cell, const std::function<int32_t(int, int)>& height, int32_t originX,
                         int32_t originY) {
    std::vector<int32_t> xs, ys;
    // Needs one more line than there are columns: 2 columns of 10 from origin 5 give 5, 15, 25.
    for (int i = 0; i <= columns; i++) xs.push_back(originX + i * cell);
    for (int j = 0; j <= rows; j++) ys.push_back(originY + j * cell);
    return gridBlock(xs, ys, height);
}

// The coordinates are the grid lines, so spacing may be uneven; xs must ascend for the triangle
// order described below to hold. Numbers are 16-bit, so 2 x columns x rows must not exceed 32,767.
CollisionBlock gridBlock(const std::vector<int32_t>& xs, const std::vector<int32_t>& ys,
                         const std::function<int32_t(int, int)>& height) {
    CollisionBlock block;
    const int columns = static_cast<int>(xs.size()) - 1, rows = static_cast<int>(ys.size()) - 1;
    // Grid points column by column.
    auto vertexNumber = [rows](int i, int j) { return static_cast<int16_t>(i * (rows + 1) + j + 1); };
    for (int i = 0; i <= columns; i++)
        for (int j = 0; j <= rows; j++)
            block.vertices.push_back({xs[static_cast<size_t>(i)], ys[static_cast<size_t>(j)], height(i, j)});
    // Cell (i, j) holds triangle L (lower left) and U (upper right); cells
    // go column by column, so the min x of the triangles never falls.
    auto lower = [rows](int i, int j) { return static_cast<int16_t>(2 * (i * rows + j) + 1); };
    // With 2 rows, cell (1, 0) holds triangles 5 and 6.
    auto upper = [rows](int i, int j) { return static_cast<int16_t>(2 * (i * rows + j) + 2); };
    for (int i = 0; i < columns; i++) {
        for (int j = 0; j < rows; j++) {
            // The neighbours follow the edges b-c, a-b and c-a: here the cell's diagonal, its
            // lower side and its left side. On the grid's border the number is 0.
            CollisionBlock::Triangle l{vertexNumber(i, j), vertexNumber(i + 1, j), vertexNumber(i, j + 1),
                                       upper(i, j), static_cast<int16_t>(j > 0 ? upper(i, j - 1) : 0),
                                       static_cast<int16_t>(i > 0 ? upper(i - 1, j) : 0), 0};
            // The same edge order, starting from the opposite corner: the diagonal, the upper
            // side, the right side. Both triangles wind the same way.
            CollisionBlock::Triangle u{vertexNumber(i + 1, j + 1), vertexNumber(i, j + 1), vertexNumber(i + 1, j),
                                       lower(i, j), static_cast<int16_t>(j + 1 < rows ? lower(i, j + 1) : 0),
                                       static_cast<int16_t>(i + 1 < columns ? lower(i + 1, j) : 0), 0};
            // The lower one must go first, as its number is the odd one of the pair.
            block.triangles.push_back(l);
            block.triangles.push_back(u);
        }
    }
    return block;
}

void sortBoxesByMinX(CollisionBlock& block) {
    // Stable, so boxes with equal minX keep the order they were added in.
    std::stable_sort(block.boxes.begin(), block.boxes.end(),
                     [](const CollisionBlock::Box& a, const CollisionBlock::Box& b) { return a.minX < b.minX; });
}

CollisionBlock terrainBlock(int columns, int rows, int32_t cell, int boxes) {
    // Heights roll gently between 0 and 1.5 m.
    CollisionBlock block = gridBlock(columns, rows, cell, [](int i, int j) { return ((i * 7 + j * 3) % 12) * 8192; });
    // Crates of 1 m on the ground, 2 m high, spread by a fixed sequence.
    uint32_t seed = 12345;
    // Widened to 64 bits before multiplying, so a large grid does not overflow.
    const int64_t width = static_cast<int64_t>(columns) * cell, depth = static_cast<int64_t>(rows) * cell;
    for (int k = 0; k < boxes; k++) {
        seed = seed * 1664525u + 1013904223u;
        // Taking the remainder by the width less one metre keeps the far side of the crate on the
        // terrain. Both extents must therefore exceed one metre.
        const auto x = static_cast<int32_t>((seed >> 8) % static_cast<uint64_t>(width - metres(1)));
        seed = seed * 1664525u + 1013904223u;
        const auto y = static_cast<int32_t>((seed >> 8) % static_cast<uint64_t>(depth - metres(1)));
        block.boxes.push_back({x, x + metres(1), y, y + metres(1), 0, metres(2), 1, {}});
    }
    // The positions are drawn in no order, so sorting waits until the last box is in.
    sortBoxesByMinX(block);
    return block;
}
