#include "tools/sampledata/SampleObjects.h"

#include "tools/sampledata/SampleArt.h"
#include "tools/sampledata/SampleIds.h"
#include "tools/sampledata/SampleModels.h"

#include "graphics/FixedMath.h"
#include "tools/formats/ModelWriter.h"

namespace {

// Item types and flags of the objects.
constexpr int16_t kRopeItem = 9;
constexpr int16_t kPathItem = 13;
constexpr int16_t kPendulumItem = 14;
constexpr int16_t kChestItem = 24;
constexpr int16_t kWaypointItem = 5;
constexpr int16_t kPathStart = 0x1;
constexpr int16_t kDropBomb = 319;
constexpr int16_t kAttachToPlatform = 314;

// Eight 32 cm segments from its 3.5 m top, its end 94 cm up: he climbs
// two at a time from halfway either way.
constexpr int16_t kRopeSegments = 8;
// The lift: its 1.2 m slab (SampleObjects.h) moves at 10 a tick, waiting
// 30 ticks at each item.
constexpr int16_t kLiftHalf = 60;
constexpr int16_t kLiftSpeed = 10;
constexpr int16_t kLiftWait = 30;
constexpr int16_t kLiftTag = 5;
// Two links (0.64 m) below the pivot, swinging 40 degrees: the chain's
// end, which the swing strikes from, hangs 2.86 m up at the lowest, beyond
// the 2.4 m over his feet that it reaches. It swings over a hero who
// stands under it and knocks him back when he jumps up into it as it
// passes, near the top of his jump. Its strength of 2 swings it from end
// to end in about 60 frames, a heavy board's slow swing, and pushes him
// 0.16 m in the frame it meets him and on at about his running speed: a
// knock carries him some 1.5 to 4 m along the swing, inside the open ground
// between the east end zone and the east wall.
constexpr int16_t kPendulumLinks = 2;
constexpr int16_t kPendulumGravity = 2;
constexpr int16_t kPendulumDegrees = 40;
// The bomb falls beside the hero in 30 ticks: 20 at most within 2 m.
constexpr int16_t kBombFuse = 30, kBombRadius = 200, kBombDamage = 20;
constexpr int16_t kBombZoneRadius = 100;
// The zone in which the lift takes its slab: the whole square, so the
// hero is inside it at the first tick.
constexpr int16_t kSquareCentre = 2000, kSquareRadius = 2000;
constexpr int16_t kZoneBand = 300;

LevelDataFile::Item itemOf(int16_t type, int16_t x, int16_t y, int16_t z, std::vector<int16_t> values = {},
                           std::vector<int16_t> links = {}) {
    LevelDataFile::Item it = placedItem(type, x, y, z, std::move(values));
    it.listB = std::move(links);
    return it;
}

int32_t toMetres(int32_t v) { return static_cast<int32_t>(static_cast<int64_t>(v) * 65536 / 100); }

// ---- The chest: a skeletal model, for its tag ----

// Skin and bone offsets count 32 to the model unit (a full weight of 4096
// brings them out in model units); a model unit is a world unit.
constexpr int kSkinPerUnit = 32;
constexpr int16_t kFullWeight = 4096;
// The lid turns about the back edge of the box's top.
constexpr int kHingeY = 27, kHingeZ = 40;
constexpr int kLidKeys = 8;
// The lid's quaternion (4096 = 1) at each key: shut, then back about x by
// 15 degrees a key to 105 degrees.
QuaternionLayout lidAt(int key) {
    const int half = 15 * key * 2048 / 360;  // half the turn, 4096ths of a turn
    return {static_cast<int16_t>(sinFixed(half)), 0, 0, static_cast<int16_t>(cosFixed(half))};
}

// A box's corners skinned whole to a bone at `origin`, with its six faces.
void addSkinnedBox(SkeletalPartLayout& part, const SampleBlock& b, int16_t bone, std::array<int, 3> origin) {
    const int base = static_cast<int>(part.skin.size());
    for (int i = 0; i < 8; i++) {
        const std::array<int, 3> c = {i & 1 ? b.x1 : b.x0, i & 2 ? b.y1 : b.y0, i & 4 ? b.z1 : b.z0};
        part.skin.push_back({InfluenceLayout{bone, kFullWeight, static_cast<int16_t>((c[0] - origin[0]) * kSkinPerUnit),
                                             static_cast<int16_t>((c[1] - origin[1]) * kSkinPerUnit),
                                             static_cast<int16_t>((c[2] - origin[2]) * kSkinPerUnit)}});
    }
    // The whole texture across each face.
    static constexpr int16_t kUv[4][2] = {{0, 1023}, {1023, 1023}, {1023, 0}, {0, 0}};
    for (int face = 0; face < kBoxFaceCount; face++) {
        const auto& q = boxFaces()[static_cast<size_t>(face)];
        for (const auto& t : kQuadTriangles) {
            ModelFaceLayout f;
            f.a = static_cast<int16_t>(base + q[static_cast<size_t>(t[0])]);
            f.b = static_cast<int16_t>(base + q[static_cast<size_t>(t[1])]);
            f.c = static_cast<int16_t>(base + q[static_cast<size_t>(t[2])]);
            f.material = static_cast<int16_t>(b.texture);
            for (int k = 0; k < 3; k++) {
                f.uv[static_cast<size_t>(2 * k)] = kUv[t[static_cast<size_t>(k)]][0];
                f.uv[static_cast<size_t>(2 * k + 1)] = kUv[t[static_cast<size_t>(k)]][1];
            }
            part.faces.push_back(f);
        }
    }
}

// A timber box with a stone lid on bone 1, shut in animation 0, opening in
// 1 and open in 2. Its oriented tag 0 is where the hero stands to open it,
// 90 in front of it, its x axis pointing at the chest.
Bytes chestModel() {
    SkeletalModelLayout m;
    m.bones = 2;
    m.boneTable.push_back({0, 0, 0, static_cast<int16_t>(kHingeY * kSkinPerUnit), static_cast<int16_t>(kHingeZ * kSkinPerUnit)});
    SkeletalPartLayout part;
    part.skinned = true;
    addSkinnedBox(part, {-40, -25, 0, 40, 25, kHingeZ, kTimberTexture}, 0, {0, 0, 0});
    addSkinnedBox(part, {-42, -kHingeY, kHingeZ, 42, kHingeY, kHingeZ + 10, kStoneTexture}, 1, {0, kHingeY, kHingeZ});
    SkeletalTagLayout spot;
    spot.bone = 0;
    spot.y = -90;
    spot.rotation = {0, 0, -2896, 2896};  // a quarter turn about z: x toward +y
    part.orientedTags = {spot};
    m.parts.push_back(part);
    auto animation = [&](std::vector<int> keys) {
        SkeletalAnimationLayout a;
        a.end = static_cast<uint32_t>(keys.size() * 1024);
        a.firstKey = static_cast<int16_t>(m.keys.size());
        a.keyCount = static_cast<int16_t>(keys.size());
        for (size_t k = 0; k < keys.size(); k++) {
            if (k > 0) a.masks.push_back(1u << 1);  // the lid stored whole
            a.entries.push_back({lidAt(keys[k])});
            m.keys.push_back(SkeletalKeyLayout{});
        }
        m.animations.push_back(a);
    };
    animation({0});
    std::vector<int> opening;
    for (int k = 0; k < kLidKeys; k++) opening.push_back(k);
    animation(opening);
    animation({kLidKeys - 1});
    return writeSkeletalModel(m);
}

}  // namespace

std::map<uint16_t, Bytes> levelObjectModels() {
    std::map<uint16_t, Bytes> models;
    // The harmless bob, a timber board that faces the camera across its
    // swing, and the lethal one, a steel blade. The board hangs 50 cm below
    // the chain: over the head of a figure standing under it, all the way
    // along its swing, and at the hands he raises in a jump as it reaches
    // him.
    models[51] = sampleBlockModel({{-30, -8, -50, 30, 8, 0, kTimberTexture, 60}});
    models[69] = sampleBlockModel({{-50, -6, -40, 50, 6, 0, kSteelTexture, 100}});
    models[kSampleChestModel] = chestModel();
    // The lift's slab, its top a little over the ground so that it shows at the bottom.
    models[kSampleLiftModel] = sampleBlockModel({{-kLiftHalf, -kLiftHalf, -20, kLiftHalf, kLiftHalf, 3, kTimberTexture, 60}});
    // The marker over a closed chest: a gold gem that bobs.
    models[kSampleChestMarkerModel] = bobbingGemModel(12, 86, 114, kBrassTexture, 6);
    return models;
}

std::vector<ScenePlacement> levelObjectPlacements() { return {{kSampleLiftModel, kSampleLiftX, kSampleLiftY, 0}}; }

void addLevelObjects(LevelDataFile& data, int16_t townPlacements) {
    std::vector<LevelDataFile::Item>& items = data.items;
    items.push_back(itemOf(kRopeItem, kSampleRopeX, kSampleRopeY, kSampleRopeZ, {kRopeSegments}));

    const int16_t lift = static_cast<int16_t>(items.size());
    LevelDataFile::Item bottom = itemOf(kPathItem, kSampleLiftX, kSampleLiftY, 0, {kLiftTag, kLiftWait, kLiftSpeed},
                                        {static_cast<int16_t>(lift + 1)});
    bottom.flags = kPathStart;
    items.push_back(bottom);
    items.push_back(itemOf(kPathItem, kSampleLiftX, kSampleLiftY, kSampleLiftRise, {0, kLiftWait, kLiftSpeed},
                           {static_cast<int16_t>(lift + 2)}));
    items.push_back(itemOf(kPathItem, kSampleLiftX, kSampleLiftY + kSampleLiftSlide, kSampleLiftRise, {0, kLiftWait, kLiftSpeed},
                           {lift}));

    items.push_back(itemOf(kPendulumItem, kSamplePendulumX, kSamplePendulumY, kSamplePendulumZ,
                           {kPendulumLinks, 0, kPendulumGravity, 0, kPendulumDegrees}));

    // As the level starts the lift takes its slab, once.
    addOneShotZone(data, kSquareCentre, kSquareCentre, kSquareRadius, kZoneBand, {{kAttachToPlatform, {kLiftTag, townPlacements}, {}}});
    // Walking into the zone drops a bomb beside the hero, once.
    addOneShotZone(data, kSampleBombZoneX, kSampleBombZoneY, kBombZoneRadius, kZoneBand,
                   {{kDropBomb, {-1, kBombFuse, kBombRadius, kBombDamage}, {}}});

    // The chest, and the spot in front of it the hero walks to first.
    const int16_t chest = static_cast<int16_t>(items.size());
    items.push_back(itemOf(kChestItem, kSampleChestX, kSampleChestY, 0, {}, {static_cast<int16_t>(chest + 1)}));
    items.push_back(itemOf(kWaypointItem, kSampleChestX, kSampleChestY - 150, 0));
}

void addLevelObjectBoxes(CollisionBlock& block, int32_t dx, int32_t dy) {
    CollisionBlock::Box slab;
    slab.minX = toMetres(dx + kSampleLiftX - kLiftHalf);
    slab.maxX = toMetres(dx + kSampleLiftX + kLiftHalf);
    slab.minY = toMetres(dy + kSampleLiftY - kLiftHalf);
    slab.maxY = toMetres(dy + kSampleLiftY + kLiftHalf);
    slab.minZ = toMetres(-20);
    slab.maxZ = 0;
    block.boxes.push_back(slab);
}
