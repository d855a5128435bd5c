// The sample data set's libraries as the game reads them: every model and
// texture loads, the level's marks wear textures of their own and point
// where they aim, and the figures of model 0 stand, walk, hold and play as
// the game expects.
#include "tools/sampledata/SampleFigures.h"
#include "tools/sampledata/SampleIds.h"
#include "tools/sampledata/SampleModels.h"
#include "tools/sampledata/SampleProps.h"

#include "characters/Character.h"
#include "core/Game.h"
#include "core/Memory.h"
#include "graphics/Texture.h"
#include "graphics/meshes/Mesh.h"
#include "graphics/models/AnimationPlayer.h"
#include "graphics/models/KeyframeModel.h"
#include "graphics/models/Model.h"
#include "graphics/models/SkeletalModel.h"
#include "graphics/models/SkeletalPlayer.h"
#include "level/Level.h"
#include "tests/tools/SampleDataTest.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

namespace {

// The sample data fixture under this file's name, which a filter by it finds.
class SampleModelsTest : public SampleDataTest {};

// Model 0 posed by a player of its own: the points of a figure at a time of
// an animation, in model units (an eighth of a centimetre).
class FigurePoser {
public:
    explicit FigurePoser(Model* model) : model_(static_cast<SkeletalModel*>(model)), player_(createAnimationPlayer(model)) {}
    ~FigurePoser() { destroyZeroed(player_); }
    FigurePoser(const FigurePoser&) = delete;
    FigurePoser& operator=(const FigurePoser&) = delete;

    AnimationPlayer& player() { return *player_; }
    struct Box {
        Vec3 min{INT32_MAX, INT32_MAX, INT32_MAX}, max{INT32_MIN, INT32_MIN, INT32_MIN};
        void add(const Vec3& p) {
            min = Vec3{std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
            max = Vec3{std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
        }
    };
    // Part 0's vertices of a material, skinned as the game skins them.
    Box body(int32_t material, int32_t animation, int32_t t) {
        player_->computePoseAt(animation, t);
        const MaterialVertexList& list = model_->materialVertexLists()->lists[material];
        Box box;
        for (int32_t i = 0; i < list.count; i++) {
            int32_t p[3];
            SkeletalPlayer::skinVertex(*model_->part(0), list.vertices[i], p);
            box.add(Vec3{p[0], p[1], p[2]});
        }
        return box;
    }
    // The rigid parts of a look, each placed by its matrix (its vertices in
    // centimetres, shifted up by 3 as a level model's are).
    Box rigid(int32_t first, int32_t count, int32_t animation, int32_t t) {
        player_->computePoseAt(animation, t);
        Box box;
        for (int32_t p = first; p < first + count; p++) {
            const SkeletalPart* part = model_->part(p);
            if (!part) continue;
            BoneMatrix m;
            static_cast<SkeletalPlayer*>(player_)->partMatrix(p, m, 0);
            for (int32_t v = 0; v < part->vertexCount; v++) {
                const int64_t r[3] = {part->rest[3 * v] << 3, part->rest[3 * v + 1] << 3, part->rest[3 * v + 2] << 3};
                int32_t out[3];
                for (int j = 0; j < 3; j++) out[j] = static_cast<int32_t>(((r[0] * m.m[j] + r[1] * m.m[3 + j] + r[2] * m.m[6 + j]) >> 14) + (m.m[9 + j] >> 5));
                box.add(Vec3{out[0], out[1], out[2]});
            }
        }
        return box;
    }
    // Where a tag of part 0 is in a pose, in centimetres.
    Vec3 tag(int32_t tag, int32_t animation, int32_t t) {
        player_->computePoseAt(animation, t);
        BoneMatrix m{};
        player_->tagLocalMatrix(m, 0, tag, 8);
        return Vec3{m.m[9] >> 8, m.m[10] >> 8, m.m[11] >> 8};
    }
    // Plays an animation once to its end: the root's whole move, in
    // sixteenths of a centimetre, with its height at the end.
    Vec3 rootMotion(int32_t animation) {
        player_->setAnimation(animation, kPlayForward, 0);
        Vec3 moved{};
        for (int i = 0; i < 200; i++) {
            const bool ended = player_->advance(1) != 0;
            moved = Vec3{moved.x + player_->rootDelta.x, moved.y + player_->rootDelta.y, 0};
            if (ended) break;
        }
        Vec3 at{};
        player_->rootPosition(at, player_->time, animation);
        return Vec3{moved.x, moved.y, at.z};
    }
    int32_t frames(int32_t animation) const { return model_->frameCount(animation); }

private:
    SkeletalModel* model_;
    AnimationPlayer* player_;
};

TEST_F(SampleModelsTest, LibrariesLoadEveryModelAndTexture) {
    openLevelOne();
    ASSERT_EQ(level().textureLibrary.open(), 0);
    ASSERT_EQ(level().objectLibrary.open(), 0);
    const std::vector<uint16_t> textures = sampleTextureIds();
    // One picture an id: the town's, the figures' and the art's ids apart, or
    // a guard's coat would come out of the library as another's rope.
    for (size_t i = 1; i < textures.size(); i++) EXPECT_NE(textures[i], textures[i - 1]) << "two textures of id " << textures[i];
    for (uint16_t id : textures) level().textureLibrary.mark(id, 1);
    ASSERT_EQ(level().textureLibrary.loadMarked(), 0);
    EXPECT_LE(gGame->texelPoolTop, 600000);
    EXPECT_LE(gGame->palettePoolTop, 20000);
    for (uint16_t id : sampleTextureIds()) {
        Texture** slot = level().textureLibrary.find(id);
        ASSERT_NE(slot, nullptr) << id;
        EXPECT_NE(*slot, level().textureLibrary.placeholderTexture()) << id;
    }
    // Model 0 takes several rows of the directory, one a block.
    EXPECT_GT(level().objectLibrary.entries(), static_cast<int32_t>(sampleModelIds().size()));
    for (uint16_t id : sampleModelIds()) EXPECT_EQ(level().objectLibrary.loadById(id), 0) << id;

    // The hero: skeletal, at least 76 parts, not static, every animation id
    // he plays with at least two frames.
    Model* hero = level().objectLibrary.findModel(kHeroModel);
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->kind(), ModelKind::Skeletal);
    EXPECT_GE(hero->partCount, 76);
    EXPECT_EQ(hero->animationCount, kHeroAnimationCount);
    for (int32_t a = 0; a < kHeroAnimationCount; a++) EXPECT_GE(hero->frameCount(a), 2) << a;
    for (int32_t p = 0; p < hero->partCount; p++) EXPECT_TRUE(hero->hasPart(p)) << p;
    EXPECT_EQ(level().objectLibrary.findMeshes(kHeroModel)[0].flags & 1, 0);

    // What the loading steps, the hero and the spawner make: attachments,
    // shadow, arrow, icons, effects, markers (36 shown at frame 16), bombs,
    // and the props of the spare groups and the pickup pool.
    const uint16_t required[] = {42, 17, 148, 147, 146, 22,  65, 67, 68, 87, 88, 89, 90, 91, 149, 163, 170, 55, 54, 168,
                                 36, 167, 169, 52,  29,  16,  38, 43, 47, 48, 61, 62, 66, 92, 94,  151, 152};
    for (uint16_t id : required) EXPECT_NE(level().objectLibrary.findModel(id), nullptr) << id;
    EXPECT_GE(level().objectLibrary.findModel(36)->frameCount(0), 17);

    // The props the town places: the health pickup's two parts of each
    // size, the snake's six animations with a third frame to bite at, the
    // jar's debris, the stashes and the trap's two animations.
    const struct {
        uint16_t id;
        int32_t parts, animations, frames;
    } props[] = {{94, 10, 1, 2},  {16, 2, 6, 4}, {kSampleJarModel, 4, 1, 2}, {kSampleCrateModel, 2, 1, 1},
                 {72, 1, 1, 1},   {73, 1, 1, 1}, {74, 1, 1, 1},              {75, 1, 1, 1},
                 {76, 1, 1, 1},   {77, 1, 1, 1}, {kSampleTrapBaseModel, 1, 2, 2}, {kSampleTrapMechanismModel, 1, 2, 2},
                 {57, 1, 2, 2},   {kSampleTargetModel, 1, 1, 1}};
    for (const auto& p : props) {
        SCOPED_TRACE(p.id);
        const Model* m = level().objectLibrary.findModel(p.id);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->partCount, p.parts);
        ASSERT_EQ(m->animationCount, p.animations);
        for (int32_t a = 0; a < p.animations; a++) EXPECT_GE(m->frameCount(a), p.frames) << a;
    }

    // The shadow's texture has alpha; the sky is there.
    Texture** shadow = level().textureLibrary.find(kShadowTexture);
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ((*shadow)->format, 6);
    EXPECT_NE(*level().textureLibrary.find(kSkyTexture), level().textureLibrary.placeholderTexture());
}

// What the level's marks are made of, as the game reads them: the texture
// ids each keyframe model's faces wear, and its first frame's vertices.
class SampleModelsMarkTest : public SampleDataTest {
protected:
    void SetUp() override {
        SampleDataTest::SetUp();
        openLevelOne();
        ASSERT_EQ(level().objectLibrary.open(), 0);
    }
    const KeyframeModel* keyframeModel(uint16_t id) {
        if (level().objectLibrary.loadById(id) != 0) return nullptr;
        const Model* m = level().objectLibrary.findModel(id);
        return m && m->kind() == ModelKind::Keyframe ? static_cast<const KeyframeModel*>(m) : nullptr;
    }
    std::set<uint16_t> texturesOf(uint16_t id) {
        std::set<uint16_t> worn;
        if (const KeyframeModel* m = keyframeModel(id))
            for (int32_t p = 0; p < m->partCount; p++)
                for (int32_t f = 0; f < m->parts[p].faceCount; f++) worn.insert(m->parts[p].faces[f].textureId);
        return worn;
    }
    std::vector<Vec3> verticesOf(uint16_t id) {
        std::vector<Vec3> points;
        const KeyframeModel* m = keyframeModel(id);
        for (int32_t p = 0; m && p < m->partCount; p++)
            for (int32_t i = 0; i < m->parts[p].vertexCount; i++) {
                int32_t v[3];
                if (m->restVertex(p, i, v)) points.push_back(Vec3{v[0], v[1], v[2]});
            }
        return points;
    }
};

// No mark the level draws (the goals' mark, the edge arrow, the other
// overhead icons, the checkpoint's pieces, the chest's marker) wears a
// texture a figure wears, so none reads as someone's clothes; the goals'
// mark and the edge arrow each wear one that nothing else wears, the mark
// bright gold and the arrow a strong orange.
TEST_F(SampleModelsMarkTest, TheMarksWearTexturesOfTheirOwn) {
    constexpr uint16_t kMark = 90, kEdgeArrow = 65;
    const std::vector<uint16_t> figures = figureTextureIds();
    const uint16_t marks[] = {kEdgeArrow, 67, 68, 87, 88, 89, kMark, 91, 149, 163, 168, 36, 167, 169, kSampleChestMarkerModel};
    for (uint16_t id : marks) {
        const std::set<uint16_t> worn = texturesOf(id);
        EXPECT_FALSE(worn.empty()) << id;
        for (uint16_t t : worn) EXPECT_FALSE(std::binary_search(figures.begin(), figures.end(), t)) << id << " wears " << t;
    }
    EXPECT_EQ(texturesOf(kMark), std::set<uint16_t>{kMarkTexture});
    EXPECT_EQ(texturesOf(kEdgeArrow), std::set<uint16_t>{kEdgeArrowTexture});
    for (uint16_t id : sampleModelIds()) {
        if (id == kMark || id == kEdgeArrow) continue;
        const std::set<uint16_t> worn = texturesOf(id);
        EXPECT_FALSE(worn.count(kMarkTexture) || worn.count(kEdgeArrowTexture)) << id;
    }

    // The colour a texture shows on the whole, in five-bit channels.
    ASSERT_EQ(level().textureLibrary.open(), 0);
    for (uint16_t id : {kMarkTexture, kEdgeArrowTexture}) level().textureLibrary.mark(id, 1);
    ASSERT_EQ(level().textureLibrary.loadMarked(), 0);
    for (uint16_t id : {kMarkTexture, kEdgeArrowTexture}) {
        Texture** slot = level().textureLibrary.find(id);
        ASSERT_NE(slot, nullptr) << id;
        ASSERT_NE(*slot, level().textureLibrary.placeholderTexture()) << id;
    }
    auto meanColour = [&](uint16_t id) {
        const Texture* t = *level().textureLibrary.find(id);
        const int32_t texels = 1 << (t->log2Width + t->log2Height);
        int64_t sum[3] = {};
        for (int32_t i = 0; i < texels; i++)
            for (int c = 0; c < 3; c++) sum[c] += (t->currentPalette[t->texels[i]] >> (5 * c)) & 31;
        return std::array<int64_t, 3>{sum[0] / texels, sum[1] / texels, sum[2] / texels};
    };
    const auto gold = meanColour(kMarkTexture), orange = meanColour(kEdgeArrowTexture);
    EXPECT_GE(gold[0], 27);
    EXPECT_GT(gold[1], gold[0] * 2 / 3);
    EXPECT_LT(gold[2], gold[1] / 3);
    EXPECT_GE(orange[0], 27);
    EXPECT_LT(orange[1], orange[0] * 2 / 3);
    EXPECT_LT(orange[2], orange[1] / 2);
}

// The arrows narrow to a point at the end the game aims: the edge arrow's
// +z, which the level turns toward the goal, and the mark's -z, down at
// the goal, since the level draws it unturned. The point is where the
// model is placed (the origin), the head's base is the arrow's widest
// part, and the shaft behind it is narrower.
TEST_F(SampleModelsMarkTest, TheArrowsNarrowToAPointWhereTheyAim) {
    const struct {
        uint16_t model;
        int32_t way;  // +1 up the z axis, -1 down it
    } arrows[] = {{65, 1}, {90, -1}};
    for (const auto& a : arrows) {
        SCOPED_TRACE(a.model);
        const std::vector<Vec3> points = verticesOf(a.model);
        ASSERT_FALSE(points.empty());
        int32_t tip = INT32_MIN, tail = INT32_MAX;
        for (const Vec3& p : points) {
            tip = std::max(tip, a.way * p.z);
            tail = std::min(tail, a.way * p.z);
        }
        EXPECT_EQ(tip, 0);
        // Half the width of the arrow at a height along it.
        auto halfWidthAt = [&](int32_t along) {
            int32_t w = 0;
            for (const Vec3& p : points)
                if (a.way * p.z == along) w = std::max({w, std::abs(p.x), std::abs(p.y)});
            return w;
        };
        int32_t widest = 0, widestAt = 0;
        for (const Vec3& p : points)
            if (halfWidthAt(a.way * p.z) > widest) widest = halfWidthAt(a.way * p.z), widestAt = a.way * p.z;
        EXPECT_LE(halfWidthAt(tip) * 5, widest);
        EXPECT_LE(halfWidthAt(tail) * 2, widest);
        EXPECT_GT(widestAt - tail, tip - widestAt);  // the head is shorter than the shaft
    }
}

// The figures as the game reads them: model 0 with the mission's selection,
// posed by the skeletal player.
class SampleModelsFigureTest : public SampleDataTest {
protected:
    void SetUp() override {
        SampleDataTest::SetUp();
        openLevelOne();
        ASSERT_EQ(level().objectLibrary.open(), 0);
        ASSERT_EQ(level().objectLibrary.loadById(kHeroModel), 0);
        model = level().objectLibrary.findModel(kHeroModel);
        ASSERT_NE(model, nullptr);
        ASSERT_NE(model->materialVertexLists(), nullptr);
        poser = std::make_unique<FigurePoser>(model);
    }
    Model* model = nullptr;
    std::unique_ptr<FigurePoser> poser;
};

constexpr int32_t kCm = kModelUnitsPerCm;
constexpr int32_t kStand = 1, kWalk = 3, kRun = 5, kHang = 24;

// Every key and the middle between two, of an animation.
std::vector<int32_t> sampleTimes(int32_t frames) {
    std::vector<int32_t> times;
    for (int32_t t = 0; t < (frames - 1) * 1024; t += 512) times.push_back(t);
    return times;
}

TEST_F(SampleModelsFigureTest, TheHeroStandsOnTheGroundAtHisSize) {
    // 1.8 m tall, half a metre across, a fifth of a metre deep: from the
    // side as well as from behind he is a body.
    const FigurePoser::Box stand = poser->body(kHeroTexture, kStand, 0);
    EXPECT_NEAR(stand.max.z, 180 * kCm, 5 * kCm);
    EXPECT_GE(stand.max.x - stand.min.x, 45 * kCm);
    EXPECT_GE(stand.max.y - stand.min.y, 20 * kCm);
    // No floating, no sinking, whether he stands, walks or runs: on the
    // ground at every key, and within a few centimetres between two (the
    // player blends the run's quick turns of the feet in straight lines).
    for (int32_t animation : {kStand, kWalk, kRun, 105})
        for (int32_t t : sampleTimes(poser->frames(animation)))
            EXPECT_NEAR(poser->body(kHeroTexture, animation, t).min.z, 0, (t % 1024 == 0 ? 1 : 3) * kCm) << animation << " at " << t;
    // The box the game keeps of the stand (all the figures of part 0)
    // starts on the ground too.
    int32_t min[3], max[3];
    poser->player().setAnimation(kStand, kPlayForward | kPlayLoop, 0);
    poser->player().currentBox(0, min, max);
    EXPECT_NEAR(min[2], 0, kCm);
    EXPECT_GE(max[2], 180 * kCm);
    EXPECT_LE(max[2], 195 * kCm);
}

TEST_F(SampleModelsFigureTest, EveryGuardAndCivilianLookIsAFigureOnTheGround) {
    const int32_t guardLooks[] = {1, 2, 15, 16, 17, 30, 29, 31, 33, 34};
    const int32_t civilianLooks[] = {3, 4, 5, 6, 7, 30, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 20,
                                     21, 22, 23, 24, 25, 26, 27, 28, 32, 31, 1, 2, 18, 35, 36, 37};
    std::set<int32_t> looks(std::begin(guardLooks), std::end(guardLooks));
    looks.insert(std::begin(civilianLooks), std::end(civilianLooks));
    const std::vector<uint16_t> textures = sampleTextureIds();
    auto hasTexture = [&](int32_t id) { return std::binary_search(textures.begin(), textures.end(), static_cast<uint16_t>(id)); };
    for (int32_t look : looks) {
        const CharacterVariant* row = characterVariant(look);
        ASSERT_NE(row, nullptr) << look;
        if (row->materialFilter == 10) continue;  // texture 10 is the sword trail's glow, no cloth
        FigurePoser::Box box;
        if (row->firstPart == 0) {
            // A figure of part 0, drawn by its material alone.
            ASSERT_GT(model->materialVertexLists()->lists[row->materialFilter].count, 0) << look;
            box = poser->body(row->materialFilter, kStand, 0);
            EXPECT_TRUE(hasTexture(row->materialFilter)) << look;
        } else {
            for (int32_t p = row->firstPart; p < row->firstPart + row->partCount; p++)
                EXPECT_TRUE(model->hasPart(p) && model->partVertexCount(p) >= 8) << look << " part " << p;
            box = poser->rigid(row->firstPart, row->partCount, kStand, 0);
            const Mesh& head = level().objectLibrary.findMeshes(kHeroModel)[row->firstPart];
            EXPECT_TRUE(hasTexture(head.materialIds[0])) << look;
        }
        if (row->material != row->texture) {
            EXPECT_TRUE(hasTexture(row->texture)) << look;
        }
        EXPECT_NEAR(box.min.z, 0, 2 * kCm) << look;
        EXPECT_GE(box.max.z, 170 * kCm) << look;
        EXPECT_LE(box.max.z, 195 * kCm) << look;
    }
}

TEST_F(SampleModelsFigureTest, TheTagsAreWhereTheGameHangsThings) {
    ASSERT_GE(model->orientedTagCount(0), kFigureTagCount);
    // Standing: the grips at his hands (his right is -x), the soles on the
    // ground, the satchel's place on his back, the dying camera's focus at
    // the pelvis, the blade's tip before the right hand.
    const Vec3 right = poser->tag(kTagRightGrip, kStand, 0), left = poser->tag(kTagLeftGrip, kStand, 0);
    EXPECT_LT(right.x, -15);
    EXPECT_GT(left.x, 15);
    for (const Vec3& grip : {right, left}) {
        EXPECT_GT(grip.z, 70);
        EXPECT_LT(grip.z, 95);
    }
    for (int32_t sole : {kTagLeftSole, kTagRightSole}) EXPECT_NEAR(poser->tag(sole, kStand, 0).z, 0, 2) << sole;
    EXPECT_GT(poser->tag(kTagBack, kStand, 0).y, 8);
    EXPECT_NEAR(poser->tag(kTagPelvis, kStand, 0).z, 96, 3);
    EXPECT_LT(poser->tag(kTagBladeTip, kStand, 0).y, right.y - 70);
    // Hanging, his hands hold the edge 1.89 m above his feet's point.
    for (int32_t grip : {kTagRightGrip, kTagLeftGrip}) EXPECT_NEAR(poser->tag(grip, kHang, 0).z, 189, 5) << grip;
    // Walking, his feet part; in the jump they are tucked under him.
    int32_t widest = 0;
    for (int32_t t : sampleTimes(poser->frames(kWalk)))
        widest = std::max(widest, std::abs(poser->tag(kTagLeftSole, kWalk, t).y - poser->tag(kTagRightSole, kWalk, t).y));
    EXPECT_GE(widest, 40);
    const int32_t tucked = (poser->frames(15) - 2) * 1024;
    for (int32_t sole : {kTagLeftSole, kTagRightSole}) EXPECT_GT(poser->tag(sole, 15, tucked).z, 30) << sole;
    // The swords' blades reach forward from the grip.
    for (uint16_t sword : {17, 148, 147, 146}) {
        ASSERT_EQ(level().objectLibrary.loadById(sword), 0);
        const Mesh& blade = level().objectLibrary.findMeshes(sword)[0];
        EXPECT_LE(blade.minY, -70) << sword;
        EXPECT_LE(blade.maxY, 15) << sword;
    }
}

TEST_F(SampleModelsFigureTest, TheAnimationsLastAndMoveAsTheHerosStatesExpect) {
    auto playTime = [&](int32_t animation) { return (poser->frames(animation) - 2) * 1024; };
    EXPECT_GT(playTime(99), 6400);  // the sword shows at 6400 of the draw
    EXPECT_GT(playTime(100), 9200);  // and goes at 9200 of the sheathe
    // The standing jump stays airborne its seven frames (1706 a frame).
    EXPECT_GE(playTime(21), 7 * 1706);
    // The run's feet land at its frames 3 and 8 of ten.
    EXPECT_EQ(poser->frames(kRun), 11);
    // The kill move's camera takes its six shots.
    int32_t kill = 0;
    for (int32_t animation : {394, 39, 386}) kill += (poser->frames(animation) - 1) * 1024;
    EXPECT_GE(kill, 6 * 1024);
    // Loops meet themselves.
    for (int32_t animation : {kStand, kWalk, kRun, kHang, 105, 88, 237}) {
        const int32_t end = (poser->frames(animation) - 1) * 1024;
        for (int32_t tag : {kTagRightGrip, kTagLeftSole, kTagHeadTop}) {
            const Vec3 a = poser->tag(tag, animation, 0), b = poser->tag(tag, animation, end);
            EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << animation << " tag " << tag;
        }
    }
    // Root motion where the states move the hero by it, or by the distance
    // they add when the animation ends (forward is -y; sixteenths of a cm).
    struct Move {
        int32_t animation, forward, up;  // centimetres
    };
    const Move moves[] = {{25, 52, 189}, {73, 128, 0}, {74, 128, 0}, {75, 64, 64}, {79, 64, 192},
                          {85, 64, 128}, {106, 192, 0}, {110, 82, 0}, {269, 150, 0}};
    for (const Move& m : moves) {
        const Vec3 moved = poser->rootMotion(m.animation);
        EXPECT_NEAR(-moved.y, m.forward * 16, 3 * 16) << m.animation;
        EXPECT_EQ(moved.x, 0) << m.animation;
        EXPECT_NEAR(moved.z, m.up * 16, 3 * 16) << m.animation;
    }
}

}  // namespace
