// "level01.bar": a walled town square of 40 x 40 m with two houses, steps
// up to a terrace, a beam across to a pillar, a wall with a ledge to hang
// from and two crates. One description of the town gives both its scenery
// models and its collision boxes.
#include "tools/sampledata/SampleData.h"
#include "tools/sampledata/SampleIds.h"
#include "tools/sampledata/SampleModels.h"
#include "tools/sampledata/SampleObjects.h"

#include "tools/formats/CollisionBlockWriter.h"
#include "tools/formats/LevelArchiveWriter.h"
#include "tools/formats/LevelDataWriter.h"

#include <array>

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
};

// Ids of the scenery models.
enum TownModel : uint16_t { Ground = 300, Walls, House, Steps, Beam, LedgeWall, Crate };

const std::vector<TownPiece>& townPieces() {
    static const std::vector<TownPiece> pieces = {
        {Ground, {{{0, 0, -20, kTownSize, kTownSize, 0, kCobbleTexture, 200}, kSolid, false}}},
        {Walls,
         {{{0, 0, 0, 50, kTownSize, 300, kStoneTexture, 200}},
          {{kTownSize - 50, 0, 0, kTownSize, kTownSize, 300, kStoneTexture, 200}},
          {{50, 0, 0, kTownSize - 50, 50, 300, kStoneTexture, 200}},
          {{50, kTownSize - 50, 0, kTownSize - 50, kTownSize, 300, kStoneTexture, 200}}}},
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
          {{-400, 0, 0, 400, 400, 100, kStoneTexture, 200}}}},
        // A beam 20 wide from the terrace's edge to a pillar.
        {Beam,
         {{{0, -10, 80, 600, 10, 100, kTimberTexture, 100}, kBeam},
          {{600, -150, 0, 900, 150, 100, kStoneTexture, 200}}}},
        {LedgeWall, {{{-400, -100, 0, 400, 100, 220, kStoneTexture, 200}, kLedge}}},
        {Crate, {{{-50, -50, 0, 50, 50, 100, kTimberTexture, 100}}}},
    };
    return pieces;
}

const std::vector<ScenePlacement>& placements() {
    static const std::vector<ScenePlacement> list = {
        {Ground, 0, 0, 0},        {Walls, 0, 0, 0},          {House, 700, 3100, 0},     {House, 3150, 3150, 0, kQuarterTurn},
        {Steps, 1800, 2300, 0},   {Beam, 2200, 2500, 0},     {LedgeWall, 1000, 700, 0}, {Crate, 2700, 700, 0},
        {Crate, 2700, 820, 0},
    };
    return list;
}

const TownPiece& pieceOf(uint16_t model) {
    for (const TownPiece& p : townPieces())
        if (p.model == model) return p;
    return townPieces().front();
}

int32_t toMetres(int32_t v) { return static_cast<int32_t>(static_cast<int64_t>(v) * 65536 / 100); }

// The ground's triangles (8 x 8 cells of 5 m at height 0) and a box for
// every solid block where it is placed.
CollisionBlock townCollision() {
    CollisionBlock block = gridBlock(8, 8, toMetres(kTownSize / 8), [](int, int) { return 0; });
    for (const ScenePlacement& at : placements())
        for (const TownBlock& piece : pieceOf(at.model).blocks) {
            if (!piece.solid) continue;
            const SampleBlock& b = piece.block;
            CollisionBlock::Box box;
            box.minX = toMetres(at.x + b.x0);
            box.maxX = toMetres(at.x + b.x1);
            box.minY = toMetres(at.y + b.y0);
            box.maxY = toMetres(at.y + b.y1);
            box.minZ = toMetres(at.z + b.z0);
            box.maxZ = toMetres(at.z + b.z1);
            box.kind = piece.kind;
            block.boxes.push_back(box);
        }
    addLevelObjectBoxes(block);
    sortBoxesByMinX(block);
    return block;
}

// Item types and the script command the town uses.
constexpr int16_t kMarkerPath = 1;
constexpr int16_t kTriggerZone = 4;
constexpr int16_t kHeroStart = 6;
constexpr int16_t kShowMessage = 304;
constexpr int16_t kDisableItem = 101;
constexpr int16_t kHeroInside = 0x4;
constexpr int16_t kCircle = 1;
constexpr int16_t kNoticeZone = 1;  // the trigger zone's item index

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
    LevelDataFile::Item notice;
    notice.id = 1;
    notice.script = 0;
    notice.type = kTriggerZone;
    notice.x = 1800;
    notice.y = 1700;
    notice.flags = kHeroInside;
    notice.shape = kCircle;
    notice.size1 = 150;
    notice.listA = {0, 0, 300};  // parameter 2: the height of the band
    LevelDataFile::Item path;
    path.id = 2;
    path.type = kMarkerPath;
    path.x = 2000;
    path.y = 3300;
    path.waypoints = {{0, -500, -500, 0}, {0, 500, -500, 0}, {0, 500, 500, 0}, {0, -500, 500, 0}};
    data.items = {start, notice, path};
    // Entering the zone shows the notice for its 90 frames, once.
    LevelDataFile::Script script;
    script.id = 0;
    script.weight = 1;
    script.commands = {{kShowMessage, {static_cast<int16_t>(kNoticeText), 0, 10, kNoticeFrames}, {}}, {kDisableItem, {kNoticeZone}, {}}};
    data.scripts = {script};
    addLevelObjects(data);
    return data;
}

// Mission 0's block: its directory of three parts, then the parts.
Bytes missionBlock() {
    MissionContent mission;
    mission.collision = townCollision();
    mission.placements = placements();
    mission.data = townData();
    return missionBlockBytes(mission);
}

// The mission's setup: no animation, material or part group dropped from
// the hero's model; an excluded texture the town never uses.
constexpr uint16_t kUnusedTexture = 999;
constexpr int32_t kDuskFog = 0x607890;
constexpr int32_t kLevelMusic = 37;

}  // namespace

std::map<uint16_t, Bytes> townModels() {
    std::map<uint16_t, Bytes> models;
    for (const TownPiece& piece : townPieces()) {
        std::vector<SampleBlock> blocks;
        for (const TownBlock& b : piece.blocks) blocks.push_back(b.block);
        models[piece.model] = sampleBlockModel(blocks);
    }
    return models;
}

Bytes sampleLevel01() {
    LevelFileLayout layout;
    MissionSetup setup;
    setup.lists[1] = {kUnusedTexture};
    layout.setups = {setup};
    layout.values = missionValues(kDuskFog, {0, 0, 0, 0}, 0, {kLevelMusic, 0, 0, 0, 0}, 0);
    layout.rawBlocks = {Bytes{'t', 'o', 'w', 'n'}};
    layout.missionBlocks = {missionBlock()};
    return levelArchiveFile(layout);
}
