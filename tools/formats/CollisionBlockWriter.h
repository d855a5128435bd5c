// Writer of the collision block of a mission block: vertices, triangles
// with 1-based vertex and neighbour numbers, and boxes. Coordinates are
// 16.16 metres.
#pragma once

#include "tools/formats/Bytes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// v metres in 16.16.
constexpr int32_t metres(int32_t v) { return v * 65536; }

struct CollisionBlock {
    struct Vertex {
        int32_t x = 0, y = 0, z = 0;
    };
    // Numbers are 1-based; 0 is none.
    struct Triangle {
        int16_t a = 0, b = 0, c = 0;
        int16_t p = 0, q = 0, r = 0;
        int8_t flags = 0;
    };
    // Bounds in the order the game keeps them; written in the file's order
    // (min x, min y, min z, max x, max y, max z).
    struct Box {
        int32_t minX = 0, maxX = 0, minY = 0, maxY = 0, minZ = 0, maxZ = 0;
        int8_t kind = 0;
        std::array<int8_t, 5> sides{};
    };

    std::vector<Vertex> vertices;
    std::vector<Triangle> triangles;
    std::vector<Box> boxes;
    // Counts as written when set; else the vector's size.
    std::optional<int32_t> vertexCount{}, triangleCount{}, boxCount{};

    // Appends a triangle of three new vertices; returns its 1-based number.
    int16_t addTriangle(Vertex a, Vertex b, Vertex c, int8_t flags = 0);
};

Bytes collisionBlockBytes(const CollisionBlock& block);

// A ground of columns x rows square cells of `cell` (16.16) from the
// origin, two triangles a cell with their neighbour links, stored by
// ascending min x; height (i, j) gives the z of grid point (i, j).
CollisionBlock gridBlock(int columns, int rows, int32_t cell, const std::function<int32_t(int, int)>& height, int32_t originX = 0,
                         int32_t originY = 0);
// The same over cells of any size: grid point (i, j) stands at (xs[i],
// ys[j]), both ascending (16.16).
CollisionBlock gridBlock(const std::vector<int32_t>& xs, const std::vector<int32_t>& ys,
                         const std::function<int32_t(int, int)>& height);
// Puts the boxes in ascending min x, equal ones in their order.
void sortBoxesByMinX(CollisionBlock& block);

// A rolling ground of columns x rows square cells of `cell` (16.16), two
// triangles a cell with their neighbour links, stored by ascending min x,
// and `boxes` boxes spread over it, sorted by min x.
CollisionBlock terrainBlock(int columns, int rows, int32_t cell, int boxes);
