// "textureslib.bar" and "objectslib.bar": the town's patterned textures,
// the sky and the shadow, the figures' model 0 (SampleFigures.cpp) with the
// hero's attachments, the goals' arrows, the icons, effects and props the
// level, the spawner and the pickup pool make (SampleArt.cpp,
// SampleProps.cpp), and the town's scenery.
#include "tools/sampledata/SampleArt.h"
#include "tools/sampledata/SampleData.h"
#include "tools/sampledata/SampleFigures.h"
#include "tools/sampledata/SampleIds.h"
#include "tools/sampledata/SampleModels.h"
#include "tools/sampledata/SampleProps.h"

#include "graphics/FixedMath.h"
#include "graphics/models/KeyframeModel.h"
#include "tools/formats/ModelWriter.h"
#include "tools/formats/TextureWriter.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>

uint16_t rgb15(int r, int g, int b) {
    auto c = [](int v) { return static_cast<uint16_t>(std::clamp(v, 0, 255) >> 3); };
    return static_cast<uint16_t>(c(r) | c(g) << 5 | c(b) << 10);
}

int speckle(int x, int y, int seed) {
    uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^ static_cast<uint32_t>(seed) * 83492791u;
    h = h * 1664525u + 1013904223u;
    return static_cast<int>(h >> 30);
}

std::array<int64_t, 3> triangleNormal(const std::array<int, 3>& a, const std::array<int, 3>& b, const std::array<int, 3>& c) {
    std::array<int64_t, 3> e1{}, e2{};
    for (size_t k = 0; k < 3; k++) {
        e1[k] = b[k] - a[k];
        e2[k] = c[k] - a[k];
    }
    return {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
}

int64_t faceLight(const std::array<int64_t, 3>& n) {
    const int64_t length = std::max<int64_t>(1, isqrt64(static_cast<uint64_t>(n[0] * n[0] + n[1] * n[1] + n[2] * n[2])));
    return std::max<int64_t>(0, (-35 * n[0] - 55 * n[1] + 76 * n[2]) / length);
}

const std::array<std::array<int, 4>, kBoxFaceCount>& boxFaces() {
    static const std::array<std::array<int, 4>, kBoxFaceCount> faces = {{
        {4, 5, 7, 6},  // top
        {0, 2, 3, 1},  // bottom
        {1, 3, 7, 5},  // +x
        {0, 4, 6, 2},  // -x
        {3, 2, 6, 7},  // +y, the back
        {0, 1, 5, 4},  // -y, the front
    }};
    return faces;
}

TextureImage paletteTexture(uint16_t side, uint8_t format, std::vector<uint16_t> palette, const std::function<uint8_t(int, int)>& texel) {
    TextureImage t;
    t.width = t.height = side;
    t.format = format;
    t.entryByte = static_cast<uint8_t>(palette.size() & 0xFF);
    t.palettes.push_back(std::move(palette));
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) t.texels.push_back(texel(x, y));
    return t;
}

namespace {

// ---- textures -------------------------------------------------------------

// Sixteen shades from dark to light around one colour.
std::vector<uint16_t> ramp(int r, int g, int b) {
    std::vector<uint16_t> p;
    for (int i = 0; i < 16; i++) p.push_back(rgb15(r * (6 + i) / 16, g * (6 + i) / 16, b * (6 + i) / 16));
    return p;
}

// A 32 x 32 texture of 16 shades; `shade` picks the shade of each texel.
TextureImage patterned(std::vector<uint16_t> palette, const std::function<int(int, int)>& shade, bool colourKey = false) {
    TextureImage t = paletteTexture(32, 0, std::move(palette), [&](int x, int y) { return static_cast<uint8_t>(std::clamp(shade(x, y), 0, 15)); });
    t.colourKey = colourKey;
    return t;
}

// The sky: a gradient from the haze on the horizon up to the evening's
// blue, with a line of far hills along the bottom. v runs up a wall, so
// row 0 is the horizon; the hills repeat across the 64 texels.
TextureImage skyTexture() {
    std::vector<uint16_t> palette;
    for (int i = 0; i < 48; i++) {
        const int w = i * 256 / 47;  // horizon to zenith
        palette.push_back(rgb15((222 * (256 - w) + 70 * w) / 256, (196 * (256 - w) + 104 * w) / 256, (178 * (256 - w) + 170 * w) / 256));
    }
    for (int i = 0; i < 16; i++) palette.push_back(rgb15(86 + i, 100 + i, 118 + i));  // the hills, lighter far off
    return paletteTexture(64, 0, palette, [](int x, int y) {
        // Two waves that meet at the texture's ends make the hills' line.
        const int hill = 7 + (3 * sinFixed(x * 64) + 2 * sinFixed(x * 192 + 700)) / 4096;
        return static_cast<uint8_t>(y <= hill ? 48 + std::clamp(y + speckle(x, y, 11), 0, 15) : std::min(47, (y - 4) * 47 / 59 + speckle(x, y, 12) / 3));
    });
}

// The shadow: a round dark blob whose alpha fades to nothing at its rim
// (format 6: three bits of palette, five of alpha).
TextureImage shadowTexture() {
    return paletteTexture(32, 6, std::vector<uint16_t>(8, rgb15(18, 16, 22)), [](int x, int y) {
        const int dx = 2 * x - 31, dy = 2 * y - 31, r2 = dx * dx + dy * dy;  // 0 .. 1922
        const int alpha = r2 >= 961 ? 0 : std::min(22, (961 - r2) * 30 / 961);
        return static_cast<uint8_t>(alpha << 3);
    });
}

// A door's leaf, one texture over the whole of it (v runs up the leaf, so
// row 0 is its foot): four planks painted green with dark joints between
// them, two iron straps riveted across them, and on the right the iron
// plate behind the handle with the keyhole under it.
TextureImage doorTexture() {
    // Entries 0 to 15 the paint, 16 to 23 the iron.
    std::vector<uint16_t> palette = ramp(70, 130, 80);
    for (int i = 0; i < 8; i++) palette.push_back(rgb15(36 + 16 * i, 38 + 16 * i, 44 + 17 * i));
    constexpr int kIron = 16;
    return paletteTexture(64, 0, palette, [](int x, int up) {
        const int column = x % 16;
        const bool strap = (up >= 9 && up <= 13) || (up >= 50 && up <= 54);
        const bool plate = x >= 47 && x <= 53 && up >= 25 && up <= 37;
        if (x >= 49 && x <= 51 && up >= 19 && up <= 22) return static_cast<uint8_t>(kIron);  // the keyhole
        if (plate) return static_cast<uint8_t>(kIron + (x == 47 || up == 37 ? 5 : 3));
        if (strap) {
            if (column == 8 && (up == 11 || up == 52)) return static_cast<uint8_t>(kIron + 7);  // a rivet
            return static_cast<uint8_t>(kIron + (up == 13 || up == 54 ? 4 : 2));
        }
        if (column == 0) return uint8_t{1};          // the joint between two planks
        if (column == 1) return uint8_t{12};         // the lit edge of the next
        if (column == 15) return uint8_t{5};         // the shaded edge of the last
        if (up <= 1 || up >= 62) return uint8_t{4};  // worn at the foot, shaded under the lintel
        const int grain = (up + x / 16 * 7) % 11 < 2 ? -1 : 0;
        return static_cast<uint8_t>(8 + grain + speckle(x, up, 50) / 2);
    });
}

// The way to the beam: cut stone with a broad white arrowhead painted over
// it, pointing along +u (along +x on a top face), the way the beam runs.
TextureImage wayTexture() {
    std::vector<uint16_t> palette = ramp(160, 160, 170);
    for (int i = 0; i < 4; i++) palette.push_back(rgb15(230 + 8 * i, 226 + 8 * i, 200 + 8 * i));
    return paletteTexture(32, 0, palette, [](int x, int y) {
        const int along = x + std::abs(2 * y - 31) / 2;
        if (along >= 12 && along < 20) return static_cast<uint8_t>(16 + speckle(x, y, 18));
        return static_cast<uint8_t>(y % 16 == 0 || (x + (y / 16 % 2) * 8) % 16 == 0 ? 2 : 8 + speckle(x, y, 6));
    });
}

TextureImage textureFor(uint16_t id) {
    switch (id) {
        // The arrows' paints: a dark rim round every face, so that each face
        // and the point of the head stand out, and broad bands of shine.
        case kMarkTexture: return paintTexture({120, 66, 0}, {232, 156, 0}, {255, 230, 80});
        case kEdgeArrowTexture: return paintTexture({100, 10, 0}, {250, 56, 0}, {255, 190, 40});
        case kCobbleTexture:  // cobbles: rounded stones in a grey bed
            return patterned(ramp(150, 140, 130), [](int x, int y) {
                const int cx = (x + (y / 8 % 2) * 4) % 8 - 4, cy = y % 8 - 4;
                return cx * cx + cy * cy < 10 ? 10 + speckle(x, y, 2) : 3;
            });
        case kPlasterTexture:  // plaster: warm and slightly mottled
            return patterned(ramp(230, 210, 170), [](int x, int y) { return 9 + speckle(x, y, 3) + speckle(x / 4, y / 4, 4); });
        case kOchreTexture:  // a second plaster, ochre
            return patterned(ramp(220, 170, 100), [](int x, int y) { return 9 + speckle(x, y, 13) + speckle(x / 4, y / 4, 14); });
        case kTimberTexture:  // timber boards with dark joints
            return patterned(ramp(150, 95, 50), [](int x, int y) { return x % 8 == 0 ? 1 : 7 + (y + x / 8 * 5) % 8 / 2; });
        case kRoofTexture:  // roof tiles in rows
            return patterned(ramp(190, 70, 50), [](int x, int y) { return y % 8 == 7 || (x + (y / 8 % 2) * 4) % 8 == 0 ? 2 : 9 + y % 8 / 2; });
        case kSlateTexture:  // slate roofs
            return patterned(ramp(100, 110, 130), [](int x, int y) { return y % 6 == 5 || (x + (y / 6 % 2) * 3) % 6 == 0 ? 3 : 9 + speckle(x, y, 15); });
        case kWaterTexture:  // dark water in long ripples
            return patterned(ramp(60, 110, 140), [](int x, int y) { return 6 + (x / 2 + y * 3) % 16 / 4 + speckle(x, y, 16) / 2; });
        case kStoneTexture:  // cut stone blocks
            return patterned(ramp(160, 160, 170), [](int x, int y) {
                return y % 16 == 0 || (x + (y / 16 % 2) * 8) % 16 == 0 ? 2 : 8 + speckle(x, y, 6);
            });
        case kDoorTexture: return doorTexture();
        case kRopeTexture:  // hemp rope: strands twisted on a slant
            return patterned(ramp(200, 160, 90), [](int x, int y) { return (x + 2 * y) % 8 < 2 ? 3 : 8 + (x + 2 * y) % 8 / 2 + speckle(x, y, 17) / 2; });
        case kSteelTexture:  // brushed steel
            return patterned(ramp(200, 210, 225), [](int x, int y) { return 10 + (x + y) % 4 / 2 + speckle(x, y, 8) / 2; });
        case kWayTexture: return wayTexture();
        case kSkyTexture: return skyTexture();
        case kShadowTexture: return shadowTexture();
        default: break;
    }
    const std::vector<uint16_t> figures = figureTextureIds();
    if (std::binary_search(figures.begin(), figures.end(), id)) return figureTexture(id);
    return artTexture(id);
}

// Every texture of the library: the town's and the two arrows' own, the
// figures' and the art of the marks, pickups and effects (SampleArt.cpp).
// An id the game marks that nothing here draws is left out, so nothing
// shows a texture made up for it. An id two of them draw is kept twice, so
// that the check of the set finds it: the library would hold only one.
std::vector<uint16_t> textureIds() {
    std::vector<uint16_t> ids = {kCobbleTexture, kPlasterTexture, kTimberTexture, kRoofTexture, kStoneTexture, kSteelTexture, kSkyTexture,
                                 kShadowTexture, kOchreTexture, kSlateTexture, kWaterTexture, kRopeTexture, kDoorTexture, kWayTexture,
                                 kMarkTexture, kEdgeArrowTexture};
    for (uint16_t id : figureTextureIds()) ids.push_back(id);
    for (uint16_t id : artTextureIds()) ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// ---- keyframe models ------------------------------------------------------

using Block = SampleBlock;

std::array<int, 3> corner(const Block& b, int i) {
    return {i & 1 ? b.x1 : b.x0, i & 2 ? b.y1 : b.y0, i & 4 ? b.z1 : b.z0};
}

// Texture coordinates of a face corner: the two axes the face spans, from
// the box's corner, `repeat` units to a repeat (`repeatHeight` upward).
std::array<int16_t, 2> faceUv(const Block& b, int face, int c) {
    const auto p = corner(b, c);
    const int axisU = face < 2 ? 0 : face < 4 ? 1 : 0;
    const int axisV = face < 2 ? 1 : 2;
    const std::array<int, 3> origin = {b.x0, b.y0, b.z0};
    auto uv = [&](int axis) {
        const int repeat = axis == 2 && b.repeatHeight > 0 ? b.repeatHeight : b.repeat;
        return static_cast<int16_t>((p[axis] - origin[axis]) * 1024 / repeat);
    };
    return {uv(axisU), uv(axisV)};
}

// One part holding every block: 8 vertices and 12 faces each.
KeyframePartLayout blockPart(const std::vector<Block>& blocks) {
    KeyframePartLayout part;
    part.vertexCount = static_cast<int16_t>(8 * blocks.size());
    part.name = "blocks";
    part.flags = 0x01;
    for (size_t k = 0; k < blocks.size(); k++) {
        const auto base = static_cast<int16_t>(8 * k);
        for (int face = 0; face < kBoxFaceCount; face++) {
            if (!(blocks[k].faces & (1 << face))) continue;
            const auto& q = boxFaces()[static_cast<size_t>(face)];
            for (const std::array<int, 3>& t : kQuadTriangles) {
                const std::array<int, 3> tri = {q[t[0]], q[t[1]], q[t[2]]};
                KeyframeFaceLayout f;
                f.a = static_cast<int16_t>(base + tri[0]);
                f.b = static_cast<int16_t>(base + tri[1]);
                f.c = static_cast<int16_t>(base + tri[2]);
                f.texture = blocks[k].texture;
                for (int i = 0; i < 3; i++) {
                    const auto uv = faceUv(blocks[k], face, tri[static_cast<size_t>(i)]);
                    f.uv[static_cast<size_t>(2 * i)] = uv[0];
                    f.uv[static_cast<size_t>(2 * i + 1)] = uv[1];
                }
                part.faces.push_back(f);
            }
        }
    }
    return part;
}

// A frame: the root vector, then each block's corners moved by `place`
// (corner position in, position out).
std::vector<int16_t> blockFrame(const std::vector<Block>& blocks, const std::function<std::array<int, 3>(std::array<int, 3>)>& place) {
    std::vector<int16_t> frame = {0, 0, 0};
    for (const Block& b : blocks)
        for (int i = 0; i < 8; i++)
            for (int v : place(corner(b, i))) frame.push_back(static_cast<int16_t>(v));
    return frame;
}

// A model of blocks and loose triangles that does not move: one animation
// of one frame, so its meshes are static. The triangles' corners follow the
// blocks' in the part, each place once.
Bytes staticModel(const std::vector<Block>& blocks, const std::vector<SampleFacet>& facets = {}) {
    KeyframePartLayout part = blockPart(blocks);
    std::vector<int16_t> frame = blockFrame(blocks, [](std::array<int, 3> p) { return p; });
    std::map<std::array<int, 3>, int16_t> corners;
    auto cornerAt = [&](const std::array<int, 3>& p) {
        const auto [at, added] = corners.emplace(p, part.vertexCount);
        if (added) {
            for (int v : p) frame.push_back(static_cast<int16_t>(v));
            part.vertexCount++;
        }
        return at->second;
    };
    for (const SampleFacet& t : facets) {
        KeyframeFaceLayout f;
        f.a = cornerAt(t.corners[0]);
        f.b = cornerAt(t.corners[1]);
        f.c = cornerAt(t.corners[2]);
        f.texture = t.texture;
        for (size_t i = 0; i < 3; i++) {
            f.uv[2 * i] = t.uv[i][0];
            f.uv[2 * i + 1] = t.uv[i][1];
        }
        part.faces.push_back(f);
    }
    KeyframeModelLayout m;
    m.parts.push_back(part);
    KeyframeAnimationLayout still;
    still.name = "still";
    still.frames.push_back(frame);
    m.animations.push_back(still);
    return writeKeyframeModel(m);
}

// An arrow on the z axis with its tip at the origin, pointing up the axis
// (`way` 1) or down it (-1): a head `head` long and `headWidth` across its
// base and a square shaft behind it. The head is a square pyramid, or with
// `fin` two crossed plates that thick, whose triangles still show the
// point where a pyramid would show only its base. Every face is shaded by
// how it faces a light from above, ahead and the left.
struct ArrowShape {
    int way, head, headWidth, shaft, shaftWidth;
    uint16_t texture;
    int fin = 0;
};

struct ArrowMesh {
    std::vector<std::array<int, 3>> vertices;
    KeyframePartLayout part;
};

ArrowMesh arrowMesh(const ArrowShape& a) {
    ArrowMesh m;
    std::vector<std::array<int, 3>>& v = m.vertices;
    m.part.name = "arrow";
    m.part.flags = kKeyframeTextured | kKeyframeColoured;
    const int base = -a.way * a.head, back = base - a.way * a.shaft;
    auto add = [&v](std::array<int, 3> p) {
        v.push_back(p);
        return static_cast<int>(v.size()) - 1;
    };
    // Four corners of a square round the axis, in order round it.
    auto square = [&](int half, int z) {
        std::array<int, 4> q{};
        size_t i = 0;
        for (const auto& [x, y] : {std::pair{-1, -1}, std::pair{1, -1}, std::pair{1, 1}, std::pair{-1, 1}}) q[i++] = add({x * half, y * half, z});
        return q;
    };

    // A triangle turned to face away from `inside` (six times the point, so
    // that it stays whole), lit by its facing.
    using Uv = std::array<int16_t, 2>;
    auto face = [&](std::array<int, 3> c, std::array<Uv, 3> uv, std::array<int64_t, 3> inside) {
        auto at = [&](int i) { return v[static_cast<size_t>(c[static_cast<size_t>(i)])]; };
        std::array<int64_t, 3> n = triangleNormal(at(0), at(1), at(2));
        int64_t outward = 0;
        for (size_t k = 0; k < 3; k++) outward += n[k] * (2 * (at(0)[k] + at(1)[k] + at(2)[k]) - inside[k]);
        if (outward < 0) {
            std::swap(c[1], c[2]);
            std::swap(uv[1], uv[2]);
            for (int64_t& x : n) x = -x;
        }
        const int64_t lit = faceLight(n);
        const uint32_t shade = static_cast<uint32_t>(185 + 70 * lit / 100);
        KeyframeFaceLayout f;
        f.a = static_cast<int16_t>(c[0]);
        f.b = static_cast<int16_t>(c[1]);
        f.c = static_cast<int16_t>(c[2]);
        f.texture = a.texture;
        for (size_t i = 0; i < 3; i++) {
            f.uv[2 * i] = uv[i][0];
            f.uv[2 * i + 1] = uv[i][1];
            f.colours[i] = shade | shade << 8 | shade << 16;
        }
        m.part.faces.push_back(f);
    };
    const std::array<Uv, 3> pointUv = {Uv{512, 0}, Uv{0, 1024}, Uv{1024, 1024}};
    auto quad = [&](std::array<int, 4> q, std::array<int64_t, 3> inside) {
        face({q[0], q[1], q[2]}, {Uv{0, 1024}, Uv{1024, 1024}, Uv{1024, 0}}, inside);
        face({q[0], q[2], q[3]}, {Uv{0, 1024}, Uv{1024, 0}, Uv{0, 0}}, inside);
    };

    const std::array<int64_t, 3> headMiddle = {0, 0, 3 * base}, plateMiddle = {0, 0, 4 * base};
    if (a.fin == 0) {
        const int tip = add({0, 0, 0});
        const std::array<int, 4> rim = square(a.headWidth / 2, base);
        for (size_t i = 0; i < 4; i++) face({tip, rim[i], rim[(i + 1) % 4]}, pointUv, headMiddle);
        quad(rim, headMiddle);
    } else {
        // Each plate: its triangle on both sides and its three edges.
        for (int across : {0, 1}) {
            auto corner = [&](int side, int along) {
                std::array<int, 3> p = {0, 0, along == 0 ? 0 : base};
                p[static_cast<size_t>(across)] = along * a.headWidth / 2;
                p[static_cast<size_t>(1 - across)] = side * a.fin / 2;
                return add(p);
            };
            std::array<std::array<int, 3>, 2> sides{};
            for (int s : {0, 1})
                for (int along : {0, -1, 1}) sides[static_cast<size_t>(s)][static_cast<size_t>(along + 1)] = corner(2 * s - 1, along);
            for (const std::array<int, 3>& t : sides) face({t[1], t[0], t[2]}, pointUv, plateMiddle);
            for (const auto& [from, to] : {std::pair{1, 0}, std::pair{0, 2}, std::pair{2, 1}})
                quad({sides[0][static_cast<size_t>(from)], sides[0][static_cast<size_t>(to)], sides[1][static_cast<size_t>(to)],
                      sides[1][static_cast<size_t>(from)]},
                     plateMiddle);
        }
    }
    const std::array<int64_t, 3> shaftMiddle = {0, 0, 3 * (base + back)};
    const std::array<int, 4> neck = square(a.shaftWidth / 2, base), end = square(a.shaftWidth / 2, back);
    for (size_t i = 0; i < 4; i++) quad({neck[i], neck[(i + 1) % 4], end[(i + 1) % 4], end[i]}, shaftMiddle);
    quad(end, shaftMiddle);
    m.part.vertexCount = static_cast<int16_t>(v.size());
    return m;
}

// An arrow that bobs along its own way over `frames` frames, `bob` units
// at the top of its swing (a still arrow with one frame).
Bytes arrowModel(const ArrowShape& shape, int frames, int bob) {
    const ArrowMesh arrow = arrowMesh(shape);
    KeyframeModelLayout m;
    m.parts.push_back(arrow.part);
    KeyframeAnimationLayout anim;
    anim.name = frames > 1 ? "bob" : "still";
    for (int k = 0; k < frames; k++) {
        std::vector<int16_t> frame = {0, 0, 0};
        const int lift = k % 2 ? -shape.way * bob : 0;
        for (const std::array<int, 3>& p : arrow.vertices)
            for (int axis = 0; axis < 3; axis++) frame.push_back(static_cast<int16_t>(p[static_cast<size_t>(axis)] + (axis == 2 ? lift : 0)));
        anim.frames.push_back(frame);
    }
    m.animations.push_back(anim);
    return writeKeyframeModel(m);
}

// ---- the library ------------------------------------------------------------

std::map<uint16_t, Bytes> objectModels() {
    std::map<uint16_t, Bytes> models;
    models[kHeroModel] = figureModel();
    // The hero's attachments, in centimetres (they are drawn at eight times
    // the body's scale): a satchel at his back tag and the swords of the
    // four upgrades, gripped at the hand's tag with the blade along -y.
    models[42] = staticModel({{-12, 0, -14, 12, 9, 14, kTimberTexture, 24}, {-13, -1, 6, 13, 10, 9, kSteelTexture, 26}});
    const std::array<int, 4> bladeLengths = {75, 80, 85, 90};
    const std::array<uint16_t, 4> swordIds = {17, 148, 147, 146};
    for (size_t s = 0; s < swordIds.size(); s++)
        models[swordIds[s]] = staticModel({{-2, -bladeLengths[s], -1, 2, -6, 1, kSteelTexture, 20},
                                           {-7, -6, -2, 7, -4, 2, kSteelTexture, 14},
                                           {-1, -4, -1, 1, 9, 1, kTimberTexture, 10},
                                           {-2, 9, -2, 2, 12, 2, kSteelTexture, 4}});
    // The shadow under every character: a soft blob, drawn 15 units above
    // the ground it lies on, so it sits a centimetre over it.
    models[22] = staticModel({{-45, -45, -15, 45, 45, -14, kShadowTexture, 90, 0, 1 << kBoxTop}});
    // The arrow at the screen's edge toward a goal out of sight. The game
    // turns its +z to the way to the goal and puts its origin where the
    // goal lies beyond the edge, so the tip stands there and the shaft
    // trails back into the picture; it is drawn at a quarter of its size.
    models[65] = arrowModel({1, 70, 72, 100, 22, kEdgeArrowTexture, 12}, 1, 0);
    // Icon 6, which no character shows and which is drawn at full size
    // without turning over its goal's point: the goals' mark, a gold arrow
    // a metre long whose tip points down at the goal, bobbing.
    models[90] = arrowModel({-1, 50, 84, 60, 28, kMarkTexture}, 4, 8);
    // The checkpoint's base stone and the glowing band round it; its flame
    // and cap are SampleArt.cpp's.
    models[168] = staticModel({{-40, -40, 0, 40, 40, 20, kStoneTexture, 80}});
    models[167] = staticModel({{-60, -60, 0, 60, -50, 6, 161, 60}, {-60, 50, 0, 60, 60, 6, 161, 60}, {-60, -50, 0, -50, 50, 6, 161, 60},
                               {50, -50, 0, 60, 50, 6, 161, 60}});
    // Props: the spare groups' stones, arrows, knives and sliding crates;
    // their bombs and blasts, the coin and the pickup effects are
    // SampleArt.cpp's, the snake basket, the health pickup and the props
    // the town places SampleProps.cpp's.
    models[38] = staticModel({{-40, -40, 0, 40, 40, 60, kTimberTexture, 80}});
    models[43] = staticModel({{-5, -5, -5, 5, 5, 5, kStoneTexture, 10}});
    models[47] = staticModel({{-2, -40, -2, 2, 40, 2, kTimberTexture, 80}});
    models[48] = staticModel({{-2, -20, -1, 2, 20, 1, kSteelTexture, 40}});
    for (auto& [id, bytes] : artModels()) models[id] = bytes;
    for (auto& [id, bytes] : samplePropModels()) models[id] = bytes;
    for (auto& [id, bytes] : townModels()) models[id] = bytes;
    for (auto& [id, bytes] : levelObjectModels()) models[id] = bytes;
    return models;
}

}  // namespace

Bytes sampleTextureLibrary() {
    std::vector<LibraryEntry> entries;
    for (uint16_t id : textureIds()) entries.push_back({id, writeTexture(textureFor(id))});
    return writeTextureLibrary(entries);
}

Bytes sampleObjectLibrary() {
    std::vector<ObjectLibraryItem> items;
    for (auto& [id, bytes] : objectModels()) items.push_back({id, bytes});
    return writeObjectLibrary(items);
}

std::vector<uint16_t> sampleModelIds() {
    std::vector<uint16_t> ids;
    for (const auto& entry : objectModels()) ids.push_back(entry.first);
    return ids;
}

std::vector<uint16_t> sampleTextureIds() { return textureIds(); }

Bytes sampleBlockModel(const std::vector<SampleBlock>& blocks, const std::vector<SampleFacet>& facets) { return staticModel(blocks, facets); }

Bytes samplePartsModel(const std::vector<std::vector<SampleBlock>>& parts, int animations, int frames, const SamplePose& pose) {
    KeyframeModelLayout m;
    for (const std::vector<SampleBlock>& part : parts) m.parts.push_back(blockPart(part));
    for (int a = 0; a < animations; a++) {
        KeyframeAnimationLayout anim;
        anim.name = "play";
        for (int k = 0; k < frames; k++) {
            std::vector<int16_t> frame = {0, 0, 0};
            for (size_t p = 0; p < parts.size(); p++) {
                const std::vector<int16_t> corners = blockFrame(parts[p], [&](std::array<int, 3> c) {
                    return pose(a, k, static_cast<int>(p), c);
                });
                frame.insert(frame.end(), corners.begin() + 3, corners.end());
            }
            anim.frames.push_back(frame);
        }
        m.animations.push_back(anim);
    }
    return writeKeyframeModel(m);
}
