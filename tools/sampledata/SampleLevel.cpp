// The town of level 1 mission 0, of which every mission of the sample
// levels is a variant (SampleMissions.cpp): a walled town square of 40 x
// 40 m with two houses in the line of its north wall, steps up to a
// terrace, a beam across to a pillar with a guard beyond it and, in the
// beam's line, steps up to the terrace's west end and a way painted over
// it to the beam, with coins along them; a low wall to vault onto before
// a wall with a ledge to hang from, two crates, two guards on a patrol
// route, a townsman and a thrower west of the way (SampleCharacters.cpp),
// a crowd of three townsfolk that two zones gather and disperse
// (SampleCrowd.cpp), north of the terrace two gallows for the grappling
// hook, a ring to swing from and a crate hung to pull down, west of them
// two doors in the north wall (which lead on only in level 2's last
// mission), by the north wall the gallows the rope and the pendulum hang
// from, a canal between the square and its south wall, and round it the
// town beyond the walls: streets, rows of houses and a tower, and the sky
// over the hills.
// The default camera stands 10 to 14 m toward -y from the hero and passes
// through walls, so the square is laid out for it: the walls show only
// their inner side and the camera stays inside them. The missions' first
// script sets its band to nothing, so that along x it only ever follows
// him and never passes him: it keeps inside the east and west walls
// whenever he does. Toward -y the canal, which drowns him, keeps him
// farther from the south wall than the camera stands behind him: the
// camera stands over the water, the wall beyond it. Every view from the
// square over a wall finds roofs and sky, and whatever stands taller than
// the hero's waist stands against the north wall, where nobody gets
// behind it, and is too shallow to come between the camera and a hero
// beside it.
// One description of the town gives both its scenery models and its
// collision boxes.
#include "tools/sampledata/SampleArt.h"
#include "tools/sampledata/SampleCharacters.h"
#include "tools/sampledata/SampleCrowd.h"
#include "tools/sampledata/SampleData.h"
#include "tools/sampledata/SampleIds.h"
#include "tools/sampledata/SampleMissions.h"
#include "tools/sampledata/SampleModels.h"
#include "tools/sampledata/SampleObjects.h"
#include "tools/sampledata/SampleProps.h"

#include "tools/formats/CollisionBlockWriter.h"
#include "tools/formats/LevelArchiveWriter.h"
#include "tools/formats/LevelDataWriter.h"

#include "level/scripts/ScriptOp.h"

#include <algorithm>
#include <array>
#include <functional>
#include <set>

namespace {

constexpr int kTownSize = 4000;  // world units (hundredths of a metre)

// Box kinds of the collision block.
constexpr int8_t kSolid = 0;
constexpr int8_t kBeam = 4;
constexpr int8_t kLedge = 6;

// A quarter turn about the vertical axis, 0x4000 = 1.0.
constexpr std::array<int16_t, 4> kQuarterTurn = {0, 0, 0x2D41, 0x2D41};

struct TownBlock {
    SampleBlock block;   // relative to the piece's place
    int8_t kind = kSolid;  // the collision box; the ground has none
    bool solid = true;
};

struct TownPiece {
    uint16_t model;
    std::vector<TownBlock> blocks;
    std::vector<SampleFacet> facets = {};  // faces that are no box's
};

// Ids of the scenery models.
enum TownModel : uint16_t {
    Ground = 300, WallWest, WallEast, WallSouth, WallNorth, House, Steps, Beam, LedgeWall, Crate,
    SwingGallows, PullGallows, HungCrate, DownCrate, SwingArm, PullArm, Canal,
    // The hanging rope's gallows: its post and the arm the rope hangs from.
    RopeGallows = 317, RopeArm, Door = kSampleDoorModel,
    // The steps in the beam's line and the way painted from them to it.
    BeamSteps = 321,
    // The pendulum's gallows.
    PendulumGallows,
    // The town beyond the walls, each side in three models: its ground, its
    // houses and its sky, so that no model's extent takes in the open
    // ground the camera stands on.
    Outskirts = 330,
};
enum Side : int { North, South, West, East };
enum OutskirtsPart : int { OutskirtsGround, OutskirtsHouses, OutskirtsSky, kOutskirtsParts };
constexpr uint16_t outskirtsModel(Side side, OutskirtsPart part) {
    return static_cast<uint16_t>(Outskirts + int{kOutskirtsParts} * int{side} + int{part});
}

// The hook's gallows: a post against the north wall, where nobody stands
// behind it, and an arm 5.5 m up reaching south from it to the ring (the
// swing gallows) or to the rope the crate hangs from (the other). Only the
// post stands in the way; the arm, a model of its own, is out of reach
// overhead and above every view of the hero. Every gallows' posts and beam
// stand with their backs on the wall's face, which leaves them out (below).
constexpr int kGallowsTop = 560;
constexpr int16_t kGallowsY = 3940;
constexpr int kSwingArm = kGallowsY - 3250, kPullArm = kGallowsY - 3650;
// The hung crate's bottom.
constexpr int kHungCrateZ = 330;
// The hanging rope's gallows: two posts against the north wall 2 m each
// side of the rope, where nobody gets behind them, a beam along the wall
// between their tops, and an arm from the beam's middle south over the
// rope, the rope's top under the arm's end, where a lashing of rope binds
// it. The camera looks north at it from behind the hero, and close by the
// rope's top stands at the heads-up display's row: the posts and the beam
// beside it show what it hangs from, from every way he comes at it.
constexpr int kRopeArm = kGallowsY - kSampleRopeY, kRopeArmTop = kSampleRopeZ + 20;
constexpr int16_t kRopePost = 200;  // each side of the rope
// The pendulum's gallows, built as the rope's: two posts against the north
// wall 2 m each side of it, clear of its swing along x, a beam along the
// wall between their tops and a short arm from the beam's middle south
// over the pendulum, under whose end its chain hangs by an iron hook. Like
// the rope's, it shows what the pendulum hangs from beside its top wherever
// that stands on the screen.
constexpr int kPendulumArm = kGallowsY - kSamplePendulumY, kPendulumBeamTop = kSamplePendulumZ + 20;
constexpr int16_t kPendulumPost = 200;  // each side of the pendulum

// The beam leaves the terrace's east edge 1 m up along +x (SampleIds.h).
// Steps climb east in its line in a slot of the terrace's west end, and a
// way is painted down its middle on the square before them and from them
// over the terrace to the beam, so that the right arrow held takes him up,
// across and onto it, seen from the side by the camera. The paint is
// narrower than the steps by half his width: from anywhere on it he runs
// up clear of the slot's corners, which would shove him aside and send him
// on across the way at a slant, and he comes up inside the top step.
// At its end the way rises onto a landing 20 cm over the terrace, as wide
// as the steps: the drop off the landing beside the beam is more than he
// steps down, so that walking off its end within 64 cm of the beam he is
// caught on the beam (stepping off a ledge lower than that he would walk
// down beside it onto the square); from anywhere across the top step he
// comes to its end that near.
constexpr int16_t kBeamStepsX = kSampleBeamStepsFootX + 200;  // the steps' top edge, the slot's east end
constexpr int kStepsHalf = kSampleBeamStepsHalfWidth, kWayHalfWidth = kSampleWayHalfWidth, kWayLeadIn = kSampleWayLeadIn;
constexpr int kLandingLength = 150, kLandingRise = 20;
// The terrace, placed with the steps that climb north to its south edge:
// 8 m along x from 4 m west of them, 4 m deep and 1 m high, but for the
// slot.
constexpr int16_t kStepsX = 1800, kStepsY = 2300;
constexpr int kSlotEast = kBeamStepsX - kStepsX, kSlotSouth = kSampleBeamY - kStepsHalf - kStepsY,
              kSlotNorth = kSampleBeamY + kStepsHalf - kStepsY;

// The doors against the north wall's face: a leaf of planks 1 m wide and
// 2.1 m high, with its handle, between timber jambs and under a slate
// lintel, the frame standing 18 cm out from the wall and the lintel 22 cm.
// The leaf shows its face alone, the rest of it being inside the frame;
// one box from the ground to the lintel's top stops whoever walks at it.
constexpr int kDoorHalf = 50, kDoorTop = 210, kJamb = 12, kJambDepth = 18, kLintelTop = 234, kLintelDepth = 22,
              kLintelReach = 8;
constexpr int16_t kDoorWallY = kTownSize - 50;

// The town beyond the walls: its ground reaches this far past them on
// every side, with the sky at its edge.
constexpr int kOutskirts = 2500;
constexpr int kSkyHeight = 3500;
constexpr int kSkyPanel = 1000;  // the sky is cut in panels, so that the far ones alone fall past the renderer's reach
// The walls stand 5 m high, a metre and more over the highest that any of
// his jumps takes him, chained, held or off the ledge wall's top beside
// the north wall: nothing he does carries him over or onto them.
constexpr int kWallHeight = 500;
// The canal along the square's south edge: wider than the farthest the
// default camera stands behind him (10 m, 4 m more while he heads toward
// -y) with 1.5 m to spare, so that the camera by the water's edge stands
// over the water and inside the south wall beyond it; far too wide for
// any jump. Its water lies a little below the square's ground.
constexpr int kCanal = 1550;
constexpr int kWaterLevel = -20;
// The canal's bed; the ground drops to it at the quay's edge, where the
// quay's stone ends over the water, deeper than he steps down, so that off
// the edge he falls in.
constexpr int kCanalBed = -150;
constexpr int kQuayEdge = -10;
constexpr int kSouthWall = -kCanal - 50;  // the south wall's outer face
// The square's two houses stand just beyond its north wall, over which
// they show: nobody stands beside or behind them.
constexpr int16_t kHouseY = kTownSize + 400;

constexpr uint8_t only(BoxFace face) { return static_cast<uint8_t>(1 << face); }
// What shows of a door's frame: all but its back, against the wall, and
// its underside.
constexpr uint8_t kFrameFaces = only(kBoxTop) | only(kBoxPlusX) | only(kBoxMinusX) | only(kBoxFront);

// The sky along one side: panels from `from` to `to` along x (or along y
// for a side at constant x), `at` the side's place, facing the square.
void addSky(std::vector<TownBlock>& blocks, bool alongX, int at, int from, int to, BoxFace facing) {
    for (int a = from; a < to; a += kSkyPanel) {
        const int b = std::min(a + kSkyPanel, to);
        SampleBlock sky = alongX ? SampleBlock{a, at, 0, b, at + 100, kSkyHeight, kSkyTexture, kSkyPanel, kSkyHeight, only(facing)}
                                 : SampleBlock{at, a, 0, at + 100, b, kSkyHeight, kSkyTexture, kSkyPanel, kSkyHeight, only(facing)};
        blocks.push_back({sky});
    }
}

// A house of the outskirts: plaster walls and a roof slab over them.
void addHouse(std::vector<TownBlock>& blocks, int x0, int y0, int x1, int y1, int height, int variant) {
    const uint16_t wall = variant % 2 ? kOchreTexture : kPlasterTexture;
    const uint16_t roof = variant % 3 == 0 ? kSlateTexture : kRoofTexture;
    blocks.push_back({{x0, y0, 0, x1, y1, height, wall, 300}});
    blocks.push_back({{x0 - 40, y0 - 40, height, x1 + 40, y1 + 40, height + 60, roof, 200}});
}

// A row of houses from `from` to `to` along one axis, between `near` and
// `far` across it, of heights that vary.
void addRow(std::vector<TownBlock>& blocks, bool alongX, int from, int to, int nearSide, int farSide, int low, int high) {
    static const int kWidths[] = {900, 1200, 700, 1000, 1100, 800};
    static const int kHeights[] = {0, 3, 1, 4, 2, 5};
    int at = from, i = 0;
    while (at < to) {
        const int w = std::min(kWidths[i % 6], to - at);
        const int h = low + (high - low) * kHeights[i % 6] / 5;
        if (alongX) addHouse(blocks, at + 60, nearSide, at + w - 60, farSide, h, i);
        else addHouse(blocks, nearSide, at + 60, farSide, at + w - 60, h, i);
        at += w;
        i++;
    }
}

// The outskirts' ground: cobbles in tiles of 10 m, so that a long scenery
// model, drawn in bands by the x of each triangle, keeps its ground near
// the hero whichever band he is in.
void addGround(std::vector<TownBlock>& blocks, int x0, int y0, int x1, int y1) {
    constexpr int kTile = 1000;
    for (int x = x0; x < x1; x += kTile)
        blocks.push_back({{x, y0, -20, std::min(x + kTile, x1), y1, 0, kCobbleTexture, 200}, kSolid, false});
}

// A side of the outskirts in its three models.
std::vector<TownPiece> outskirts(Side side) {
    const int lo = -kOutskirts, hi = kTownSize + kOutskirts;
    TownPiece ground{outskirtsModel(side, OutskirtsGround), {}}, houses{outskirtsModel(side, OutskirtsHouses), {}},
        sky{outskirtsModel(side, OutskirtsSky), {}};
    switch (side) {
        case North:
            addGround(ground.blocks, lo, kTownSize, hi, kTownSize + 2200);
            // Behind the square's two houses, in the wall's line.
            addRow(houses.blocks, true, lo, hi, kTownSize + 900, kTownSize + 1450, 500, 1000);
            // The tower over the roofs, straight ahead of the square.
            houses.blocks.push_back({{1750, kTownSize + 1600, 0, 2250, kTownSize + 2000, 2400, kStoneTexture, 250}});
            houses.blocks.push_back({{1700, kTownSize + 1550, 2400, 2300, kTownSize + 2050, 2500, kSlateTexture, 200}});
            addSky(sky.blocks, true, kTownSize + 2100, lo, hi, kBoxFront);
            break;
        case South:
            addGround(ground.blocks, lo, -kOutskirts - 300, hi, kSouthWall);
            addRow(houses.blocks, true, lo, hi, -kOutskirts - 200, -1700, 500, 900);
            addSky(sky.blocks, true, -kOutskirts - 400, lo, hi, kBoxBack);
            break;
        case West:
            addGround(ground.blocks, lo, kSouthWall, 0, kTownSize);
            addRow(houses.blocks, false, kSouthWall, kTownSize, lo + 300, -500, 500, 900);
            addSky(sky.blocks, false, lo - 100, -kOutskirts - 300, kTownSize + 2200, kBoxPlusX);
            break;
        default:
            addGround(ground.blocks, kTownSize, kSouthWall, hi, kTownSize);
            addRow(houses.blocks, false, kSouthWall, kTownSize, kTownSize + 500, hi - 300, 500, 900);
            addSky(sky.blocks, false, hi, -kOutskirts - 300, kTownSize + 2200, kBoxMinusX);
            break;
    }
    return {ground, houses, sky};
}

// The walls round the square, each a model of its own. The camera trailing
// the hero goes over or outside a wall when he runs at it: a wall shows
// only its inner side, which that camera sees from behind and so does not
// draw, and it hides nothing of him.
// The walls reach down to the canal's bed, so that the water meets them.
struct TownWall {
    TownModel model;
    SampleBlock block;
    int8_t nx, ny;  // the way its one face looks
};
const std::array<TownWall, 4>& townWalls() {
    static const std::array<TownWall, 4> walls = {{
        {WallWest, {0, kSouthWall, kCanalBed, 50, kTownSize, kWallHeight, kStoneTexture, 200, 0, only(kBoxPlusX)}, 1, 0},
        {WallEast, {kTownSize - 50, kSouthWall, kCanalBed, kTownSize, kTownSize, kWallHeight, kStoneTexture, 200, 0, only(kBoxMinusX)}, -1, 0},
        {WallSouth, {50, kSouthWall, kCanalBed, kTownSize - 50, kSouthWall + 50, kWallHeight, kStoneTexture, 200, 0, only(kBoxBack)}, 0, 1},
        {WallNorth, {50, kTownSize - 50, 0, kTownSize - 50, kTownSize, kWallHeight, kStoneTexture, 200, 0, only(kBoxFront)}, 0, -1},
    }};
    return walls;
}

const std::vector<ScenePlacement>& townPlacements();

// ---- The walls' faces round what stands against them ----
// From a mission's start, 35 m off, a door's leaf 6 cm out from the north
// wall is half a unit of reciprocal depth nearer than the stone behind it,
// and the renderer keeps each face's depth only to about a unit: the stone
// would win over a third of the leaf, and from farther off over the posts
// and beams of the gallows, 20 cm out. So a wall's face leaves out the
// patch behind every block that stands with its back on it: there the wall
// draws a niche as deep as the wall, hidden behind the block from every
// side the square sees it from and half a metre and more behind what of it
// shows. The rest of the face is cut into strips between the patches'
// sides, each strip's corners at every height where its neighbours have
// one, so that strip meets strip edge to edge and no seam opens between
// them; the niches' faces meet the face and each other so.

// A wall's face in its own terms: a runs along it, left to right seen from
// the square, z up, and depth into the wall from the face.
struct WallFace {
    int nx, ny;  // the way it looks
    int face;    // its x (nx != 0) or y
    int a0, a1, z0, z1, thickness;
    SampleBlock look;  // its texture and repeats
    std::array<int, 3> at(int a, int z, int depth) const {
        return {nx != 0 ? face - nx * depth : -ny * a, ny != 0 ? face - ny * depth : nx * a, z};
    }
    int along(int x, int y) const { return nx * y - ny * x; }
    int depthOf(int x, int y) const { return nx != 0 ? (face - x) * nx : (face - y) * ny; }
};

WallFace wallFace(const SampleBlock& b, int8_t nx, int8_t ny) {
    WallFace f{nx, ny, 0, 0, 0, b.z0, b.z1, 0, b};
    f.face = nx > 0 ? b.x1 : nx < 0 ? b.x0 : ny > 0 ? b.y1 : b.y0;
    f.thickness = nx != 0 ? b.x1 - b.x0 : b.y1 - b.y0;
    f.a0 = std::min(f.along(b.x0, b.y0), f.along(b.x1, b.y1));
    f.a1 = std::max(f.along(b.x0, b.y0), f.along(b.x1, b.y1));
    return f;
}

// The patch of a face behind a block standing against it.
struct FacePatch {
    int a0, a1, z0, z1;
};

// The patches behind the placed blocks that draw a face, stand over the
// ground and touch the face with their backs.
std::vector<FacePatch> patchesOn(const WallFace& f, const std::vector<TownPiece>& pieces) {
    std::vector<FacePatch> patches;
    for (const ScenePlacement& at : townPlacements())
        for (const TownPiece& piece : pieces) {
            if (piece.model != at.model) continue;
            for (const TownBlock& t : piece.blocks) {
                const SampleBlock& b = t.block;
                const int x0 = at.x + b.x0, x1 = at.x + b.x1, y0 = at.y + b.y0, y1 = at.y + b.y1;
                const int z0 = std::max(at.z + b.z0, f.z0), z1 = std::min(at.z + b.z1, f.z1);
                if (b.faces == 0 || at.z + b.z1 <= 0 || z0 >= z1) continue;
                const int near = std::min(f.depthOf(x0, y0), f.depthOf(x1, y1)), back = std::max(f.depthOf(x0, y0), f.depthOf(x1, y1));
                const int a0 = std::max(std::min(f.along(x0, y0), f.along(x1, y1)), f.a0);
                const int a1 = std::min(std::max(f.along(x0, y0), f.along(x1, y1)), f.a1);
                if (back == 0 && near < 0 && a0 < a1) patches.push_back({a0, a1, z0, z1});
            }
        }
    return patches;
}

using Spans = std::vector<std::pair<int, int>>;

// A triangle of a wall's face, its corners wound to show toward `out`, its
// texture coordinates from `uv` of each corner's (a, z, depth).
void addFacet(std::vector<SampleFacet>& facets, const WallFace& f, std::array<std::array<int, 3>, 3> azd, const std::array<int, 3>& out,
              const std::function<std::array<int, 2>(const std::array<int, 3>&)>& uv) {
    SampleFacet t{};
    t.texture = f.look.texture;
    for (size_t i = 0; i < 3; i++) t.corners[i] = f.at(azd[i][0], azd[i][1], azd[i][2]);
    const std::array<int64_t, 3> n = triangleNormal(t.corners[0], t.corners[1], t.corners[2]);
    if (n[0] * out[0] + n[1] * out[1] + n[2] * out[2] < 0) {
        std::swap(t.corners[1], t.corners[2]);
        std::swap(azd[1], azd[2]);
    }
    const int repeat = f.look.repeat, repeatHeight = f.look.repeatHeight > 0 ? f.look.repeatHeight : f.look.repeat;
    for (size_t i = 0; i < 3; i++) {
        const std::array<int, 2> c = uv(azd[i]);
        t.uv[i] = {static_cast<int16_t>(c[0] * 1024 / repeat), static_cast<int16_t>(c[1] * 1024 / repeatHeight)};
    }
    facets.push_back(t);
}

// The face's cut: its strips, facing the square, and the niches behind the
// patches.
std::vector<SampleFacet> cutFace(const WallFace& f, const std::vector<FacePatch>& patches) {
    std::vector<int> cuts = {f.a0, f.a1};
    for (const FacePatch& p : patches) cuts.insert(cuts.end(), {p.a0, p.a1});
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    // Each column between two cuts: its patched spans of height and the rest.
    const size_t columns = cuts.size() - 1;
    std::vector<Spans> open(columns), solid(columns);
    for (size_t c = 0; c < columns; c++) {
        Spans covered;
        for (const FacePatch& p : patches)
            if (p.a0 <= cuts[c] && p.a1 >= cuts[c + 1]) covered.push_back({p.z0, p.z1});
        std::sort(covered.begin(), covered.end());
        int z = f.z0;
        for (const auto& [lo, hi] : covered) {
            if (lo > z) solid[c].push_back({z, lo});
            if (!open[c].empty() && lo <= open[c].back().second) open[c].back().second = std::max(open[c].back().second, hi);
            else open[c].push_back({lo, hi});
            z = std::max(z, hi);
        }
        if (z < f.z1) solid[c].push_back({z, f.z1});
    }
    // The heights of the corners on cut k: the ends of the spans beside it.
    auto cornersOn = [&](const std::vector<Spans>& spans, size_t k, int lo, int hi) {
        std::set<int> at = {lo, hi};
        for (size_t c : {k - 1, k})
            if (c < columns)
                for (const auto& [a, b] : spans[c])
                    for (int z : {a, b})
                        if (z > lo && z < hi) at.insert(z);
        return std::vector<int>(at.begin(), at.end());
    };
    std::vector<SampleFacet> facets;
    const std::array<int, 3> front = {f.nx, f.ny, 0}, right = {-f.ny, f.nx, 0};
    auto onFace = [&f](const std::array<int, 3>& p) { return std::array<int, 2>{p[0] - f.a0, p[1] - f.z0}; };
    // A strip from corner to corner up two cuts at `depth`.
    auto strip = [&](const std::vector<Spans>& spans, int depth) {
        for (size_t c = 0; c < columns; c++)
            for (const auto& [lo, hi] : spans[c]) {
                const std::vector<int> left = cornersOn(spans, c, lo, hi), rightSide = cornersOn(spans, c + 1, lo, hi);
                const int aL = cuts[c], aR = cuts[c + 1];
                for (size_t i = 0, j = 0; i + 1 < left.size() || j + 1 < rightSide.size();) {
                    if (j + 1 == rightSide.size() || (i + 1 < left.size() && left[i + 1] <= rightSide[j + 1])) {
                        addFacet(facets, f, {{{aL, left[i], depth}, {aR, rightSide[j], depth}, {aL, left[i + 1], depth}}}, front, onFace);
                        i++;
                    } else {
                        addFacet(facets, f, {{{aL, left[i], depth}, {aR, rightSide[j], depth}, {aR, rightSide[j + 1], depth}}}, front, onFace);
                        j++;
                    }
                }
            }
    };
    auto quad = [&](std::array<std::array<int, 3>, 4> q, const std::array<int, 3>& out,
                    const std::function<std::array<int, 2>(const std::array<int, 3>&)>& uv) {
        addFacet(facets, f, {q[0], q[1], q[2]}, out, uv);
        addFacet(facets, f, {q[0], q[2], q[3]}, out, uv);
    };
    strip(solid, 0);
    strip(open, f.thickness);
    const int t = f.thickness;
    // The niches' sides, where a patched column meets one that is not.
    auto inDepth = [&f](const std::array<int, 3>& p) { return std::array<int, 2>{p[2], p[1] - f.z0}; };
    for (size_t k = 1; k < columns; k++)
        for (const bool openRight : {true, false}) {
            const Spans& niche = open[openRight ? k : k - 1];
            const Spans& wall = solid[openRight ? k - 1 : k];
            const std::array<int, 3> out = openRight ? right : std::array<int, 3>{-right[0], -right[1], 0};
            const int a = cuts[k];
            for (const auto& [nlo, nhi] : niche)
                for (const auto& [wlo, whi] : wall) {
                    const int lo = std::max(nlo, wlo), hi = std::min(nhi, whi);
                    if (lo < hi) quad({{{a, lo, 0}, {a, hi, 0}, {a, hi, t}, {a, lo, t}}}, out, inDepth);
                }
        }
    // Their tops and feet, where the wall goes on over or under them.
    auto across = [&f](const std::array<int, 3>& p) { return std::array<int, 2>{p[0] - f.a0, p[2]}; };
    for (size_t c = 0; c < columns; c++)
        for (const auto& [lo, hi] : open[c]) {
            const int aL = cuts[c], aR = cuts[c + 1];
            if (hi < f.z1) quad({{{aL, hi, 0}, {aR, hi, 0}, {aR, hi, t}, {aL, hi, t}}}, {0, 0, -1}, across);
            if (lo > f.z0) quad({{{aL, lo, 0}, {aR, lo, 0}, {aR, lo, t}, {aL, lo, t}}}, {0, 0, 1}, across);
        }
    return facets;
}

// Each wall's blocks with something standing against their face: the
// block keeps its collision box and draws the cut face.
void cutWallFaces(std::vector<TownPiece>& pieces) {
    for (const TownWall& wall : townWalls())
        for (TownPiece& piece : pieces) {
            if (piece.model != wall.model) continue;
            for (TownBlock& t : piece.blocks) {
                const WallFace f = wallFace(t.block, wall.nx, wall.ny);
                const std::vector<FacePatch> patches = patchesOn(f, pieces);
                if (patches.empty()) continue;
                const std::vector<SampleFacet> facets = cutFace(f, patches);
                piece.facets.insert(piece.facets.end(), facets.begin(), facets.end());
                t.block.faces = 0;
            }
        }
}

const std::vector<TownPiece>& townPieces() {
    static const std::vector<TownPiece> pieces = [] {
        std::vector<TownPiece> list = {
        {Ground, {{{0, 0, -20, kTownSize, kTownSize, 0, kCobbleTexture, 200}, kSolid, false}}},
        // The water, and the quay's stone face down to it.
        {Canal,
         {{{50, kSouthWall + 50, kCanalBed, kTownSize - 50, 0, kWaterLevel, kWaterTexture, 300}, kSolid, false},
          {{50, kQuayEdge, kCanalBed, kTownSize - 50, 0, 0, kStoneTexture, 200, 0, only(kBoxFront)}, kSolid, false}}},
        // Square, so that a turned house keeps its collision box.
        {House,
         {{{-350, -350, 0, 350, 350, 500, kPlasterTexture, 250}},
          {{-400, -400, 500, 400, 400, 560, kRoofTexture, 200}}}},
        // Four steps of 25 up to a terrace 1 m high.
        {Steps,
         {{{-150, -200, 0, 150, -150, 25, kTimberTexture, 100}},
          {{-150, -150, 0, 150, -100, 50, kTimberTexture, 100}},
          {{-150, -100, 0, 150, -50, 75, kTimberTexture, 100}},
          {{-150, -50, 0, 150, 0, 100, kTimberTexture, 100}},
          {{kSlotEast, 0, 0, 400, 400, 100, kStoneTexture, 200}},
          {{-400, 0, 0, kSlotEast, kSlotSouth, 100, kStoneTexture, 200}},
          {{-400, kSlotNorth, 0, kSlotEast, 400, 100, kStoneTexture, 200}}}},
        // A beam 20 wide from the terrace's edge to a pillar, the painted
        // way's arrows along its top, and at its end on the terrace a timber
        // landing with the painted way on its top.
        {Beam,
         {{{0, -10, kSampleBeamZ - 20, kSampleBeamLength, 10, kSampleBeamZ, kTimberTexture, 100}, kBeam},
          {{0, -10, kSampleBeamZ, kSampleBeamLength, 10, kSampleBeamZ + 1, kWayTexture, 20, 0, only(kBoxTop)}, kSolid, false},
          {{kSampleBeamLength, -150, 0, kSampleBeamLength + 300, 150, 100, kStoneTexture, 200}},
          {{-kLandingLength, -kStepsHalf, 100, 0, kStepsHalf, 100 + kLandingRise, kTimberTexture, 100}},
          {{-kLandingLength, -kWayHalfWidth, 100 + kLandingRise, 0, kWayHalfWidth, 101 + kLandingRise, kWayTexture,
            2 * kWayHalfWidth, 0, only(kBoxTop)},
           kSolid, false}}},
        // Four steps of 25 climbing east in the terrace's slot, and the way
        // painted on the square 3 m up to their foot and on the terrace from
        // their top to the landing.
        {BeamSteps,
         {{{-kWayLeadIn - 200, -kWayHalfWidth, 0, -200, kWayHalfWidth, 1, kWayTexture, 2 * kWayHalfWidth, 0, only(kBoxTop)}, kSolid, false},
          {{-200, -kStepsHalf, 0, -150, kStepsHalf, 25, kTimberTexture, 100}},
          {{-150, -kStepsHalf, 0, -100, kStepsHalf, 50, kTimberTexture, 100}},
          {{-100, -kStepsHalf, 0, -50, kStepsHalf, 75, kTimberTexture, 100}},
          {{-50, -kStepsHalf, 0, 0, kStepsHalf, 100, kTimberTexture, 100}},
          {{0, -kWayHalfWidth, 100, kSampleBeamX - kLandingLength - kBeamStepsX, kWayHalfWidth, 101, kWayTexture, 2 * kWayHalfWidth, 0,
            only(kBoxTop)},
           kSolid, false}}},
        // A wall whose ledge he catches from a jump, and 2 m before it a low
        // wall 1 m high that he vaults onto, both 1.5 m deep against the
        // north wall: he climbs them going east, seen from the side by the
        // camera, nobody stands behind the high one, and it is too shallow
        // to come between the camera and him beside it. Ochre, so that they
        // stand out from the grey wall behind them.
        {LedgeWall,
         {{{-100, -75, 0, 100, 75, 220, kOchreTexture, 200}, kLedge},
          {{-400, -75, 0, -300, 75, 100, kOchreTexture, 200}, kLedge}}},
        {Crate, {{{-50, -50, 0, 50, 50, 100, kTimberTexture, 100}}}},
        {SwingGallows, {{{-10, -10, 0, 10, 10, kGallowsTop, kTimberTexture, 100}}}},
        {SwingArm,
         {{{-8, -kSwingArm - 10, kGallowsTop - 20, 8, 10, kGallowsTop, kTimberTexture, 100}, kSolid, false},
          {{-3, -kSwingArm - 3, kGallowsTop - 60, 3, -kSwingArm + 3, kGallowsTop - 20, kSteelTexture, 20}, kSolid, false},
          {{-14, -kSwingArm - 14, kGallowsTop - 74, 14, -kSwingArm + 14, kGallowsTop - 60, kSteelTexture, 28}, kSolid, false}}},
        {PullGallows, {{{-10, -10, 0, 10, 10, kGallowsTop, kTimberTexture, 100}}}},
        {PullArm, {{{-8, -kPullArm - 10, kGallowsTop - 20, 8, 10, kGallowsTop, kTimberTexture, 100}, kSolid, false}}},
        // Hung by a rope from the arm, with the ring to pull on its west
        // face, toward the place by the north wall it is pulled from.
        {HungCrate,
         {{{-50, -50, 0, 50, 50, 100, kTimberTexture, 100}, kSolid, false},
          {{-3, -3, 100, 3, 3, kGallowsTop - 20 - kHungCrateZ, kTimberTexture, 20}, kSolid, false},
          {{-58, -14, 36, -50, 14, 64, kSteelTexture, 28}, kSolid, false}}},
        {DownCrate, {{{-50, -50, 0, 50, 50, 100, kTimberTexture, 100}, kSolid, false}}},
        {RopeGallows,
         {{{-kRopePost - 10, -10, 0, -kRopePost + 10, 10, kRopeArmTop, kTimberTexture, 100}},
          {{kRopePost - 10, -10, 0, kRopePost + 10, 10, kRopeArmTop, kTimberTexture, 100}}}},
        {PendulumGallows,
         {{{-kPendulumPost - 10, -10, 0, -kPendulumPost + 10, 10, kPendulumBeamTop, kTimberTexture, 100}},
          {{kPendulumPost - 10, -10, 0, kPendulumPost + 10, 10, kPendulumBeamTop, kTimberTexture, 100}},
          {{-kPendulumPost + 10, -10, kSamplePendulumZ, kPendulumPost - 10, 10, kPendulumBeamTop, kTimberTexture, 100}},
          {{-8, -kPendulumArm - 10, kSamplePendulumZ, 8, -10, kPendulumBeamTop, kTimberTexture, 100}},
          {{-4, -kPendulumArm - 4, kSamplePendulumZ - 8, 4, -kPendulumArm + 4, kSamplePendulumZ, kSteelTexture, 8}, kSolid, false}}},
        {Door,
         {{{-kDoorHalf, -6, 0, kDoorHalf, 0, kDoorTop, kDoorTexture, 2 * kDoorHalf, kDoorTop, only(kBoxFront)}, kSolid, false},
          {{-kDoorHalf - kJamb, -kJambDepth, 0, -kDoorHalf, 0, kDoorTop, kTimberTexture, 4 * kJamb, 0, kFrameFaces}, kSolid, false},
          {{kDoorHalf, -kJambDepth, 0, kDoorHalf + kJamb, 0, kDoorTop, kTimberTexture, 4 * kJamb, 0, kFrameFaces}, kSolid, false},
          {{-kDoorHalf - kJamb - kLintelReach, -kLintelDepth, kDoorTop, kDoorHalf + kJamb + kLintelReach, 0, kLintelTop,
            kSlateTexture, 60, 0, kFrameFaces}, kSolid, false},
          // The handle: a grip on two stand-offs, over the plate the leaf's
          // texture draws.
          {{27, -16, 84, 31, -12, 116, kIronTexture, 8}, kSolid, false},
          {{27, -12, 87, 31, -6, 91, kIronTexture, 8}, kSolid, false},
          {{27, -12, 109, 31, -6, 113, kIronTexture, 8}, kSolid, false},
          // The box that stops him, which draws no face.
          {{-kDoorHalf - kJamb, -kLintelDepth, 0, kDoorHalf + kJamb, 0, kLintelTop, kDoorTexture, 100, 0, 0}}}},
        {RopeArm,
         {{{-kRopePost, -10, kSampleRopeZ, kRopePost, 10, kRopeArmTop, kTimberTexture, 100}},
          {{-8, -kRopeArm - 10, kSampleRopeZ, 8, -10, kRopeArmTop, kTimberTexture, 100}},
          {{-11, -kRopeArm - 12, kSampleRopeZ, 11, -kRopeArm + 12, kRopeArmTop + 4, kRopeTexture, 16}, kSolid, false}}},
        };
        // The east and west walls in two blocks, beside the canal and
        // beside the square, so that no face of the town is longer than
        // the square's side.
        for (const TownWall& wall : townWalls()) {
            TownPiece piece{wall.model, {{wall.block}}};
            if (wall.nx != 0) {
                piece.blocks[0].block.y1 = 0;
                piece.blocks.push_back({wall.block});
                piece.blocks[1].block.y0 = 0;
            }
            list.push_back(piece);
        }
        for (Side side : {North, South, West, East})
            for (TownPiece& piece : outskirts(side)) list.push_back(std::move(piece));
        cutWallFaces(list);
        return list;
    }();
    return pieces;
}

// The swing gallows stands north of its ring, the other north of the crate
// it hangs, west of the swing's.
constexpr int16_t kSwingGallowsX = 1800;
constexpr int16_t kCrateX = 1650, kCrateY = 3650;

// The town's own placements; the level objects' follow them.
const std::vector<ScenePlacement>& townPlacements() {
    static const std::vector<ScenePlacement> list = [] {
        std::vector<ScenePlacement> placed = {
            // The houses stand in the north wall's line, just beyond it.
            {Ground, 0, 0, 0},        {Canal, 0, 0, 0},          {House, 700, kHouseY, 0},  {House, 3150, kHouseY, 0, kQuarterTurn},
            {Steps, kStepsX, kStepsY, 0}, {Beam, kSampleBeamX, kSampleBeamY, 0}, {LedgeWall, 700, 3875, 0}, {Crate, 2700, 700, 0},
            {Crate, 2700, 820, 0},
            {SwingGallows, kSwingGallowsX, kGallowsY, 0},
            {SwingArm, kSwingGallowsX, kGallowsY, 0},
            {PullGallows, kCrateX, kGallowsY, 0},
            {PullArm, kCrateX, kGallowsY, 0},
            {HungCrate, kCrateX, kCrateY, kHungCrateZ},
            {DownCrate, kCrateX, kCrateY, 0},
            {RopeGallows, kSampleRopeX, kGallowsY, 0},
            {RopeArm, kSampleRopeX, kGallowsY, 0},
            {BeamSteps, kBeamStepsX, kSampleBeamY, 0},
            {PendulumGallows, kSamplePendulumX, kGallowsY, 0},
        };
        for (int16_t x : kSampleDoorX) placed.push_back({Door, x, kDoorWallY, 0});
        for (const TownWall& wall : townWalls()) placed.push_back({wall.model, 0, 0, 0});
        for (Side side : {North, South, West, East})
            for (int part = 0; part < kOutskirtsParts; part++)
                placed.push_back({outskirtsModel(side, static_cast<OutskirtsPart>(part)), 0, 0, 0});
        return placed;
    }();
    return list;
}

// Where the crate is in the placements, hung and landed.
int16_t placementOf(uint16_t model) {
    const std::vector<ScenePlacement>& list = townPlacements();
    for (size_t i = 0; i < list.size(); i++)
        if (list[i].model == model) return static_cast<int16_t>(i);
    return -1;
}

std::vector<ScenePlacement> placements() {
    std::vector<ScenePlacement> list = townPlacements();
    for (const ScenePlacement& at : levelObjectPlacements()) list.push_back(at);
    return list;
}

const TownPiece& pieceOf(uint16_t model) {
    for (const TownPiece& p : townPieces())
        if (p.model == model) return p;
    return townPieces().front();
}

int32_t toMetres(int32_t v) { return static_cast<int32_t>(static_cast<int64_t>(v) * 65536 / 100); }

// The ground's triangles (cells of 5 m at height 0 under the square and the
// outskirts, at the canal's bed south of the quay's edge, where a row of
// cells a centimetre deep drops to it) and a box for every solid block
// where it is placed, the whole town moved by `shift`.
CollisionBlock townCollision(SampleOffset shift) {
    constexpr int kCell = kTownSize / 8;
    constexpr int kCells = (kTownSize + 2 * kOutskirts) / kCell;
    std::vector<int32_t> xs, ys;
    std::vector<bool> dry;
    auto addRow = [&](int y) {
        ys.push_back(toMetres(shift.y + y));
        dry.push_back(y >= kQuayEdge);
    };
    for (int i = 0; i <= kCells; i++) {
        const int at = -kOutskirts + i * kCell;
        xs.push_back(toMetres(shift.x + at));
        if (at > kQuayEdge && at - kCell < kQuayEdge - 1) {
            addRow(kQuayEdge - 1);
            addRow(kQuayEdge);
        }
        addRow(at);
    }
    CollisionBlock block = gridBlock(xs, ys, [&dry](int, int j) { return dry[static_cast<size_t>(j)] ? 0 : toMetres(kCanalBed); });
    for (const ScenePlacement& at : townPlacements())
        for (const TownBlock& piece : pieceOf(at.model).blocks) {
            if (!piece.solid) continue;
            const SampleBlock& b = piece.block;
            CollisionBlock::Box box;
            box.minX = toMetres(shift.x + at.x + b.x0);
            box.maxX = toMetres(shift.x + at.x + b.x1);
            box.minY = toMetres(shift.y + at.y + b.y0);
            box.maxY = toMetres(shift.y + at.y + b.y1);
            box.minZ = toMetres(at.z + b.z0);
            box.maxZ = toMetres(at.z + b.z1);
            box.kind = piece.kind;
            block.boxes.push_back(box);
        }
    addLevelObjectBoxes(block, shift.x, shift.y);
    sortBoxesByMinX(block);
    return block;
}

// Item types and the script command the town uses.
constexpr int16_t kMarkerPath = 1;
constexpr int16_t kHeroStart = 6;
constexpr int16_t kSwordGuard = 0;
constexpr int16_t kSpawnHere = 0x2;  // a character's waypoint that he starts at
constexpr int16_t kShowMessage = 304;
// The notice's zone: a circle 1.5 m round its middle, in a band 3 m high.
constexpr int16_t kNoticeRadius = 150, kNoticeBand = 300;
// The zone round the hero's start, which he stands in at the first tick.
constexpr int16_t kStartZoneRadius = 300;

// ---- The props of the square's east side ----------------------------------------------------

constexpr int16_t kPushVolume = 11;
constexpr int16_t kStash = 17;
constexpr int16_t kTrap = 19;
constexpr int16_t kSnakeBasket = 20;
constexpr int16_t kCheckpointSave = 684;
constexpr int16_t kBox = 2;
// PropKind bits the items give.
constexpr int32_t kFallingCrate = 0x1, kJar = 0x2, kHealthPickup = 0x8, kCarriable = 0x80, kCollectible = 0x100,
                  kCheckpointMarker = 0x200, kTarget = 0x200000;
constexpr int16_t kKnives = 0x1000;

LevelDataFile::Item placed(int16_t type, int16_t x, int16_t y, std::vector<int16_t> values) {
    return placedItem(type, x, y, 0, std::move(values));
}

LevelDataFile::Item propAt(int16_t x, int16_t y, uint16_t model, int32_t kind, int16_t second = 0) {
    return propItem(x, y, 0, model, kind, 0, second);
}

void placeTownProps(LevelDataFile& data) {
    // A lane runs north along x = 3000: a jar in the way, a row of
    // collectibles, a volume that pushes east across it and a checkpoint
    // marker at its end. Beside it: a second jar, a crate that rests and
    // one to carry, a health pickup, the snake's basket, a stash of knives
    // and a trap with its target.
    std::vector<LevelDataFile::Item> items = {
        propAt(kPropLane, kLaneJarY, kSampleJarModel, kJar),
        propAt(3250, 1100, kSampleJarModel, kJar),
        propAt(3500, 1150, kSampleCrateModel, kFallingCrate),
        propAt(3550, 1350, kSampleCrateModel, kCarriable),
        propAt(3400, 1600, kSampleHealthModel, kHealthPickup, 2),
        placed(kSnakeBasket, 2600, 1500, {0, 1024}),
        placed(kPushVolume, kPropLane, kPushY, {600, 100, 300, kPushStrength, 1024, 1}),
        placed(kStash, 3600, 2200, {kKnives, 3}),
        placed(kTrap, 2500, 2000, {static_cast<int16_t>(kSampleTrapBaseModel), static_cast<int16_t>(kSampleTrapMechanismModel)}),
        propAt(2450, 2150, kSampleTargetModel, kTarget),
    };
    for (int16_t y : kCollectibleRow) items.push_back(propAt(kPropLane, y, kSampleCoinModel, kCollectible));
    items[6].z = 100;
    items[8].shape = 1;
    items[8].size1 = 100;
    // The marker: a band 2.5 m high over a box across the lane; its script
    // saves the checkpoint there.
    LevelDataFile::Item marker = propAt(kPropLane, kMarkerY, 0, kCheckpointMarker, kMarkerBand);
    marker.shape = kBox;
    marker.size1 = 320;
    marker.size2 = 60;
    marker.script = static_cast<int16_t>(data.scripts.size());
    const auto markerIndex = static_cast<int16_t>(data.items.size() + items.size());
    items.push_back(marker);
    LevelDataFile::Script save;
    save.id = marker.script;
    save.weight = 1;
    save.commands = {{kCheckpointSave, {markerIndex}, {}}};
    data.scripts.push_back(save);
    for (LevelDataFile::Item& item : items) {
        item.id = static_cast<int16_t>(data.items.size());
        data.items.push_back(item);
    }
}

// The coins of the beam's way, each where he walks along its line, so
// that they draw him to the steps, along the way and across the beam.
void placeBeamCoins(LevelDataFile& data) {
    for (const SamplePoint& at : sampleBeamCoins()) {
        LevelDataFile::Item coin = propItem(at.x, at.y, at.z, kSampleCoinModel, kCollectible);
        coin.id = static_cast<int16_t>(data.items.size());
        data.items.push_back(coin);
    }
}

// The hook's two rings, timed objects of no rope segments: the swing ring
// of no script, and the pull ring whose script brings the crate down with
// a thud, says so and turns the ring off, so that it is pulled once. As
// the level starts the landed crate is hidden.
constexpr int16_t kTimedItem = 9;
constexpr int16_t kCrateLandsSound = 12;
constexpr int16_t kCrateNoticeFrames = 60;

void addHookAnchors(LevelDataFile& data) {
    for (const SampleHookAnchor& anchor : sampleHookAnchors(1)) {
        LevelDataFile::Item ring = placedItem(kTimedItem, anchor.ring.x, anchor.ring.y, anchor.ring.z, {0});
        ring.id = static_cast<int16_t>(data.items.size());
        if (anchor.pull) {
            ring.script = static_cast<int16_t>(data.scripts.size());
            LevelDataFile::Script pull;
            pull.id = ring.script;
            pull.weight = 1;
            pull.commands = {{kOpLevelPropCountdown, {placementOf(HungCrate), 0, 0, 0}, {}},
                             {kOpLevelPropCountdown, {placementOf(DownCrate), 0, 1, 0}, {}},
                             {kOpRequestSound, {kCrateLandsSound}, {}},
                             {kShowMessage, {static_cast<int16_t>(kCrateDownText), 0, 10, kCrateNoticeFrames}, {}},
                             // The ring went with the crate: the hook finds it no more.
                             {kOpDisableItem, {ring.id}, {}}};
            data.scripts.push_back(pull);
        }
        data.items.push_back(ring);
    }
    // The default camera's band to nothing (its look-ahead as it was): it
    // follows him along x and never leads him past a wall.
    const int16_t start = addOneShotZone(data, 1800, 1300, kStartZoneRadius, kNoticeBand,
                                         {{kOpLevelPropCountdown, {placementOf(DownCrate), 0, 0, 0}, {}},
                                          {kOpCameraBand, {0, -400, 200}, {}}});
    data.items[static_cast<size_t>(start)].id = start;
}

// The canal drowns him: a zone over all of its water from the quay's edge,
// from 2 m under it to just under its surface, so that he drowns once he
// has fallen in, whose script takes all of his health (a change of health,
// so a loss is negative).
constexpr int16_t kTriggerZone = 4, kHeroInside = 0x4, kDrowning = -30000;
constexpr int16_t kDrowningBottom = -200, kDrowningTop = kWaterLevel - 10;

void addCanal(LevelDataFile& data) {
    LevelDataFile::Item zone;
    zone.id = static_cast<int16_t>(data.items.size());
    zone.type = kTriggerZone;
    zone.x = kTownSize / 2;
    zone.y = static_cast<int16_t>((kSouthWall + 50 + kQuayEdge) / 2);
    zone.z = kDrowningBottom;
    zone.flags = kHeroInside;
    zone.shape = kBox;
    zone.size1 = kTownSize / 2;
    zone.size2 = static_cast<int16_t>((kQuayEdge - kSouthWall - 50) / 2);
    zone.listA = {0, 0, kDrowningTop - kDrowningBottom};
    zone.script = static_cast<int16_t>(data.scripts.size());
    LevelDataFile::Script drown;
    drown.id = zone.script;
    drown.weight = 1;
    drown.commands = {{kOpHurtHero, {kDrowning, 0}, {}}};
    data.scripts.push_back(drown);
    data.items.push_back(zone);
}

// Coming near the rope shows how to catch it, climb it and let go, once:
// the zone reaches 3 m round its foot, so that the box has shown before he
// gets to it, and stops short of the way along the north side 3.5 m out.
constexpr int16_t kRopeNoticeRadius = 300;

void addRopeNotice(LevelDataFile& data) {
    const int16_t zone = addOneShotZone(data, kSampleRopeX, kSampleRopeY, kRopeNoticeRadius, kNoticeBand,
                                        {{kShowMessage, {static_cast<int16_t>(kRopeText), 0, 10, kNoticeFrames}, {}}});
    data.items[static_cast<size_t>(zone)].id = zone;
}

LevelDataFile townData() {
    LevelDataFile data;
    // The camera starts 10 to 12 m behind the hero toward -y: the start
    // leaves that much of the square behind him, with the notice and the
    // steps straight ahead.
    LevelDataFile::Item start;
    start.id = 0;
    start.type = kHeroStart;
    start.x = 1800;
    start.y = 1300;
    LevelDataFile::Item path;
    path.id = 2;
    path.type = kMarkerPath;
    path.x = 2000;
    path.y = 3300;
    path.waypoints = {{0, -500, -500, 0}, {0, 500, -500, 0}, {0, 500, 500, 0}, {0, -500, 500, 0}};
    // A sword guard on the ground past the pillar, down the beam: coming
    // off the pillar the hero has him straight ahead.
    LevelDataFile::Item guard;
    guard.id = 3;
    guard.type = kSwordGuard;
    guard.x = kSampleGuardX;
    guard.y = kSampleGuardY;
    guard.listA = {0, 0};  // the first guard look, of the lowest skill
    guard.waypoints = {{kSpawnHere, 0, 0, 0}};
    data.items = {start};
    // Entering the zone shows the notice for its 90 frames, once.
    const int16_t notice = addOneShotZone(data, 1800, 1700, kNoticeRadius, kNoticeBand,
                                          {{kShowMessage, {static_cast<int16_t>(kNoticeText), 0, 10, kNoticeFrames}, {}}});
    data.items[static_cast<size_t>(notice)].id = notice;
    data.items.push_back(path);
    data.items.push_back(guard);
    addLevelObjects(data, static_cast<int16_t>(townPlacements().size()));
    addHookAnchors(data);
    placeTownProps(data);
    placeBeamCoins(data);
    addSquareCharacters(data);
    addThrower(data);
    addSquareCrowd(data);
    addGuardWatchAndArcher(data);
    addCanal(data);
    addRopeNotice(data);
    return data;
}

}  // namespace

std::map<uint16_t, Bytes> townModels() {
    std::map<uint16_t, Bytes> models;
    for (const TownPiece& piece : townPieces()) {
        std::vector<SampleBlock> blocks;
        for (const TownBlock& b : piece.blocks) blocks.push_back(b.block);
        models[piece.model] = sampleBlockModel(blocks, piece.facets);
    }
    return models;
}

std::vector<SampleWall> sampleTownWalls(int32_t level) {
    const SampleOffset at = sampleLevelOffset(level);
    std::vector<SampleWall> walls;
    for (const TownWall& w : townWalls())
        walls.push_back({static_cast<int16_t>(at.x + w.block.x0), static_cast<int16_t>(at.y + w.block.y0),
                         static_cast<int16_t>(at.x + w.block.x1), static_cast<int16_t>(at.y + w.block.y1),
                         static_cast<int16_t>(w.block.z1), w.nx, w.ny});
    return walls;
}

int16_t sampleTownGround(int16_t x, int16_t y) {
    // Anything up to a step or a terrace high the hero stands on.
    constexpr int kStandable = 100;
    int16_t ground = 0;
    for (const ScenePlacement& at : townPlacements())
        for (const TownBlock& piece : pieceOf(at.model).blocks) {
            const SampleBlock& b = piece.block;
            if (!piece.solid || at.z + b.z0 > 0) continue;
            if (x <= at.x + b.x0 || x >= at.x + b.x1 || y <= at.y + b.y0 || y >= at.y + b.y1) continue;
            if (at.z + b.z1 > kStandable) return -1;
            ground = static_cast<int16_t>(std::max(int{ground}, at.z + b.z1));
        }
    return ground;
}

// On the terrace a coin stands on the way before the landing, not on it,
// where it would come between the camera and a hero on the square north of
// the terrace.
std::vector<SamplePoint> sampleBeamCoins() {
    return {{kBeamStepsX - 350, kSampleBeamY, 0},
            {static_cast<int16_t>(kSampleBeamX - kLandingLength - 50), kSampleBeamY, 100},
            {static_cast<int16_t>(kSampleBeamX + kSampleBeamLength + 150), kSampleBeamY, kSampleBeamZ}};
}

MissionContent sampleTownMission(SampleOffset shift) {
    MissionContent mission;
    mission.collision = townCollision(shift);
    mission.placements = placements();
    for (ScenePlacement& at : mission.placements) {
        at.x = static_cast<int16_t>(at.x + shift.x);
        at.y = static_cast<int16_t>(at.y + shift.y);
    }
    mission.data = townData();
    // Every item stands where it is placed: the waypoints, the areas'
    // spots and the volumes' sizes go with them.
    for (LevelDataFile::Item& item : mission.data.items) {
        item.x = static_cast<int16_t>(item.x + shift.x);
        item.y = static_cast<int16_t>(item.y + shift.y);
    }
    return mission;
}
