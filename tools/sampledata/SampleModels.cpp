// "textureslib.bar" and "objectslib.bar": patterned textures, the hero's
// skeletal body, his attachments, the level's markers and effects, the
// props the spawner and the pickup pool make, and the town's scenery.
#include "tools/sampledata/SampleData.h"
#include "tools/sampledata/SampleIds.h"
#include "tools/sampledata/SampleModels.h"

#include "graphics/FixedMath.h"
#include "tools/formats/ModelWriter.h"
#include "tools/formats/TextureWriter.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>

namespace {

// ---- textures -------------------------------------------------------------

uint16_t rgb15(int r, int g, int b) {
    auto c = [](int v) { return static_cast<uint16_t>(std::clamp(v, 0, 255) >> 3); };
    return static_cast<uint16_t>(c(r) | c(g) << 5 | c(b) << 10);
}

// Sixteen shades from dark to light around one colour.
std::vector<uint16_t> ramp(int r, int g, int b) {
    std::vector<uint16_t> p;
    for (int i = 0; i < 16; i++) p.push_back(rgb15(r * (6 + i) / 16, g * (6 + i) / 16, b * (6 + i) / 16));
    return p;
}

// A 32 x 32 texture of 16 shades; `shade` picks the shade of each texel.
TextureImage patterned(std::vector<uint16_t> palette, const std::function<int(int, int)>& shade, bool colourKey = false) {
    TextureImage t;
    t.width = t.height = 32;
    t.format = 0;
    t.colourKey = colourKey;
    t.entryByte = 16;
    t.palettes.push_back(std::move(palette));
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) t.texels.push_back(static_cast<uint8_t>(std::clamp(shade(x, y), 0, 15)));
    return t;
}

// A deterministic speckle of 0..3 for texel (x, y) and a seed.
int speckle(int x, int y, int seed) {
    uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^ static_cast<uint32_t>(seed) * 83492791u;
    h = h * 1664525u + 1013904223u;
    return static_cast<int>(h >> 30);
}

TextureImage textureFor(uint16_t id) {
    switch (id) {
        case kHeroTexture:  // the hero's coat: dark blue cloth with seams
            return patterned(ramp(70, 90, 170), [](int x, int y) { return (x % 16 == 0 || y % 16 == 0) ? 3 : 8 + speckle(x, y, 1); });
        case kCobbleTexture:  // cobbles: rounded stones in a grey bed
            return patterned(ramp(150, 140, 130), [](int x, int y) {
                const int cx = (x + (y / 8 % 2) * 4) % 8 - 4, cy = y % 8 - 4;
                return cx * cx + cy * cy < 10 ? 10 + speckle(x, y, 2) : 3;
            });
        case kPlasterTexture:  // plaster: warm and slightly mottled
            return patterned(ramp(230, 210, 170), [](int x, int y) { return 9 + speckle(x, y, 3) + speckle(x / 4, y / 4, 4); });
        case kTimberTexture:  // timber boards with dark joints
            return patterned(ramp(150, 95, 50), [](int x, int y) { return x % 8 == 0 ? 1 : 7 + (y + x / 8 * 5) % 8 / 2; });
        case kRoofTexture:  // roof tiles in rows
            return patterned(ramp(190, 70, 50), [](int x, int y) { return y % 8 == 7 || (x + (y / 8 % 2) * 4) % 8 == 0 ? 2 : 9 + y % 8 / 2; });
        case kStoneTexture:  // cut stone blocks
            return patterned(ramp(160, 160, 170), [](int x, int y) {
                return y % 16 == 0 || (x + (y / 16 % 2) * 8) % 16 == 0 ? 2 : 8 + speckle(x, y, 6);
            });
        case kSteelTexture:  // brushed steel
            return patterned(ramp(200, 210, 225), [](int x, int y) { return 10 + (x + y) % 4 / 2 + speckle(x, y, 8) / 2; });
        default: break;
    }
    // Everything else: a checker in a colour of its own; the textures of
    // particles, sparks, trails, footprints and markers a soft round spot on
    // a transparent ground.
    static const std::array<uint16_t, 17> kSpots = {10, 39, 45, 80, 81, 82, 83, 84, 144, 145, 158, 159, 160, 161, 162, 180, 154};
    const int r = 80 + id * 37 % 176, g = 80 + id * 71 % 176, b = 80 + id * 113 % 176;
    if (std::find(kSpots.begin(), kSpots.end(), id) != kSpots.end())
        return patterned(ramp(r, g, b), [](int x, int y) {
            const int dx = 2 * x - 31, dy = 2 * y - 31, e = (dx * dx + dy * dy) / 64;
            return e < 15 ? 15 - e : 0;
        }, true);
    return patterned(ramp(r, g, b), [](int x, int y) { return ((x / 8 + y / 8) % 2) ? 11 : 6; });
}

// Every texture id the game asks for: the spawner's fixed set (the hero,
// the town and the props among them), the level's effect and marker ids,
// the effect texture of each level, the trails' textures and the looks of
// the character variants.
std::vector<uint16_t> textureIds() {
    std::vector<uint16_t> ids = {1,  2,  3,  4,  5,  6,   7,   8,   9,   10,  11,  13,  14,  15,  41,  42,  43,  44,  48,  49,  69,
                                 70, 71, 89, 95, 93, 94,  96,  108, 116, 117, 122, 123, 124, 125, 133, 146, 147, 148, 151, 154,
                                 144, 145, 180, 160, 161, 162, 159, 158, 80, 81, 82, 83, 84, 39, 45, 103};
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// ---- keyframe models ------------------------------------------------------

// A box of model units with the texture of its faces; `repeat` model
// units make one texture repeat.
struct Block {
    int x0, y0, z0, x1, y1, z1;
    uint16_t texture;
    int repeat = 200;
};

// The six faces of a box as corner numbers (bit 0 x, bit 1 y, bit 2 z),
// each quad counter-clockwise seen from outside.
constexpr std::array<std::array<int, 4>, 6> kBoxFaces = {{
    {4, 5, 7, 6},  // top
    {0, 2, 3, 1},  // bottom
    {1, 3, 7, 5},  // +x
    {0, 4, 6, 2},  // -x
    {3, 2, 6, 7},  // +y
    {0, 1, 5, 4},  // -y
}};

std::array<int, 3> corner(const Block& b, int i) {
    return {i & 1 ? b.x1 : b.x0, i & 2 ? b.y1 : b.y0, i & 4 ? b.z1 : b.z0};
}

// Texture coordinates of a face corner: the two axes the face spans, from
// the box's corner, `repeat` units to a repeat.
std::array<int16_t, 2> faceUv(const Block& b, int face, int c) {
    const auto p = corner(b, c);
    const int axisU = face < 2 ? 0 : face < 4 ? 1 : 0;
    const int axisV = face < 2 ? 1 : 2;
    const std::array<int, 3> origin = {b.x0, b.y0, b.z0};
    auto uv = [&](int axis) { return static_cast<int16_t>((p[axis] - origin[axis]) * 1024 / b.repeat); };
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
        for (int face = 0; face < 6; face++) {
            const auto& q = kBoxFaces[static_cast<size_t>(face)];
            for (const std::array<int, 3>& tri : {std::array<int, 3>{q[0], q[1], q[2]}, std::array<int, 3>{q[0], q[2], q[3]}}) {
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

// A model of blocks that does not move: one animation of one frame, so
// its meshes are static.
Bytes staticModel(const std::vector<Block>& blocks) {
    KeyframeModelLayout m;
    m.parts.push_back(blockPart(blocks));
    KeyframeAnimationLayout still;
    still.name = "still";
    still.frames.push_back(blockFrame(blocks, [](std::array<int, 3> p) { return p; }));
    m.animations.push_back(still);
    return writeKeyframeModel(m);
}

// A model of blocks animated over `frames` frames: frame k moves each
// corner by `motion` (k, corner). `animations` copies of the animation.
// `animations` animations, animation a moving the corners by motion (a, k, corner).
Bytes animationsModel(const std::vector<Block>& blocks, int frames, int animations,
                      const std::function<std::array<int, 3>(int, int, std::array<int, 3>)>& motion) {
    KeyframeModelLayout m;
    m.parts.push_back(blockPart(blocks));
    for (int a = 0; a < animations; a++) {
        KeyframeAnimationLayout anim;
        anim.name = "play";
        for (int k = 0; k < frames; k++)
            anim.frames.push_back(blockFrame(blocks, [&](std::array<int, 3> p) { return motion(a, k, p); }));
        m.animations.push_back(anim);
    }
    return writeKeyframeModel(m);
}

Bytes animatedModel(const std::vector<Block>& blocks, int frames, const std::function<std::array<int, 3>(int, std::array<int, 3>)>& motion,
                    int animations = 1) {
    return animationsModel(blocks, frames, animations, [&](int, int k, std::array<int, 3> p) { return motion(k, p); });
}

Block cube(int half, int z0, uint16_t texture) { return {-half, -half, z0, half, half, z0 + 2 * half, texture, 2 * half}; }

// Turns a point about the vertical axis by `angle` (4096 a turn).
std::array<int, 3> turned(std::array<int, 3> p, int angle) {
    const int c = cosFixed(angle), s = sinFixed(angle);
    return {(p[0] * c - p[1] * s) >> 12, (p[0] * s + p[1] * c) >> 12, p[2]};
}

// Grows a point from the origin by `percent`.
std::array<int, 3> grown(std::array<int, 3> p, int percent) { return {p[0] * percent / 100, p[1] * percent / 100, p[2] * percent / 100}; }

// A spinning model: a full turn over `frames` frames, bobbing by `bob`.
Bytes spinningModel(const std::vector<Block>& blocks, int frames, int bob) {
    return animatedModel(blocks, frames, [frames, bob](int k, std::array<int, 3> p) {
        std::array<int, 3> q = turned(p, k * 4096 / (frames - 1));
        q[2] += bob * sinFixed(k * 4096 / (frames - 1)) / 4096;
        return q;
    });
}

// A model that swells from `from` to `to` percent over `frames` frames.
Bytes swellingModel(const std::vector<Block>& blocks, int frames, int from, int to, int animations = 1) {
    return animatedModel(
        blocks, frames, [=](int k, std::array<int, 3> p) { return grown(p, from + (to - from) * k / (frames - 1)); }, animations);
}

// ---- the hero ---------------------------------------------------------------

// Bones of the hero's skeleton; every bone hangs from the root (a parent
// always has a lower number). Bone 1 holds the drawn sword, bone 5 the
// back, as the hero's attachments expect.
enum HeroBone : int16_t {
    Root, RightHand, LeftHand, Hips, Chest, Back, RightShoulder, LeftShoulder, RightHip, LeftHip, Head, kHeroBones
};

// Bone positions in model units (the hero is built eight times his size:
// 1,440 units stand for his 1.8 m). The facing is -y.
constexpr std::array<std::array<int, 3>, kHeroBones> kBonePositions = {{
    {0, 0, 0},     {-230, -40, 740}, {230, -40, 740}, {0, 0, 760},    {0, 0, 1000}, {0, 80, 1100},
    {-220, 0, 1200}, {220, 0, 1200},  {-90, 0, 760},   {90, 0, 760}, {0, 0, 1240},
}};

// Skeleton space is sixteen times the model units.
constexpr int kSkeletonScale = 16;

struct BodyBlock {
    Block block;  // model units
    HeroBone bone;
};

const std::vector<BodyBlock>& heroBody() {
    static const std::vector<BodyBlock> body = {
        {{-150, -90, 760, 150, 90, 1220, kHeroTexture, 300}, Chest},
        {{-90, -95, 1240, 90, 95, 1440, kHeroTexture, 200}, Head},
        {{-270, -55, 760, -165, 55, 1210, kHeroTexture, 300}, RightShoulder},
        {{165, -55, 760, 270, 55, 1210, kHeroTexture, 300}, LeftShoulder},
        {{-145, -65, 0, -25, 65, 760, kHeroTexture, 300}, RightHip},
        {{25, -65, 0, 145, 65, 760, kHeroTexture, 300}, LeftHip},
    };
    return body;
}

// A quaternion (12 fraction bits) that turns by `angle` (4096 a turn)
// about the x axis: the body's left-right axis, so the limbs swing forward
// and back.
QuaternionLayout swing(int angle) {
    const int half = (angle / 2) & 4095;
    return {static_cast<int16_t>(sinFixed(half)), 0, 0, static_cast<int16_t>(cosFixed(half))};
}

// How an animation moves: the swing of each bone at key k of n keys.
enum class Motion { Idle, Walk, Run, Air, Crouch, Climb };

Motion motionOf(int id) {
    static const std::vector<int> walk = {3, 82, 91, 123, 141, 145, 146, 186, 210, 298, 299, 300, 359};
    static const std::vector<int> run = {2, 5, 142, 224, 352, 357, 358};
    static const std::vector<int> air = {7, 8, 9, 11, 12, 15, 16, 19, 21, 22, 27, 28, 129, 176, 177, 178, 179, 180, 181, 384, 387};
    static const std::vector<int> crouch = {10, 17, 110, 187, 189};
    static const std::vector<int> climb = {23, 24, 25, 26, 29, 30, 31, 77, 78, 81, 83, 85, 87, 88, 89, 90, 92, 118, 119, 120, 121, 122,
                                           154, 155, 156, 157, 158, 159, 237, 244, 245, 251, 252, 253, 254, 255, 256, 382, 383, 393};
    auto in = [id](const std::vector<int>& v) { return std::find(v.begin(), v.end(), id) != v.end(); };
    if (in(walk)) return Motion::Walk;
    if (in(run)) return Motion::Run;
    if (in(air)) return Motion::Air;
    if (in(crouch)) return Motion::Crouch;
    if (in(climb)) return Motion::Climb;
    return Motion::Idle;
}

int keysOf(Motion m) {
    switch (m) {
        case Motion::Walk:
        case Motion::Run: return 9;
        case Motion::Climb: return 5;
        case Motion::Air: return 3;
        default: return 2;
    }
}

// The swing of `bone` at key k of n: a stride is one sine period over the
// keys, so the last key meets the first and the loop is seamless.
int boneSwing(Motion m, HeroBone bone, int k, int n) {
    const int phase = sinFixed(k * 4096 / (n - 1));  // -4096..4096
    const int side = (bone == RightHip || bone == LeftShoulder) ? 1 : -1;
    switch (m) {
        case Motion::Walk:
            if (bone == RightHip || bone == LeftHip) return side * phase * 230 / 4096;
            if (bone == RightShoulder || bone == LeftShoulder) return side * phase * 170 / 4096;
            return 0;
        case Motion::Run:
            if (bone == RightHip || bone == LeftHip) return side * phase * 400 / 4096;
            if (bone == RightShoulder || bone == LeftShoulder) return side * phase * 340 / 4096;
            if (bone == Chest) return -60;
            return 0;
        case Motion::Air:
            if (bone == RightHip || bone == LeftHip) return -300 * k / (n - 1) - 100;
            if (bone == RightShoulder || bone == LeftShoulder) return -500;
            return 0;
        case Motion::Crouch:
            if (bone == RightHip || bone == LeftHip) return -450;
            if (bone == Chest) return -200;
            return 0;
        case Motion::Climb:
            if (bone == RightShoulder || bone == LeftShoulder) return -1800 + side * phase * 200 / 4096;
            if (bone == RightHip || bone == LeftHip) return side * phase * 150 / 4096;
            return 0;
        case Motion::Idle:
            if (bone == RightShoulder || bone == LeftShoulder) return phase * 30 / 4096;
            return 0;
    }
    return 0;
}

// Rigid parts of the hero's model follow its root and are drawn eight
// times their stored size (the shifts of model 0's rigid parts), so they
// are stored at an eighth of the body's units.
constexpr int kRigidScale = 8;

// Rigid part p (1 .. 75): a stud of the hero's gear in three rows of 25, a
// belt round the waist, a trim down the coat's front and one down its back.
SkeletalPartLayout ornament(int p) {
    const int row = (p - 1) / 25, i = (p - 1) % 25;
    int cx = 0, cy = 0, cz = 0;
    switch (row) {
        case 0: {  // the belt: round the waist at 780
            const int angle = i * 4096 / 25;
            cx = 160 * cosFixed(angle) / 4096, cy = 100 * sinFixed(angle) / 4096, cz = 780;
            break;
        }
        case 1: cx = (i % 5) * 50 - 100, cy = -100, cz = 840 + (i / 5) * 80; break;  // the coat's front
        default: cx = (i % 5) * 50 - 100, cy = 100, cz = 840 + (i / 5) * 80; break;  // its back
    }
    SkeletalPartLayout part;
    part.skinned = false;
    part.flags = 0x101;  // textured; the placement is baked into the vertices
    part.link = -1;      // the root
    const Block stud{(cx - 16) / kRigidScale, (cy - 16) / kRigidScale, (cz - 16) / kRigidScale,
                     (cx + 16) / kRigidScale, (cy + 16) / kRigidScale, (cz + 16) / kRigidScale, kSteelTexture, 4};
    for (int k = 0; k < 8; k++) {
        const auto c = corner(stud, k);
        part.vertices.push_back({static_cast<int16_t>(c[0]), static_cast<int16_t>(c[1]), static_cast<int16_t>(c[2])});
    }
    for (const KeyframeFaceLayout& f : blockPart({stud}).faces) part.faces.push_back(ModelFaceLayout{f.a, f.b, f.c, static_cast<int16_t>(f.texture), f.uv, {}});
    return part;
}

// Model 0: a skinned body of six segments on eleven bones, 75 rigid studs,
// and animations 0 .. 460 (every animation the hero plays stands at its
// id) of at least two keys each.
Bytes heroModel() {
    SkeletalModelLayout m;
    m.bones = kHeroBones;
    for (int b = 1; b < kHeroBones; b++) {
        const auto& p = kBonePositions[static_cast<size_t>(b)];
        m.boneTable.push_back({0, 0, static_cast<int16_t>(p[0] * kSkeletonScale), static_cast<int16_t>(p[1] * kSkeletonScale),
                               static_cast<int16_t>(p[2] * kSkeletonScale)});
    }
    for (int id = 0; id < kHeroAnimationCount; id++) {
        const Motion motion = motionOf(id);
        const int n = keysOf(motion);
        SkeletalAnimationLayout a;
        a.start = 0;
        a.end = static_cast<uint32_t>(n * 1024);
        a.firstKey = static_cast<int16_t>(m.keys.size());
        a.keyCount = static_cast<int16_t>(n);
        // Key 0 stores every bone whole; a later key stores a bone as its
        // change since the key before when that fits four bytes, else whole.
        std::vector<QuaternionLayout> previous;
        for (int k = 0; k < n; k++) {
            std::vector<QuaternionLayout> row;
            uint32_t mask = 0;
            for (int b = 1; b < kHeroBones; b++) {
                const QuaternionLayout q = swing(boneSwing(motion, static_cast<HeroBone>(b), k, n));
                if (k == 0) {
                    row.push_back(q);
                    continue;
                }
                const QuaternionLayout& p = previous[static_cast<size_t>(b - 1)];
                const std::array<int, 4> d = {q.x - p.x, q.y - p.y, q.z - p.z, q.w - p.w};
                if (std::all_of(d.begin(), d.end(), [](int v) { return v >= -128 && v <= 127; })) {
                    row.push_back({static_cast<int16_t>(d[0]), static_cast<int16_t>(d[1]), static_cast<int16_t>(d[2]), static_cast<int16_t>(d[3])});
                } else {
                    row.push_back(q);
                    mask |= 1u << b;
                }
            }
            if (k > 0) a.masks.push_back(mask);
            previous.clear();
            for (int b = 1; b < kHeroBones; b++) previous.push_back(swing(boneSwing(motion, static_cast<HeroBone>(b), k, n)));
            a.entries.push_back(row);
            m.keys.push_back(SkeletalKeyLayout{{0, 0, 0}, QuaternionLayout{}});
        }
        m.animations.push_back(a);
    }
    // Part 0, the skinned body: every vertex follows its segment's bone.
    SkeletalPartLayout body;
    body.skinned = true;
    body.flags = 0x001;
    std::vector<Block> blocks;
    for (const BodyBlock& bb : heroBody()) {
        const auto& at = kBonePositions[static_cast<size_t>(bb.bone)];
        for (int i = 0; i < 8; i++) {
            const auto c = corner(bb.block, i);
            body.skin.push_back({InfluenceLayout{bb.bone, 8192, static_cast<int16_t>((c[0] - at[0]) * kSkeletonScale),
                                                 static_cast<int16_t>((c[1] - at[1]) * kSkeletonScale),
                                                 static_cast<int16_t>((c[2] - at[2]) * kSkeletonScale)}});
        }
        blocks.push_back(bb.block);
    }
    for (const KeyframeFaceLayout& f : blockPart(blocks).faces) body.faces.push_back(ModelFaceLayout{f.a, f.b, f.c, static_cast<int16_t>(f.texture), f.uv, {}});
    m.parts.push_back(body);
    for (int p = 1; p < kHeroPartCount; p++) m.parts.push_back(ornament(p));
    return writeSkeletalModel(m);
}

// ---- the library ------------------------------------------------------------

std::map<uint16_t, Bytes> objectModels() {
    std::map<uint16_t, Bytes> models;
    models[kHeroModel] = heroModel();
    // The hero's attachments: a satchel on his back and the swords of the
    // four upgrades, held along -y.
    models[42] = staticModel({{-60, -20, -60, 60, 40, 60, kTimberTexture, 120}});
    const std::array<int, 4> bladeLengths = {640, 700, 760, 820};
    const std::array<uint16_t, 4> swordIds = {17, 148, 147, 146};
    for (size_t s = 0; s < swordIds.size(); s++)
        models[swordIds[s]] = staticModel({{-20, -bladeLengths[s], -8, 20, -80, 8, kSteelTexture, 160},
                                           {-60, -80, -15, 60, -60, 15, kTimberTexture, 120},
                                           {-12, -60, -12, 12, 60, 12, kTimberTexture, 120}});
    // The shadow under every character: a dark slab.
    models[22] = staticModel({{-40, -40, 0, 40, 40, 2, 9, 80}});
    // The objective arrow, pointing along +z.
    models[65] = staticModel({{-6, -6, -40, 6, 6, 20, 11, 60}, {-14, -14, 20, 14, 14, 40, 11, 60}});
    // Overhead icons: bobbing gems of four frames.
    for (uint16_t id : {67, 68, 87, 88, 89, 90, 91, 149, 163})
        models[id] = animatedModel({cube(30, 0, static_cast<uint16_t>(id % 2 ? 13 : 14))}, 4,
                                   [](int k, std::array<int, 3> p) { return std::array<int, 3>{p[0], p[1], p[2] + 6 * (k % 2)}; });
    // Hit sparks and the weapon effect.
    models[55] = swellingModel({cube(8, -8, 144)}, 6, 20, 160);
    models[170] = swellingModel({cube(8, -8, 145)}, 6, 20, 160);
    models[54] = spinningModel({{-4, -30, -4, 4, 30, 4, 144, 60}}, 5, 0);
    // Checkpoint markers: a base stone, a spinning flame (at least 17
    // frames: frames 8 and 16 are shown), a ring and a cap.
    models[168] = staticModel({{-40, -40, 0, 40, 40, 20, kStoneTexture, 80}});
    models[36] = spinningModel({{-6, -20, 20, 6, 20, 80, 160, 60}}, 18, 10);
    models[167] = staticModel({{-60, -60, 0, 60, -50, 6, 161, 60}, {-60, 50, 0, 60, 60, 6, 161, 60}, {-60, -50, 0, -50, 50, 6, 161, 60},
                               {50, -50, 0, 60, 50, 6, 161, 60}});
    models[169] = staticModel({{-15, -15, 100, 15, 15, 130, 162, 30}});
    // The falling bomb (its fuse pulses) and its blast.
    models[52] = swellingModel({cube(15, -15, 11)}, 4, 90, 110);
    models[29] = swellingModel({cube(20, -20, 159)}, 8, 20, 400);
    // Props: the spare groups (projectiles, arrows, knives, bombs and
    // fireballs, one-shot and even-frame animations, sliding objects), the
    // snake basket and the pickup pool's models.
    models[16] = staticModel({{-30, -30, 0, 30, 30, 50, kTimberTexture, 60}});
    models[38] = staticModel({{-40, -40, 0, 40, 40, 60, kTimberTexture, 80}});
    models[43] = staticModel({{-5, -5, -5, 5, 5, 5, 158, 10}});
    models[47] = staticModel({{-2, -40, -2, 2, 40, 2, kTimberTexture, 80}});
    models[48] = staticModel({{-2, -20, -1, 2, 20, 1, kSteelTexture, 40}});
    models[61] = swellingModel({cube(10, -10, 11)}, 4, 90, 110, 2);
    models[62] = swellingModel({cube(20, -20, 159)}, 8, 20, 300, 2);
    models[66] = swellingModel({cube(20, -20, 160)}, 8, 20, 300, 2);
    models[92] = spinningModel({{-10, -2, 10, 10, 2, 30, 13, 20}}, 9, 5);
    models[94] = spinningModel({cube(12, 10, 14)}, 9, 5);
    models[151] = swellingModel({cube(10, 0, 14)}, 6, 50, 150);
    models[152] = swellingModel({cube(10, 0, 13)}, 6, 50, 150);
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

namespace {

std::vector<Block> blocksOf(const std::vector<SampleBlock>& blocks) {
    std::vector<Block> converted;
    for (const SampleBlock& b : blocks) converted.push_back({b.x0, b.y0, b.z0, b.x1, b.y1, b.z1, b.texture, b.repeat});
    return converted;
}

}  // namespace

Bytes sampleAnimatedBlockModel(const std::vector<SampleBlock>& blocks, int frames, int animations,
                               const std::function<std::array<int, 3>(int, int, std::array<int, 3>)>& motion) {
    return animationsModel(blocksOf(blocks), frames, animations, motion);
}

Bytes sampleBlockModel(const std::vector<SampleBlock>& blocks) {
    return staticModel(blocksOf(blocks));
}
