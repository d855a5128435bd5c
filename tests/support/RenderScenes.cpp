/*
 * Sets up what a drawing or level benchmark needs: a global game with a renderer and an empty
 * level, a generated texture, seeded geometry and lists of objects. startBenchGame comes first,
 * since it makes gGame, which openBenchFloor and startPlayBenchGame then write to. A build
 * function fills a RenderScene whose triangles point into its vertex array, and drawScene
 * transforms the vertices before it tests and draws the triangles. A setup step that fails aborts
 * the process, so callers need not check for partial results.
 */
#include "tests/support/RenderScenes.h"

#include "actors/npc/Npc.h"
#include "core/Game.h"
#include "core/Memory.h"
#include "core/SharedRuntime.h"
#include "core/Shell.h"
#include "core/VectorLanes.h"
#include "frontend/Progress.h"
#include "graphics/Camera.h"
#include "graphics/FixedMath.h"
#include "graphics/Texture.h"
#include "characters/hero/Hero.h"
#include "core/files/BoundedReader.h"
#include "level/Level.h"
#include "level/update/AlarmState.h"
#include "tests/support/TempDir.h"
#include "tools/formats/CollisionBlockWriter.h"
#include "tools/formats/TextureWriter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The scenes' own generator, so that they never depend on the game's.
struct SceneRandom {
    uint32_t state;
    int32_t next(int32_t lo, int32_t hi) {
        // The state wraps modulo 2^32, and its low eight bits are dropped because they repeat
        // after few steps. Both ends of the range can come up, so next(0, 99) has 100 outcomes; hi
        // must not be below lo.
        state = state * 1103515245u + 12345u;
        return lo + static_cast<int32_t>((state >> 8) % static_cast<uint32_t>(hi - lo + 1));
    }
};

// A grid of quads between four corners (world units, camera space).
void addGrid(RenderScene& s, const int32_t origin[3], const int32_t across[3], const int32_t along[3], int n, int m,
             uint32_t mode) {
    const size_t base = s.vertices.size();
    // Corners keep pointers into the array, so growth here would leave the triangles of earlier
    // grids dangling. The caller must reserve enough for all its grids; one of 24 x 24 cells takes
    // 25 * 25 = 625 vertices.
    if (base + static_cast<size_t>(n + 1) * (m + 1) > s.vertices.capacity()) std::abort();
    for (int j = 0; j <= m; j++)
        for (int i = 0; i <= n; i++) {
            Vertex v{};
            // Multiplying before dividing makes the last row and column land exactly on the far
            // corners, whatever n and m are.
            v.modelX = origin[0] + across[0] * i / n + along[0] * j / m;
            v.modelY = origin[1] + across[1] * i / n + along[1] * j / m;
            v.modelZ = origin[2] + across[2] * i / n + along[2] * j / m;
            s.vertices.push_back(v);
        }
    auto corner = [&](TriangleCorner& c, int i, int j) {
        c.vertex = &s.vertices[base + static_cast<size_t>(j) * (n + 1) + i];
        // A cell spans 512 units, which is 32 texels at 16 units a texel.
        c.u = static_cast<uint16_t>(i * 512);
        c.v = static_cast<uint16_t>(j * 512);
        // The remainder stays below 136, so each channel lies between 120 and 255 and fits its
        // byte.
        c.r = static_cast<uint8_t>(120 + (i * 37 + j * 11) % 136);
        c.g = static_cast<uint8_t>(120 + (i * 13 + j * 29) % 136);
        c.b = static_cast<uint8_t>(120 + (i * 7 + j * 41) % 136);
    };
    for (int j = 0; j < m; j++)
        for (int i = 0; i < n; i++) {
            for (int half = 0; half < 2; half++) {
                Triangle t;
                t.mode = mode;
                if (half == 0) {
                    // Both halves share the diagonal from (i, j) to (i + 1, j + 1) and go round
                    // the same way, so they face the same side.
                    corner(t.corners[0], i, j), corner(t.corners[1], i + 1, j), corner(t.corners[2], i + 1, j + 1);
                } else {
                    corner(t.corners[0], i, j), corner(t.corners[1], i + 1, j + 1), corner(t.corners[2], i, j + 1);
                }
                s.triangles.push_back(t);
            }
        }
}

}  // namespace

Texture* makeBrickTexture(uint8_t format) {
    TextureImage image;
    image.width = image.height = 64;
    image.format = format;
    image.entryByte = format == 6 ? 8 : 0;
    // Warm stone greys; format 6 keeps eight of them.
    std::vector<uint16_t> palette(format == 6 ? 8 : 256);
    for (size_t i = 0; i < palette.size(); i++) {
        // Levels run from 8 to 29 for format 6 and from 6 to 31 otherwise, so each channel fits
        // its five bits. The lowest channel is the strongest: level 31 gives 31, 27 and 19.
        const uint32_t level = format == 6 ? 8 + static_cast<uint32_t>(i) * 3 : 6 + static_cast<uint32_t>(i) * 25 / 255;
        palette[i] = static_cast<uint16_t>(level | (level * 7 / 8) << 5 | (level * 5 / 8) << 10);
    }
    image.palettes.push_back(palette);
    image.texels.resize(64 * 64);
    // Bricks of 16 x 8 with dark mortar and a little grain.
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            // Every second course of eight rows is shifted by 8, half a brick, so the upright
            // joints alternate.
            const int shifted = x + ((y >> 3) & 1) * 8;
            const bool mortar = (y & 7) == 0 || (shifted & 15) == 0;
            const uint8_t shade = mortar ? 10
                                         : static_cast<uint8_t>(150 + ((x * 13 + y * 7) % 17) * 6 +
                                                                ((shifted >> 4) * 23 + (y >> 3) * 11) % 40);
            // Format 6 puts a ramp in the top five bits, from 0 at x = 0 to 31 at x = 63, and the
            // palette index in the low three; mortar, shade 10, becomes index 2.
            image.texels[y * 64 + x] = format == 6 ? static_cast<uint8_t>(((x * 31 / 63) << 3) | (shade & 7)) : shade;
        }
    const std::vector<uint8_t> bytes = writeTexture(image);
    Texture* t = createZeroed<Texture>();
    if (!t || t->load(bytes.data(), static_cast<uint32_t>(bytes.size())) != 0) std::abort();
    return t;
}

void buildGridScene(RenderScene& s, Texture* texture) {
    s.texture = texture;
    s.vertices.clear();
    s.triangles.clear();
    // The three grids need 625 + 221 + 221 = 1067 vertices, well inside this reserve. Enlarging a
    // grid means checking the sum again.
    s.vertices.reserve(4096);
    const uint32_t mode = triangleMode(0, 1, 6, 8);
    // Ground from behind the eye to far ahead, wider than the view.
    const int32_t groundOrigin[3] = {-1500, -150, 200}, groundAcross[3] = {3000, 0, 0}, groundAlong[3] = {0, 0, -5000};
    addGrid(s, groundOrigin, groundAcross, groundAlong, 24, 24, mode);
    // Two walls that leave the view at its sides and top.
    const int32_t leftOrigin[3] = {-500, -150, 0}, leftAcross[3] = {0, 0, -4000}, up[3] = {0, 900, 0};
    addGrid(s, leftOrigin, leftAcross, up, 16, 12, mode);
    // This wall starts at the far end and runs back towards the eye, opposite to the left one, so
    // the winding of both faces the middle.
    const int32_t rightOrigin[3] = {500, -150, -4000}, rightAcross[3] = {0, 0, 4000};
    addGrid(s, rightOrigin, rightAcross, up, 16, 12, mode);
}

void buildTriangleScene(RenderScene& s, Texture* texture, uint32_t seed) {
    constexpr int kCount = 2000;
    // Half the height over the tangent of half the angle: 120 / tan(22.5 degrees) is about 289.7.
    constexpr int64_t kDistance = 289;  // pixels, 45 degrees over 240 rows
    constexpr int32_t kWidth16 = 400 * 16, kHeight16 = 240 * 16;
    s.texture = texture;
    s.vertices.clear();
    s.triangles.clear();
    // Each corner points at the vertex just pushed, so the array must never reallocate during the
    // loop.
    s.vertices.reserve(3 * kCount);
    s.triangles.reserve(kCount);
    // All draws come from one stream. Adding, removing or reordering a draw changes what follows
    // it, and with it any frame hash pinned for a seed.
    SceneRandom random{seed};
    for (int n = 0; n < kCount; n++) {
        // Screen positions in sixteenths of a pixel. An equilateral triangle
        // of area A has a circumradius of sqrt(A / 1.299).
        const int32_t area = random.next(80, 150);
        // The 197 is 256 / 1.299, which brings the factor of 16 under the root. An area of 100
        // gives isqrt(19700) = 140 sixteenths, about 8.8 pixels.
        const int32_t radius = static_cast<int32_t>(isqrt(static_cast<uint32_t>(area) * 197));
        int32_t cx, cy;
        if (random.next(0, 99) < 17) {
            // Centred within half the radius of an edge: it crosses it.
            const int32_t edge = random.next(0, 3), off = random.next(-radius / 2, radius / 2);
            if (edge < 2) {
                cx = (edge == 0 ? 0 : kWidth16) + off;
                cy = random.next(0, kHeight16);
            } else {
                cy = (edge == 2 ? 0 : kHeight16) + off;
                cx = random.next(0, kWidth16);
            }
        } else {
            // Keeping the centre a full radius from each edge holds the whole triangle inside the
            // frame.
            cx = random.next(radius, kWidth16 - radius);
            cy = random.next(radius, kHeight16 - radius);
        }
        const int32_t depth = random.next(500, 3500);
        const bool tilted = random.next(0, 1) == 1;
        // The radius is at most 171, so the coordinates below stay between 85 and 16171 and never
        // wrap in 16 bits.
        const int32_t baseU = random.next(256, 16000), baseV = random.next(256, 16000);
        const int32_t angle = random.next(0, 4095);
        Triangle t;
        t.flags = kTriangleCullBackFaces;
        t.mode = triangleMode(0, 5, 7, 9);
        for (int k = 0; k < 3; k++) {
            // Corners by rising angle, clockwise on the screen: front faces.
            const int32_t a = angle + k * 1365 + random.next(-200, 200);
            const int32_t px = cx + ((radius * cosFixed(a)) >> 12), py = cy + ((radius * sinFixed(a)) >> 12);
            const int32_t d = tilted ? depth + random.next(-depth / 5, depth / 5) : depth;
            Vertex v{};
            // This undoes the projection, so the corner lands on px, py whatever its depth: px =
            // 4800 at d = 1156 gives 1600 * 1156 / 4624 = 400. Y is negated because rows count
            // downwards, and z is negative ahead of the eye.
            v.modelX = static_cast<int32_t>((static_cast<int64_t>(px) - kWidth16 / 2) * d / (kDistance * 16));
            v.modelY = static_cast<int32_t>((static_cast<int64_t>(kHeight16 / 2) - py) * d / (kDistance * 16));
            v.modelZ = -d;
            s.vertices.push_back(v);
            TriangleCorner& c = t.corners[k];
            c.vertex = &s.vertices.back();
            // One texel a pixel: 16 u a pixel, one u a sixteenth.
            c.u = static_cast<uint16_t>(baseU + px - cx);
            c.v = static_cast<uint16_t>(baseV + py - cy);
        }
        s.triangles.push_back(t);
    }
}

void drawScene(Renderer& r, RenderScene& s, uint16_t* frame, int32_t pixelCount) {
    r.camera->view = Matrix::identity();
    clearPixels(frame, static_cast<size_t>(pixelCount));
    r.beginFrame();
    r.currentTexture = s.texture;
    // This has to come before the loop, which reads the clip flags of the transformed vertices.
    r.transformVertices(s.vertices.data(), static_cast<int32_t>(s.vertices.size()));
    for (Triangle& t : s.triangles) {
        const uint32_t a = t.corners[0].vertex->clipFlags, b = t.corners[1].vertex->clipFlags,
                       c = t.corners[2].vertex->clipFlags;
        // A bit set in all three corners means they lie beyond the same plane, so nothing can
        // show: flags 1, 1 and 3 share bit 1. Corners beyond different planes may still span the
        // view and are drawn, unless one of them carries kClipDropped.
        if ((a & b & c) != 0 || ((a | b | c) & kClipDropped)) continue;
        r.drawPrimitive(t);
    }
}

void chooseLanesFromEnvironment() {
    const char* lanes = std::getenv("MORVANE_LANES");
    // Only the exact word "generic" turns the wide lanes off; an unset variable or another value
    // leaves them on.
    useWideLanes(!(lanes && std::strcmp(lanes, "generic") == 0));
}

uint64_t hashBytes(const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // With size 0 the result is this starting value.
    uint64_t h = 0xCBF29CE484222325ull;
    for (size_t i = 0; i < size; i++) h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

BenchGame startBenchGame(uint16_t* frame) {
    chooseLanesFromEnvironment();
    gLogicalWidth = 400;
    gLogicalHeight = 240;
    void* memory = allocPlain(sizeof(Game));
    if (!memory) std::abort();
    gGame = new (memory) Game;
    gGame->randomSeed = 5000;
    gGame->sharedRuntime = createZeroed<SharedRuntime>();
    if (!gGame->sharedRuntime) std::abort();
    gGame->sharedRuntime->animationStep = 1706;
    Renderer* renderer = createZeroed<Renderer>();
    uint8_t* scratch = nullptr;
    int32_t words = 0;
    // The chain stops at the first failure, so the depth buffer is asked for only after init has
    // succeeded.
    if (!renderer || renderer->init() != 0 || renderer->allocateDepthBuffer(&scratch, &words) != 0) std::abort();
    renderer->setViewport(frame, 0, 0, 400, 240);
    renderer->setFieldOfView(45);
    gGame->renderer = renderer;
    gGame->level = createZeroed<Level>();
    if (!gGame->level) std::abort();
    return BenchGame{renderer, gGame->level};
}

std::vector<Entity*> makeBenchList(Level& level, int32_t k, int32_t n, Entity* (*make)()) {
    Entity** list = allocZeroedArray<Entity*>(n);
    if (!list) std::abort();
    level.lists[k] = list;
    level.listCounts[k] = n;
    std::vector<Entity*> objects;
    for (int32_t i = 0; i < n; i++) {
        Entity* e = make();
        if (!e) std::abort();
        // Index and slot must match the place in the table, so that
        // level.lists[listIndex][listSlot] leads back to the object.
        e->listIndex = k;
        e->listSlot = i;
        list[i] = e;
        objects.push_back(e);
    }
    return objects;
}

std::vector<Npc*> makeBenchCrowd(Level& level, int32_t n) { return makeBenchObjects<Npc>(level, kListNpcs, n); }

void openBenchFloor(Level& level, const std::vector<ObjectLibraryItem>& models) {
    // Being static, the folder outlasts the call, so the library's file stays on disk until the
    // process ends.
    static TempDir folder;
    std::snprintf(gGame->programFolder, sizeof gGame->programFolder, "%s", folder.path().c_str());
    if (!writeFileBytes(folder.file("objectslib.bar"), writeObjectLibrary(models)) || level.objectLibrary.open() != 0)
        std::abort();
    // Twenty cells of 2 m starting at -20 m reach +20 m, which puts the origin in the middle of a
    // flat floor.
    const Bytes bytes = collisionBlockBytes(gridBlock(20, 20, metres(2), [](int, int) { return 0; }, -metres(20), -metres(20)));
    level.collision = createZeroed<CollisionWorld>();
    BoundedReader in(bytes.data(), bytes.size());
    if (!level.collision || level.collision->load(in) != 0) std::abort();
    if (level.createHero() != 0) std::abort();
    // Both records of the position are reset together so that they agree.
    level.hero->x = level.hero->y = 0;
    level.hero->physPosition = Vec3{};
    level.alarm = createZeroed<AlarmState>();
    if (!level.alarm) std::abort();
}

Bytes benchBodyModel(int32_t animations) {
    KeyframeModelLayout layout;
    KeyframePartLayout part;
    part.vertexCount = 3;
    part.flags = 0x01;
    part.faces.push_back(KeyframeFaceLayout{});
    layout.parts.push_back(part);
    for (int32_t a = 0; a < animations; a++) {
        KeyframeAnimationLayout animation;
        // The second number drops by 16 a frame, reaching -112 in the eighth frame, or -176 in the
        // twelfth of animation 52. That longer one exists only when more than 52 animations are
        // asked for.
        for (int32_t f = 0; f < (a == 52 ? 12 : 8); f++)
            animation.frames.push_back({0, static_cast<int16_t>(-f * 16), 0, 0, 0, 0, 100, 0, 0, 0, 100, 0});
        layout.animations.push_back(animation);
    }
    return writeKeyframeModel(layout);
}

BenchGame startPlayBenchGame(uint16_t* frame) {
    // This must run first: it makes gGame and the shared runtime that the lines below fill in.
    const BenchGame game = startBenchGame(frame);
    gGame->progress = createZeroed<Progress>();
    if (!gGame->progress) std::abort();
    gGame->progress->healthLevel = 5;
    // Step and target start equal, so the speed has no change pending.
    gGame->sharedRuntime->timeStep = gGame->sharedRuntime->timeStepTarget = 1706;
    return game;
}
