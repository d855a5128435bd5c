// The pendulum of level 1 as the hero meets it: what the player sees of its
// board and what knocks him back agree. Standing anywhere round it, the
// board meets his figure in just the frames it knocks him back; jumping up
// under its swing, it knocks him back, and only with the board at him; and
// from the default camera behind him, wherever a newcomer stands to watch
// it, the board is not seen to cross his figure while it cannot reach him.
// Knocked back, he flies along its swing and lands on his feet on the open
// ground there, and a save taken in any frame of the knock loads back.
// The board and his figure are taken as the game draws them: the board's
// model through the pendulum's own drawing, his figure's skinned body
// under his own placement; a knock-back is his turn to face the swing.
#include "tests/tools/SampleSaveFixture.h"

#include "actors/objects/Pendulum.h"
#include "graphics/meshes/Mesh.h"
#include "graphics/meshes/MeshInstance.h"
#include "graphics/models/AnimationPlayer.h"
#include "graphics/models/Model.h"
#include "graphics/scene/ModelObject.h"
#include "level/data/LevelData.h"
#include "level/scripts/ScriptOp.h"
#include "level/triggers/TriggerZones.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// A box in the world (world units), its corners numbered as the models
// number them: bit 0 the x end, bit 1 the y end, bit 2 the z end.
using Corners = std::array<Vec3, 8>;

// How deep two boxes go into each other: the least overlap of their
// shadows on the axes that can part two boxes (their edges and the cross
// products of those); negative when they are apart.
double depthOfMeeting(const Corners& a, const Corners& b) {
    using D3 = std::array<double, 3>;
    auto at = [](const Vec3& v) { return D3{double(v.x), double(v.y), double(v.z)}; };
    auto edge = [&](const Corners& box, int k) {
        const D3 p = at(box[0]), q = at(box[static_cast<size_t>(1 << k)]);
        return D3{q[0] - p[0], q[1] - p[1], q[2] - p[2]};
    };
    auto dot = [](const D3& u, const D3& v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; };
    std::vector<D3> axes;
    for (int i = 0; i < 3; i++) {
        axes.push_back(edge(a, i));
        axes.push_back(edge(b, i));
        for (int j = 0; j < 3; j++) {
            const D3 u = edge(a, i), v = edge(b, j);
            axes.push_back(D3{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]});
        }
    }
    double least = 1e300;
    for (const D3& axis : axes) {
        const double length = std::sqrt(dot(axis, axis));
        if (length < 1e-6) continue;
        double a0 = 1e300, a1 = -1e300, b0 = 1e300, b1 = -1e300;
        for (const Vec3& p : a) a0 = std::min(a0, dot(axis, at(p)) / length), a1 = std::max(a1, dot(axis, at(p)) / length);
        for (const Vec3& p : b) b0 = std::min(b0, dot(axis, at(p)) / length), b1 = std::max(b1, dot(axis, at(p)) / length);
        least = std::min(least, std::min(a1, b1) - std::max(a0, b0));
    }
    return least;
}

class SamplePendulumTest : public SampleSaveFixture {
protected:
    // 180 faces north, toward the wall the pendulum hangs against. A
    // knock-back turns him to face along its swing, east or west.
    static constexpr int16_t kNorth = 180;
    static constexpr int32_t kNorthHeading = 2048;
    // Long enough for the camera to settle behind him, and for a whole
    // swing there and back.
    static constexpr int kSettleFrames = 40;
    static constexpr int kSwingFrames = 120;
    // Longer than any half of its swing.
    static constexpr int kTurnFrames = 200;
    // Longer than any knock-back takes to come to rest.
    static constexpr int kRestFrames = 60;
    // Pixels round his figure's box on the screen that what he carries
    // (the sword at his side, the satchel on his back) may take.
    static constexpr int32_t kCarriedMargin = 12;

    void SetUp() override {
        SampleSaveFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        measure = std::make_unique<Renderer>();
        ASSERT_EQ(measure->init(), 0);
        // It draws no pixel: only its transformed vertices are read.
        measure->setViewport(nullptr, 0, 0, 0, 0);
        startLevel(1, 0);
        ASSERT_FALSE(HasFatalFailure());
        expectPlaying(1, 0);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(level().listCounts[kListPendulums], 1);
        pendulum = static_cast<Pendulum*>(level().lists[kListPendulums][0]);
        ASSERT_FALSE(pendulum->lethal);
        ASSERT_GT(pendulum->meshCount, 0);
    }

    // The measuring renderer's view: straight down onto a point from 30 m
    // above it, unturned, so that a vertex's camera place is its world
    // place less the eye's.
    void lookDownOn(int32_t x, int32_t y, int32_t z) {
        measure->beginFrame();
        eye = Vec3{x, y, z + 3000};
        Matrix view = Matrix::identity();
        view.m[9] = toSixteenths(-eye.x), view.m[10] = toSixteenths(-eye.y), view.m[11] = toSixteenths(-eye.z);
        measure->matrixStack.matrices[0] = view;
    }
    Vec3 worldOf(const Vertex& v) const { return Vec3{eye.x + (v.cameraX >> 4), eye.y + (v.cameraY >> 4), eye.z + (v.cameraZ >> 4)}; }

    // The board as the pendulum draws it now: its model's corners where its
    // own drawing puts them (its ground mark left out).
    Corners board() {
        Pendulum& p = *pendulum;
        lookDownOn(p.x, p.y, p.z);
        const Mesh& mesh = *p.meshes[0]->mesh;
        Vertex* v = mesh.vertexArray();
        // Each corner is transformed anew by this drawing.
        for (int32_t i = 0; i < mesh.usableVertexCount(); i++) v[i].cameraZ = INT32_MIN;
        ModelObject* mark = level().shadowModel;
        level().shadowModel = nullptr;
        p.render(*measure);
        level().shadowModel = mark;
        for (int32_t i = 0; i < mesh.usableVertexCount(); i++) EXPECT_NE(v[i].cameraZ, INT32_MIN) << "the board is drawn";
        int32_t lo[3] = {INT32_MAX, INT32_MAX, INT32_MAX}, hi[3] = {INT32_MIN, INT32_MIN, INT32_MIN};
        for (int32_t i = 0; i < mesh.usableVertexCount(); i++) {
            const int32_t m[3] = {v[i].modelX, v[i].modelY, v[i].modelZ};
            for (int k = 0; k < 3; k++) lo[k] = std::min(lo[k], m[k]), hi[k] = std::max(hi[k], m[k]);
        }
        Corners c{};
        for (int32_t i = 0; i < mesh.usableVertexCount(); i++) {
            const int corner = (v[i].modelX == hi[0] ? 1 : 0) | (v[i].modelY == hi[1] ? 2 : 0) | (v[i].modelZ == hi[2] ? 4 : 0);
            c[static_cast<size_t>(corner)] = worldOf(v[i]);
        }
        return c;
    }
    // His figure's box: the body his look draws, skinned in his pose, its
    // box in his own space placed where his drawing places him.
    Corners figure() {
        Hero& h = *level().hero;
        lookDownOn(h.x, h.y, h.z);
        Matrix place;
        multiplyMatrix(measure->pushMatrix(), h.buildWorldMatrix(place));
        scaleMatrixUniform(measure->pushMatrix(), h.sizeFactor);
        MeshInstance& body = *h.meshes[0];
        EXPECT_EQ(body.draw(*measure, kDrawCullBackFaces, 0, 0), 1) << "his body is drawn";
        const MaterialVertexList& list =
            h.animation->model()->materialVertexLists()->lists[body.materialFilter == 255 ? 1 : body.materialFilter];
        const Vertex* v = body.mesh->vertexArray();
        int32_t lo[3] = {INT32_MAX, INT32_MAX, INT32_MAX}, hi[3] = {INT32_MIN, INT32_MIN, INT32_MIN};
        for (int32_t i = 0; i < list.count; i++) {
            const Vertex& skinned = v[list.vertices[i]];
            const int32_t m[3] = {skinned.modelX, skinned.modelY, skinned.modelZ};
            for (int k = 0; k < 3; k++) lo[k] = std::min(lo[k], m[k]), hi[k] = std::max(hi[k], m[k]);
        }
        Corners c{};
        for (int corner = 0; corner < 8; corner++) {
            Vertex at{};
            at.modelX = corner & 1 ? hi[0] : lo[0];
            at.modelY = corner & 2 ? hi[1] : lo[1];
            at.modelZ = corner & 4 ? hi[2] : lo[2];
            measure->transformVertex(at);
            c[static_cast<size_t>(corner)] = worldOf(at);
        }
        measure->popMatrix();
        measure->popMatrix();
        return c;
    }

    // Puts him at a place beside the pendulum with the scripts' own
    // teleport and turn, standing still.
    void putAt(int32_t dx, int32_t dy, int16_t facing = kNorth) {
        if (!level().hero || level().hero->state >= HeroDying) loadAgain();
        ASSERT_FALSE(HasFatalFailure());
        faceHero(facing);
        teleportHero(pendulum->x + dx, pendulum->y + dy, 0);
        for (int32_t& v : level().hero->velocity) v = 0;
    }
    // Whether he stands there still after a frame (not at a place in a
    // post or by the wall, from which he is pushed out).
    bool standsAt(int32_t dx, int32_t dy) const {
        const Hero& h = *gGame->level->hero;
        return std::abs(h.x - (pendulum->x + dx)) <= 2 && std::abs(h.y - (pendulum->y + dy)) <= 2;
    }

    // The places its chain's end passes over along its swing, each way
    // from the pivot (world units): its length across its amplitude.
    int32_t swingReach() const {
        const double turns = pendulum->amplitude / 65536.0 / 4096.0;
        return static_cast<int32_t>(fixedToWorld(pendulum->length) * std::sin(turns * 2 * 3.14159265358979));
    }
    // Out of the way on his feet until the swing turns back from its
    // positive end, `wait` frames more, then at (dx, dy) from the pivot,
    // facing north, he jumps with the action key.
    void jumpAt(int32_t dx, int32_t dy, int32_t wait) {
        putAt(0, -600);
        ASSERT_FALSE(HasFatalFailure());
        const Hero& h = *level().hero;
        for (int f = 0; f < 40 && !(h.state == HeroStand && h.onGroundByte); f++) playFrame();
        for (int f = 0; f < kTurnFrames && pendulum->swingingBack == 1; f++) playFrame();
        for (int f = 0; f < kTurnFrames && pendulum->swingingBack == 0; f++) playFrame();
        ASSERT_EQ(pendulum->swingingBack, 1) << "the swing turns";
        for (int f = 0; f < wait; f++) playFrame();
        ASSERT_EQ(h.state, HeroStand);
        putAt(dx, dy);
        ASSERT_FALSE(HasFatalFailure());
        keyDown(kJumpKey);
        keyUp(kJumpKey);
    }
    // Whether he is on his feet at rest on the ground.
    static bool atRest() {
        const Hero& h = *gGame->level->hero;
        return h.state == HeroStand && h.onGroundByte && h.velocity[0] == 0 && h.velocity[1] == 0;
    }
    // Whether a zone of the level takes him out of the mission at (x, y):
    // one whose script leaves the level, enabled or not yet.
    bool leavesTheMission(int32_t x, int32_t y) const {
        const LevelData& data = gGame->level->levelData;
        for (int32_t i = 0; i < data.itemCount; i++) {
            const LevelItem& zone = data.items[i];
            if (zone.type != 4 || zone.script < 0 || zone.script >= data.scriptCount) continue;
            const LevelScript& script = data.scripts[zone.script];
            bool leaves = false;
            for (int32_t c = 0; c < script.commandCount; c++) leaves = leaves || script.commands[c].opcode == kOpLeaveLevel;
            if (leaves && hitTestShape(x, y, zone, 0)) return true;
        }
        return false;
    }
    // The open ground along x through (x0, y): each way from x0, the last
    // place before his body, as the game tests it, meets anything, the
    // ground under him leaves the square's level, or a zone would take
    // him out of the mission.
    struct OpenGround {
        int32_t west, east;
    };
    OpenGround openGroundThrough(int32_t x0, int32_t y) {
        Hero& h = *level().hero;
        auto open = [&](int32_t x) {
            const Vec3 at = worldToFixed(Vec3{x, y, 0});
            return h.canStandAt(at.x, at.y, 0) && level().groundHeightCm(x, y, 180) == 0 && !leavesTheMission(x, y);
        };
        OpenGround g{x0, x0};
        while (g.west > x0 - 2000 && open(g.west - 1)) g.west--;
        while (g.east < x0 + 2000 && open(g.east + 1)) g.east++;
        return g;
    }

    // One frame played, and how it went: whether it knocked him back, and
    // how deep the board went into his figure as it stood when the board
    // came (the pendulum strikes before he moves).
    struct Frame {
        bool knocked;
        double depth;
    };
    Frame playAgainstTheBoard() {
        const int32_t facing = level().hero->facing;
        const Corners before = figure();
        level().messageBoxState = 0;
        playFrame();
        return Frame{level().hero->facing != facing, depthOfMeeting(board(), before)};
    }

    // The frame drawn again without advancing the level, with or without
    // him and the pendulum, and without the ground marks under them.
    std::vector<uint16_t> drawn(bool withHero, bool withPendulum) {
        Hero& h = *level().hero;
        const uint32_t heroFlags = h.flags, pendulumFlags = pendulum->flags;
        ModelObject* mark = level().shadowModel;
        level().shadowModel = nullptr;
        if (!withHero) h.flags &= ~kEntityVisible;
        if (!withPendulum) pendulum->flags &= ~kEntityLive;
        level().draw();
        h.flags = heroFlags;
        pendulum->flags = pendulumFlags;
        level().shadowModel = mark;
        const Surface& s = gGame->frameSurface;
        return std::vector<uint16_t>(s.pixels, s.pixels + s.width * s.height);
    }
    // The pixels of the screen where the board, drawn whole, lies over his
    // figure, drawn whole: nearer the camera or hidden behind him, it is
    // seen to pass across his body. A pixel counts where the board and he
    // each change it from the frame without either, and the two frames of
    // each kind agree, so that nothing drawn anew each time counts.
    int32_t boardAcrossHisFigure() {
        const auto none = drawn(false, false), boardAlone = drawn(false, true), boardAgain = drawn(false, true),
                   noneAgain = drawn(false, false), heAlone = drawn(true, false), heAgain = drawn(true, false),
                   noneLast = drawn(false, false);
        int32_t across = 0;
        for (size_t i = 0; i < none.size(); i++) {
            const bool ofBoard = boardAlone[i] == boardAgain[i] && none[i] == noneAgain[i] && boardAlone[i] != none[i];
            const bool ofHim = heAlone[i] == heAgain[i] && noneAgain[i] == noneLast[i] && heAlone[i] != noneAgain[i];
            across += ofBoard && ofHim;
        }
        return across;
    }

    // Where points show in the frame just drawn, the rectangle round them
    // widened by a margin of pixels.
    Rect onScreen(const std::vector<Vec3>& points, int32_t margin) {
        Rect r;
        for (const Vec3& c : points) {
            int32_t sx = 0, sy = 0;
            level().renderer->worldToScreen(c.x, c.y, c.z, &sx, &sy);
            r.x0 = std::min(r.x0, sx - margin), r.x1 = std::max(r.x1, sx + margin);
            r.y0 = std::min(r.y0, sy - margin), r.y1 = std::max(r.y1, sy + margin);
        }
        return r;
    }

    // A renderer of its own, through which the game's drawing places the
    // board and his figure in the world.
    std::unique_ptr<Renderer> measure;
    Vec3 eye{};
    Pendulum* pendulum = nullptr;
};

// A grid of places round the pendulum, across its swing and from 1.8 m in
// front of it to the wall behind it, facing north and north-west. Until it
// first knocks him back the board never meets his figure, and when it
// knocks him back it meets him; standing, he is never hurt.
TEST_F(SamplePendulumTest, StandingRoundItTheBoardMeetsHisFigureJustWhenItKnocksHimBack) {
    int32_t places = 0;
    const int32_t health = level().hero->health;
    for (int16_t facing : {kNorth, int16_t{kNorth + 45}})
        for (int32_t dy : {-180, -120, -80, -60, -40, -20, 0, 20})
            for (int32_t dx = -250; dx <= 250; dx += 50) {
                SCOPED_TRACE(testing::Message() << "he stands " << dx << ", " << dy << " from the pivot, facing " << facing);
                putAt(dx, dy, facing);
                ASSERT_FALSE(HasFatalFailure());
                std::vector<Frame> frames;
                for (int f = 0; f < kSwingFrames && (frames.empty() || !frames.back().knocked); f++) {
                    frames.push_back(playAgainstTheBoard());
                    if (f == 0 && !standsAt(dx, dy)) break;
                }
                if (!standsAt(dx, dy)) continue;
                places++;
                for (size_t f = 0; f < frames.size() && !HasFailure(); f++) {
                    if (frames[f].knocked) {
                        EXPECT_GT(frames[f].depth, 0) << "knocked back by the board " << -frames[f].depth << " from his figure, frame " << f;
                    } else {
                        EXPECT_LE(frames[f].depth, 0) << "the board goes " << frames[f].depth << " into him with no knock-back, frame " << f;
                    }
                }
                EXPECT_EQ(level().hero->health, health);
            }
    // All but the few places in the gallows' posts.
    EXPECT_GE(places, 2 * 8 * 11 - 16);
}

// Jumping straight up under its swing from every place its way passes
// over, at every time of a whole swing, he is knocked back by some of the
// jumps, unhurt, and by none of them before the board reaches his figure.
TEST_F(SamplePendulumTest, JumpingUpUnderItsSwingHeIsKnockedBackOnlyByTheBoardAtHim) {
    const int32_t health = level().hero->health;
    const int32_t reach = swingReach();
    ASSERT_GT(reach, 20);
    for (int32_t dy : {-40, 0, 20})
        for (int32_t dx : {-reach, -reach / 2, 0, reach / 2, reach}) {
            int32_t knocks = 0;
            for (int32_t wait = 0; wait < kSwingFrames; wait += 8) {
                SCOPED_TRACE(testing::Message() << "he jumps " << dx << ", " << dy << " from the pivot, " << wait << " frames in");
                jumpAt(dx, dy, wait);
                ASSERT_FALSE(HasFatalFailure());
                const Hero& h = *level().hero;
                bool knocked = false;
                for (int f = 0; f < 30 && !(f > 3 && h.state == HeroStand && h.onGroundByte); f++) {
                    const Frame frame = playAgainstTheBoard();
                    if (frame.knocked && !knocked) {
                        // Within a hand's breadth of him.
                        EXPECT_GT(frame.depth, -8) << "knocked back by the board " << -frame.depth << " from his figure, frame " << f;
                        knocks++;
                        knocked = true;
                    }
                }
                EXPECT_EQ(level().hero->health, health);
            }
            EXPECT_GT(knocks, 0) << "a jump up into it at " << dx << ", " << dy << " knocks him back";
        }
}

// Knocked back by a jump up into it, from every place its way passes over
// and across the reach of its strike, at every time of a whole swing, he
// flies away from it along its swing, by more than his own width, and
// comes down on his feet on the open ground there: in no frame is his body
// in anything or stopped by anything, nor past the town's walls, nor beyond
// the open ground that runs along the swing from where it met him, and the
// mission goes on.
TEST_F(SamplePendulumTest, KnockedBackHeLandsOnHisFeetOnTheOpenGroundAlongItsSwing) {
    Hero& h = *level().hero;
    AxisBox body{};
    h.collisionBox(body, 0, 0, 0);
    const int32_t width = fixedToWorld(body.maxX - body.minX);
    ASSERT_GT(width, 0);
    int32_t west = INT32_MIN, east = INT32_MAX, south = INT32_MIN, north = INT32_MAX;
    for (const SampleWall& w : sampleTownWalls(gGame->currentLevel)) {
        if (w.nx > 0) west = w.x1;
        if (w.nx < 0) east = w.x0;
        if (w.ny > 0) south = w.y1;
        if (w.ny < 0) north = w.y0;
    }
    const int32_t reach = swingReach();
    int32_t knocks = 0, leastMove = INT32_MAX, mostMove = 0, leastAll = INT32_MAX, mostAll = 0;
    for (int32_t dy : {-60, -30, 0, 30, 60})
        for (int32_t dx : {-reach, 0, reach})
            for (int32_t wait = 0; wait < kSwingFrames; wait += 6) {
                SCOPED_TRACE(testing::Message() << "he jumps " << dx << ", " << dy << " from the pivot, " << wait << " frames in");
                jumpAt(dx, dy, wait);
                ASSERT_FALSE(HasFatalFailure());
                const int32_t facing = h.facing;
                int32_t f = 0;
                for (; f < 30 && h.facing == facing && !(f > 3 && atRest()); f++) playFrame();
                if (h.facing == facing) continue;
                // The frame that knocked him: where it found him, the way
                // of its swing, and the open ground along it from there.
                knocks++;
                const int32_t way = sinFixed(pendulum->heading) > 0 ? 1 : -1;
                const int32_t from = pendulum->x + dx, y = h.y;
                const OpenGround open = openGroundThrough(from, y);
                SCOPED_TRACE(testing::Message() << "knocked " << (way > 0 ? "east" : "west") << " from " << from << ", " << y
                                                << ", the open ground from " << open.west << " to " << open.east);
                const int32_t firstMove = (h.x - from) * way;
                for (int32_t g = 0; g < kRestFrames && !HasFailure(); g++) {
                    EXPECT_TRUE(h.canStandAt(h.physPosition.x, h.physPosition.y, h.physPosition.z)) << "in something, " << g << " frames on";
                    EXPECT_TRUE(h.x > west && h.x < east && h.y > south && h.y < north) << "past the walls at " << h.x << ", " << h.y;
                    EXPECT_TRUE(h.x > open.west && h.x < open.east) << "beyond the open ground at " << h.x << ", " << g << " frames on";
                    EXPECT_EQ(h.collisionStatus, 0) << "stopped by something at " << h.x << ", " << g << " frames on";
                    if (atRest()) break;
                    playFrame();
                }
                EXPECT_TRUE(atRest()) << "on his feet at " << h.x << ", " << h.y << ", state " << h.state;
                EXPECT_EQ(h.z, level().groundHeightCm(h.x, h.y, h.z + 180)) << "on the ground";
                EXPECT_EQ(level().levelEndCode, 0) << "the mission goes on";
                const int32_t moved = (h.x - from) * way;
                EXPECT_GT(moved, width) << "knocked back " << moved << " along the swing";
                leastMove = std::min(leastMove, firstMove), mostMove = std::max(mostMove, firstMove);
                leastAll = std::min(leastAll, moved), mostAll = std::max(mostAll, moved);
                if (HasFailure()) return;
            }
    EXPECT_GT(knocks, 10);
    std::printf("[ knocks   ] %d: %d to %d cm in the knock's frame, %d to %d cm in all\n", knocks, leastMove, mostMove, leastAll, mostAll);
}

// A save taken in each frame of a knock-back, from the frame that knocks
// him to the one he stands still in, loads back: the mission loaded again
// from it and saved once more gives back the level's state.
TEST_F(SamplePendulumTest, ASaveTakenInEveryFrameOfAKnockBackLoadsBack) {
    Hero* h = level().hero;
    bool knocked = false;
    for (int32_t wait = 0; wait < kSwingFrames && !knocked; wait += 6) {
        jumpAt(0, 0, wait);
        ASSERT_FALSE(HasFatalFailure());
        const int32_t facing = h->facing;
        for (int f = 0; f < 30 && !knocked && !(f > 3 && atRest()); f++) {
            playFrame();
            knocked = h->facing != facing;
        }
    }
    ASSERT_TRUE(knocked) << "a jump up into it knocks him back";
    int32_t saves = 0;
    for (int f = 0; f < kRestFrames && !atRest(); f++) {
        SCOPED_TRACE(testing::Message() << f << " frames after the knock");
        const Vec3 at = h->physPosition, speed{h->velocity[0], h->velocity[1], h->velocity[2]};
        const int32_t state = h->state;
        const Bytes saved = saveNow();
        loadAgain();
        ASSERT_FALSE(HasFatalFailure());
        h = level().hero;
        ASSERT_NE(h, nullptr);
        expectTheLevelStateBack(saved, saveNow());
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(h->physPosition, at);
        EXPECT_EQ((Vec3{h->velocity[0], h->velocity[1], h->velocity[2]}), speed);
        EXPECT_EQ(h->state, state);
        saves++;
        pendulum = static_cast<Pendulum*>(level().lists[kListPendulums][0]);
        playFrame();
    }
    EXPECT_TRUE(atRest());
    EXPECT_GT(saves, 3) << "the knock carries him over frames";
}

// From the default camera behind him, as the level's controller has
// settled it, at the places a newcomer stands to watch it: on the square up
// to 3 m in front of it, under it and between it and the wall, across the
// whole of its swing. Until it knocks him back, through a whole swing, the
// board is never seen across his figure.
TEST_F(SamplePendulumTest, FromTheDefaultCameraTheBoardIsNotSeenCrossingHimWhileItCannotReachHim) {
    int32_t watched = 0;
    for (int32_t dy : {-300, -200, -150, -100, -70, -40, 0, 20})
        for (int32_t dx = -200; dx <= 200; dx += 100) {
            SCOPED_TRACE(testing::Message() << "he stands " << dx << ", " << dy << " from the pivot");
            putAt(dx, dy);
            ASSERT_FALSE(HasFatalFailure());
            const Hero& h = *level().hero;
            bool knocked = false;
            for (int f = 0; f < kSettleFrames && !knocked; f++) {
                level().messageBoxState = 0;
                playFrame();
                knocked = h.facing != kNorthHeading;
            }
            for (int f = 0; f < kSwingFrames / 2 && !knocked; f++) {
                level().messageBoxState = 0;
                playFrame();
                knocked = h.facing != kNorthHeading;
                if (knocked || !standsAt(dx, dy)) break;
                watched++;
                // Only where the board and its chain up to the pivot come
                // near his figure's box on the screen (what he carries with
                // him included) can they be seen across him.
                const Corners hung = board(), body = figure();
                std::vector<Vec3> swung(hung.begin(), hung.end());
                swung.push_back(Vec3{pendulum->x, pendulum->y, pendulum->z});
                const Rect b = onScreen(swung, 4), him = onScreen(std::vector<Vec3>(body.begin(), body.end()), kCarriedMargin);
                if (b.x1 < him.x0 || him.x1 < b.x0 || b.y1 < him.y0 || him.y1 < b.y0) continue;
                const int32_t across = boardAcrossHisFigure();
                EXPECT_EQ(across, 0) << "the board lies over " << across << " pixels of his figure, frame " << f;
                if (across > 0) {
                    saveDisplay(("sample_pendulum_" + std::to_string(dx) + "_" + std::to_string(-dy) + ".bmp").c_str());
                    break;
                }
            }
        }
    EXPECT_GE(watched, 8 * 5 * kSwingFrames / 4) << "most places are watched through the swing";
}

}  // namespace
