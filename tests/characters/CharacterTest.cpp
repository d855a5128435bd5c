// The character base: birth values, the body by its look, health, animation
// sequences, the saved record, attachments and weapon, the drawing with its
// shadow, fade and icon, the on-screen, range and sight tests, hit effects
// and projectiles.
#include "core/SharedRuntime.h"
#include "core/files/MemoryStream.h"
#include "graphics/Camera.h"
#include "graphics/meshes/MeshInstance.h"
#include "graphics/models/AnimationPlayer.h"
#include "graphics/scene/ModelObject.h"
#include "tests/characters/CharacterFixture.h"
#include "tests/level/CollisionFixture.h"
#include "tools/formats/CharacterRecordWriter.h"

#include <algorithm>
#include <climits>

namespace {

// Ids under which SetUp writes the models into the object library. The tests use ids outside this
// set, such as 999 and 1000, to make a load fail.
constexpr int32_t kBody = 20;       // skeletal, seven oriented tags on part 0
constexpr int32_t kParts = 21;      // keyframe: three parts, five animations
constexpr int32_t kShadow = 22;     // the level's shadow model
constexpr int32_t kStillBody = 23;  // keyframe, still
constexpr int32_t kIcon = 24;       // keyframe, one animation of five frames

// Tag t of part 0 stands at (10 t, 20 t, 30 t) in model units.
SkeletalModelLayout taggedBody() {
    SkeletalModelLayout layout = chainModel(2, 2);
    // Tags 0 to 6 exist, so 6 is the highest bone a character with this body accepts and 7 the
    // first it lacks. Coordinates that grow with the tag number let a test tell from a position
    // which tag was used.
    for (int16_t t = 0; t < 7; t++)
        layout.parts[0].orientedTags.push_back(
            SkeletalTagLayout{-1, static_cast<int16_t>(10 * t), static_cast<int16_t>(20 * t), static_cast<int16_t>(30 * t), {0, 0, 0, 4096}, 0});
    return layout;
}

// Part 0 has the materials 1 and 103.
KeyframeModelLayout threeParts() {
    KeyframeModelLayout layout = linearRootModel(5, 2);
    KeyframeFaceLayout second;
    second.texture = 103;
    layout.parts[0].faces[0].texture = 1;
    layout.parts[0].faces.push_back(second);
    layout.parts.push_back(trianglePart(5));
    layout.parts.push_back(trianglePart(6));
    // Every frame of every animation has to carry data for each part, so the two added parts get
    // nine values apiece appended: the points (0, 0, 0), (40, 0, 0) and (0, 40, 0).
    for (auto& anim : layout.animations)
        for (auto& frame : anim.frames)
            for (int p = 0; p < 2; p++) frame.insert(frame.end(), {0, 0, 0, 40, 0, 0, 0, 40, 0});
    return layout;
}

// Supplies the tests with one character that has no body yet. A test calls body() for a mesh and
// an animation player, or leaves it out to see how the methods behave without them.
class CharacterBaseTest : public CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        // The library has to be written before any loadModel, createShadowModel or setModel call,
        // since those look their models up by these ids.
        writeLibrary({{kBody, writeSkeletalModel(taggedBody())},
                      {kParts, writeKeyframeModel(threeParts())},
                      {kShadow, stillModel()},
                      {kStillBody, stillModel()},
                      {kIcon, animatedModel(5)}});
        // Unrotated, with 4096 standing for one, and moved only along z, so expected positions and
        // on-screen answers can be worked out by hand.
        renderer->currentMatrix() = Matrix{{4096, 0, 0, 0, 4096, 0, 0, 0, 4096, 0, 0, -3200}};
        person = place<Character>(kListNpcs, 0, 0);
    }
    // A body of the look; 0 or the load's result.
    int32_t body(int32_t variant, int32_t model = kBody) {
        // The variant must be in place before the load, because loadModel picks the parts, and
        // refuses a bad look, by the variant it finds.
        person->variant = variant;
        return person->loadModel(model);
    }
    Character* person = nullptr;
};

// The character comes from zeroed memory, so each value here other than 0 or null is set at birth.
// 255 in secondBone means that no bone is asked for, 7936 is 31 << 8, the opaque end of the fade,
// and -1 is the animation id without a player.
TEST_F(CharacterBaseTest, BirthValues) {
    EXPECT_EQ(person->variant, 3);
    EXPECT_EQ(person->weapon, 5);
    EXPECT_EQ(person->secondBone, 255);
    EXPECT_EQ(person->sizeFactor, 32);
    EXPECT_EQ(person->fadeStep, 0);
    EXPECT_EQ(person->fadeLevel, 7936);
    EXPECT_EQ(person->health, 0);
    EXPECT_EQ(person->attachments, nullptr);
    EXPECT_EQ(person->currentAnimationId(), -1);
}

TEST_F(CharacterBaseTest, HealthStaysWithinTheMaximum) {
    person->setMaxHealth(100);
    const struct {
        const char* what;
        int32_t value;
        bool add;
        int32_t health;
    } cases[] = {{"below 0", -5, false, 0},   {"above", 101, false, 100}, {"within", 50, false, 50},
                 {"down", -60, true, 0},      {"up", 30, true, 30},       {"far up", INT_MAX, true, 100}};
    // The cases share one character and build on each other: 50, then -60 stops at 0, then +30
    // gives 30, then INT_MAX is added to 30, a sum that does not fit 32 bits and still has to end
    // at 100. Both calls return the maximum, not the new health.
    for (const auto& c : cases) {
        EXPECT_EQ(c.add ? person->addHealth(c.value) : person->setHealth(c.value), 100) << c.what;
        EXPECT_EQ(person->health, c.health) << c.what;
    }
    // The maximum pulls the health down with it but never gives it back: 100 falls to 30 here and
    // stays 30 when the maximum rises to 80.
    person->setMaxHealth(30);
    EXPECT_EQ(person->health, 30) << "a lower maximum lowers the health";
    person->setMaxHealth(80);
    EXPECT_EQ(person->health, 30);
    EXPECT_EQ(person->maxHealth(), 80);
}

TEST_F(CharacterBaseTest, LooksTakeTheirRowsParts) {
    // meshCount is the length of the look's row, not the number of instances made. Entries whose
    // part the model lacks stay null, so code that walks meshes up to meshCount must test each
    // pointer: variant 0 has 76 entries and three instances.
    const struct {
        int32_t variant, model, result, meshCount;
        std::vector<int32_t> made;  // part numbers of the instances made
    } cases[] = {
        {5, kParts, 0, 1, {0}},
        {0, kParts, 0, 76, {0, 1, 2}},    // the rest of the row lies past the model
        {16, kParts, 0, 15, {}},
        {38, kParts, kLoadBadVariant, 0, {}},
        {-1, kParts, kLoadBadVariant, 0, {}},
        {5, 1000, kLoadBadModelId, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variant);
        // All cases load into the same character. Variant 38 follows one that left meshCount at 15
        // and expects 0, so a refused load also drops the body that was there before.
        EXPECT_EQ(body(c.variant, c.model), c.result);
        EXPECT_EQ(person->meshCount, c.meshCount);
        std::vector<int32_t> made;
        for (int32_t i = 0; i < person->meshCount; i++)
            if (person->meshes[i]) made.push_back(person->meshes[i]->partIndex);
        EXPECT_EQ(made, c.made);
        // The previous case left endDrawnPart at 200, so these checks show that a successful load
        // resets the drawn range to the whole row.
        if (c.result == 0) {
            EXPECT_EQ(person->firstDrawnPart, 0);
            EXPECT_EQ(person->endDrawnPart, c.meshCount);
        }
        // Drawing any of them stays inside the parts made.
        person->endDrawnPart = 200;
        person->render(*renderer);
    }
}

TEST_F(CharacterBaseTest, DrawnRangePicksTheBodyParts) {
    ASSERT_EQ(body(0, kParts), 0);
    // Translucent, each drawn part lands in the level's queue.
    person->fadeLevel = 20 << 8;
    const struct {
        uint8_t first, end;
        std::vector<int32_t> drawn;
    } cases[] = {{0, 76, {0, 1, 2}}, {1, 3, {1, 2}}, {2, 200, {2}}, {5, 200, {}}, {2, 1, {}}};
    // The range is half open: {1, 3} draws parts 1 and 2. An end past the row or the model is cut
    // off, and a range that starts past the parts or ends before it starts draws nothing.
    for (const auto& c : cases) {
        person->firstDrawnPart = c.first;
        person->endDrawnPart = c.end;
        // Rendering only adds to the queue, so it is emptied before each case. Otherwise parts of
        // earlier cases would be counted again.
        level().transparentQueue.count = 0;
        person->render(*renderer);
        std::vector<int32_t> drawn;
        for (int32_t i = 0; i < level().transparentQueue.count; i++) drawn.push_back(level().transparentQueue.objects[i]->partIndex);
        // The order in the queue is not part of what is checked, only which parts got there.
        std::sort(drawn.begin(), drawn.end());
        EXPECT_EQ(drawn, c.drawn) << int(c.first) << " " << int(c.end);
        if (!drawn.empty()) {
            // The shift binds before the mask, so this reads the five bits from bit 12 up. They
            // hold the inverse of the fade: step 20 gives 31 - 20 = 11.
            EXPECT_EQ(level().transparentQueue.objects[0]->lastQueuedWord >> 12 & 31, 31u - 20) << "the fade's translucency";
        }
    }
}

TEST_F(CharacterBaseTest, VariantTexturesOnlyWhereTheColumnsDiffer) {
    // The address of this local is a mark that no loaded texture can share, so a slot that still
    // holds it was not written by applyVariantTexture.
    Texture* sentinel = nullptr;
    for (int32_t variant : {19, 29, 5}) {
        SCOPED_TRACE(variant);
        ASSERT_EQ(body(variant, kParts), 0);
        MeshInstance* part = person->meshes[0];
        ASSERT_NE(part, nullptr);
        ASSERT_EQ(part->materialCount, 2);
        for (int m = 0; m < 2; m++) part->textureSlots[m] = &sentinel;
        person->applyVariantTexture();
        const bool firstChanged = part->textureSlots[0] != &sentinel;
        EXPECT_EQ(firstChanged, variant == 29) << "material 1 takes texture 95";
        EXPECT_EQ(part->textureSlots[1], &sentinel) << "material 103";
    }
    // A variant past the table has no row to read. Nothing is expected of the call except that it
    // returns.
    person->variant = 40;
    person->applyVariantTexture();
}

TEST_F(CharacterBaseTest, SequencesRunUpToFourAnimations) {
    ASSERT_EQ(body(5, kParts), 0);
    // A negative first id refuses the whole sequence and leaves the animation that the load
    // started, number 0, in place.
    EXPECT_FALSE(person->startSequence(-1, 1, 2, 3));
    EXPECT_EQ(person->currentAnimationId(), 0) << "nothing started";
    ASSERT_TRUE(person->startSequence(1, 2, 3, 4));
    EXPECT_EQ(person->currentAnimationId(), 1);
    EXPECT_EQ(person->animation->flags, 17);
    // The argument says whether to move on: false keeps both the position and the animation. The
    // result is true once no further animation is left, and asking again after that keeps
    // answering true without moving sequencePos past 3.
    EXPECT_FALSE(person->stepSequence(false));
    EXPECT_EQ(person->sequencePos, 0);
    for (int32_t id : {2, 3, 4}) {
        EXPECT_FALSE(person->stepSequence(true));
        EXPECT_EQ(person->currentAnimationId(), id);
    }
    EXPECT_TRUE(person->stepSequence(true)) << "past the fourth";
    EXPECT_EQ(person->sequencePos, 3);
    EXPECT_TRUE(person->stepSequence(true));
    EXPECT_EQ(person->sequencePos, 3);

    // The sequence ends at the first negative id, so the two 4s behind it are never reached and
    // animation 2 stays current.
    const int32_t row[4] = {2, -1, 4, 4};
    ASSERT_TRUE(person->startSequenceFrom(row));
    EXPECT_TRUE(person->stepSequence(true)) << "a negative id ends it";
    EXPECT_EQ(person->currentAnimationId(), 2);
}

TEST_F(CharacterBaseTest, AtAnimationFrameWithinOneFrameEitherSide) {
    EXPECT_FALSE(person->isAtAnimationFrame(0)) << "no player";
    ASSERT_EQ(body(5, kParts), 0);
    // A frame lasts 1024 time units, so frame 5 stands at 5120. The window is open at both ends:
    // 4096 and 6144, exactly frames 4 and 6, no longer count.
    const struct {
        int32_t time;
        bool at;
    } cases[] = {{4096, false}, {4097, true}, {5120, true}, {6143, true}, {6144, false}};
    for (const auto& c : cases) {
        person->animation->time = c.time;
        EXPECT_EQ(person->isAtAnimationFrame(5), c.at) << c.time;
    }
}

TEST_F(CharacterBaseTest, SavedRecordByteForByte) {
    ASSERT_EQ(body(5), 0);
    ASSERT_EQ(person->createAttachmentSlots(3), 0);
    // Slot 1 is left as createAttachmentSlots made it and is expected in the record as -1, the
    // value of a slot without a bone.
    person->attachmentBones[0] = 1;
    person->attachmentBones[2] = 6;
    person->weapon = 2;
    person->setMaxHealth(300);
    person->setHealth(120);
    // Four different bytes, so a wrong byte order in the timer would show.
    person->stateTimer = 0x12345678;
    uint8_t buffer[64] = {};
    MemoryStream out(buffer, sizeof buffer);
    person->saveState(out);
    // The expected bytes come from the format writer rather than from a load of the saved data, so
    // a mistake made alike in saving and loading cannot hide.
    const Bytes expected = characterSaveRecord({2, {1, -1, 6}, {}, 300, 120, 0x12345678});
    ASSERT_EQ(out.tell(), static_cast<int32_t>(expected.size()));
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer));
    EXPECT_EQ(CharacterSaveRecord::size(3), out.tell());
}

// Each slot array keeps the size it was made with, whatever the record says. A record may lower
// attachmentCount but not raise it past the slots, and its bones are checked against the seven
// tags of the loaded body.
TEST_F(CharacterBaseTest, LoadingKeepsTheSlotsAndTheModelsBones) {
    ASSERT_EQ(body(5), 0);
    ASSERT_EQ(person->createAttachmentSlots(3), 0);
    // Records of weapon, bones and health, each with the timer -7.
    auto record = [](uint8_t weapon, std::vector<int32_t> bones, uint16_t health) {
        CharacterRecord r;
        r.weapon = weapon;
        r.bones = std::move(bones);
        r.maxHealth = 250;
        r.health = health;
        r.stateTimer = -7;
        return r;
    };
    // The order of the cases matters. "fewer" writes only slot 0 and expects -1 and 6 in the
    // others, which "as many" left there. In the last case 7 and -2 name no tag and become -1, and
    // the health of 300 is cut to the maximum of 250.
    const struct {
        const char* what;
        CharacterRecord record;
        uint8_t count;
        std::vector<int32_t> bones;
    } cases[] = {
        {"as many", record(4, {0, -1, 6}, 90), 3, {0, -1, 6}},
        {"fewer", record(1, {2}, 90), 1, {2, -1, 6}},
        {"more words than slots", record(3, {1, 2, 3, 4, 5}, 90), 3, {1, 2, 3}},
        {"bones the model lacks", record(3, {7, -2, 5}, 300), 3, {-1, -1, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = characterSaveRecord(c.record);
        // One byte that does not belong to the record. The reader must stop right before it, even
        // when the record holds five bones for three slots, or whatever is saved next would be
        // read from the wrong place.
        bytes.push_back(0xAB);
        MemoryStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
        person->loadState(in);
        EXPECT_EQ(in.tell(), static_cast<int32_t>(bytes.size()) - 1) << "the whole record is read";
        EXPECT_EQ(person->attachmentCount, c.count);
        for (size_t i = 0; i < c.bones.size(); i++) EXPECT_EQ(person->attachmentBones[i], c.bones[i]) << i;
        EXPECT_EQ(person->weapon, c.record.weapon);
        EXPECT_EQ(person->maxHealth(), 250);
        EXPECT_EQ(person->health, std::min<int32_t>(c.record.health, 250));
        EXPECT_EQ(person->stateTimer, -7);
        // "fewer" leaves the count at 1. Without this, the next case would find room for one bone
        // only.
        person->attachmentCount = 3;
    }
    // A short record changes nothing.
    Bytes cut = characterSaveRecord({0, {1, 1}, {}, 10, 10, 0});
    cut.pop_back();
    MemoryStream in(cut.data(), static_cast<int32_t>(cut.size()));
    person->loadState(in);
    EXPECT_TRUE(in.failed());
    EXPECT_EQ(person->maxHealth(), 250);
    EXPECT_EQ(person->weapon, 3);
}

// The weapon uses slot index 3, so a character needs at least four slots. With none or three,
// drawWeapon does nothing instead of writing past the array.
TEST_F(CharacterBaseTest, WeaponHangsInAttachmentThree) {
    person->drawWeapon();
    EXPECT_FALSE(person->isWeaponDrawn()) << "no slots";
    ASSERT_EQ(person->createAttachmentSlots(3), 0);
    person->drawWeapon();
    EXPECT_FALSE(person->isWeaponDrawn()) << "no fourth slot";
    ASSERT_EQ(person->createAttachmentSlots(7), 0);
    person->drawWeapon();
    EXPECT_TRUE(person->isWeaponDrawn());
    // Drawing from the sheathed state puts the weapon at bone 1, and sheathing writes -1. A weapon
    // already at another bone, such as 4, is not moved back to 1.
    EXPECT_EQ(person->attachmentBones[3], 1);
    person->attachmentBones[3] = 4;
    person->drawWeapon();
    EXPECT_EQ(person->attachmentBones[3], 4) << "a shown sword stays at its bone";
    person->sheatheWeapon();
    EXPECT_EQ(person->attachmentBones[3], -1);
}

// attachEntity takes the model, the slot and the bone. It returns -1 when the slot does not exist,
// as with index 2 of two slots, or when memory runs out, and passes on the load's own error when
// the model cannot be loaded.
TEST_F(CharacterBaseTest, AttachmentsAreMadeIntoTheirSlots) {
    EXPECT_EQ(person->attachEntity(kStillBody, 0, 2), -1) << "no slots yet";
    ASSERT_EQ(person->createAttachmentSlots(2), 0);
    EXPECT_EQ(person->attachEntity(kStillBody, 2, 2), -1);
    EXPECT_EQ(person->attachEntity(kStillBody, 1, 4), 0);
    ASSERT_NE(person->attachments[1], nullptr);
    EXPECT_EQ(person->attachmentBones[1], 4);
    EXPECT_EQ(person->attachments[1]->meshCount, 1);
    EXPECT_EQ(person->attachEntity(999, 1, 4), kLoadLibraryFailed);
    EXPECT_NE(person->attachments[1], nullptr) << "the entity stays for the teardown";
    // Makes the very next allocation fail. The setting is put back right after the call, since
    // later allocations would otherwise be affected as well.
    setAllocationFailureAfter(0);
    EXPECT_EQ(person->attachEntity(kStillBody, 0, 1), -1);
    setAllocationFailureAfter(-1);
}

TEST_F(CharacterBaseTest, RangeWidensByFortyAndReachesAboveTheHead) {
    person->z = 100;
    // The distance on the ground is round: with range 100 the limit is 140, so (98, 98), about
    // 138.6 away, is near and (100, 100), about 141.4 away, is not. Height is checked on its own
    // and is lopsided: from z 100 it reaches down 100 to 0 and up 260 to 360.
    const struct {
        Vec3 point;
        bool near;
    } cases[] = {{{140, 0, 100}, true},  {{141, 0, 100}, false}, {{98, 98, 100}, true},  {{100, 100, 100}, false},
                 {{0, 0, 0}, true},      {{0, 0, -1}, false},    {{0, 0, 360}, true},    {{0, 0, 361}, false}};
    for (const auto& c : cases) EXPECT_EQ(person->isNear(c.point, 100), c.near) << c.point.x << " " << c.point.z;
}

// Adds what a full render needs: the level's shadow model, a loaded body of variant 5 and a
// character on the ground, so that its shadow follows it.
class CharacterDrawTest : public CharacterBaseTest {
protected:
    void SetUp() override {
        // The base set-up must come first, because it writes the library from which the shadow and
        // the body are loaded.
        CharacterBaseTest::SetUp();
        ASSERT_EQ(level().createShadowModel(), 0);
        ASSERT_EQ(body(5), 0);
        person->onGround = 1;
    }
    ModelObject& shadow() { return *level().shadowModel; }
    int32_t drawnPixels() {
        int32_t n = 0;
        for (uint16_t p : frame) n += p != 0;
        return n;
    }
};

TEST_F(CharacterDrawTest, ShadowLeansAwayFromACameraMoreThanFifteenAbove) {
    person->x = 100;
    person->y = 200;
    // The shadow lies 15 above the feet and is moved along the line from the feet to the camera,
    // so it covers the same spot as seen from there. A camera 16 up and (160, 320) away moves it
    // by 15/16 of that, (150, 300), to (250, 500). At 15 or lower it is not moved.
    const struct {
        int32_t cx, cy, cz;
        int32_t x, y;
    } cases[] = {{260, 520, 15, 100, 200}, {260, 520, 16, 250, 500}, {-60, 200, 16, -50, 200}, {260, 520, -400, 100, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cz);
        renderer->camera->setPosition(c.cx, c.cy, c.cz);
        person->render(*renderer);
        // Transforms hold positions in sixteenths of a unit, so x = 250 is stored as 4000.
        EXPECT_EQ(shadow().transform.m[9], c.x * 16);
        EXPECT_EQ(shadow().transform.m[10], c.y * 16);
        EXPECT_EQ(shadow().transform.m[11], 15 * 16);
        EXPECT_EQ(shadow().scale, 256);
        EXPECT_EQ(shadow().flags & kSceneDirty, 0u) << "drawn and reset";
    }
}

TEST_F(CharacterDrawTest, ShadowStaysWhereTheCharacterLastStood) {
    person->render(*renderer);
    // Off the ground, render no longer moves shadowAnchor, so the shadow stays at x = 0 while the
    // character is at 70.
    person->onGround = 0;
    person->x = 70;
    person->z = 40;
    person->render(*renderer);
    EXPECT_EQ(person->shadowAnchor.x, 0);
    EXPECT_EQ(shadow().transform.m[9], 0);
    person->z = -40;
    person->render(*renderer);
    EXPECT_NE(shadow().flags & kSceneDirty, 0u) << "not drawn above a character below its anchor";
}

TEST_F(CharacterDrawTest, AnInvisibleCharacterDrawsNothing) {
    ModelObject* icon = createZeroed<ModelObject>(kIcon, 0);
    ASSERT_EQ(icon->setModel(kIcon), 0);
    level().overheadIcons[1] = icon;
    person->overheadIcon = 1;
    person->flags &= ~kEntityVisible;
    // Marks that any placing would overwrite. They show that an invisible character's shadow and
    // icon are not even positioned, which counting pixels alone could not tell. The second render,
    // with the flag set again, shows that they would have been.
    shadow().transform.m[9] = 12345;
    icon->transform.m[9] = 12345;
    person->render(*renderer);
    EXPECT_EQ(shadow().transform.m[9], 12345);
    EXPECT_EQ(icon->transform.m[9], 12345);
    EXPECT_EQ(drawnPixels(), 0);
    person->flags |= kEntityVisible;
    person->render(*renderer);
    EXPECT_EQ(shadow().transform.m[9], 0);
    EXPECT_EQ(icon->transform.m[9], 0);
}

TEST_F(CharacterDrawTest, FadeRisesByItsStepToOpaque) {
    person->fadeLevel = 7000;
    person->fadeStep = 500;
    person->render(*renderer);
    EXPECT_EQ(person->fadeLevel, 7500);
    EXPECT_EQ(person->fadeStep, 500);
    // 7500 + 500 would be 8000, past the opaque 7936. The level is cut to 7936 and the step
    // cleared, so the fade ends by itself.
    person->render(*renderer);
    EXPECT_EQ(person->fadeLevel, 7936);
    EXPECT_EQ(person->fadeStep, 0);
}

TEST_F(CharacterDrawTest, BodyDrawsWithTheLevelsTintAndTheRowsFilter) {
    level().lightColour[0] = 10;
    level().lightColour[1] = 20;
    level().lightColour[2] = 30;
    person->sizeFactor = 40;
    // Each matrix pushed while drawing has to be popped again, or whatever is drawn next would
    // inherit this character's position.
    const int32_t depth = renderer->matrixStack.current;
    person->render(*renderer);
    EXPECT_EQ(renderer->matrixStack.current, depth);
    const MeshInstance& part = *person->meshes[0];
    EXPECT_EQ(part.tintRed, 10);
    EXPECT_EQ(part.tintBlue, 30);
    EXPECT_EQ(part.sphereScale, 40);
    EXPECT_EQ(part.materialFilter, 9) << "variant 5's filter";
}

TEST_F(CharacterDrawTest, AttachmentsAndHeldObjectsHangAtTheirBones) {
    ASSERT_EQ(person->createAttachmentSlots(2), 0);
    ASSERT_EQ(person->attachEntity(kStillBody, 0, 2), 0);
    // A slot may hold an entity while its bone is -1. Rendering has to cope with that and still
    // leave the matrix stack balanced.
    ASSERT_EQ(person->attachEntity(kStillBody, 1, -1), 0);
    Entity* held = createZeroed<Entity>();
    ASSERT_EQ(held->loadModel(kStillBody), 0);
    person->heldObject = held;
    person->heldBone = 3;
    rt().recordHandMatrix = 1;
    const struct {
        int32_t kind;
        bool hand;
    } cases[] = {{0x10, true}, {0x2000, true}, {0x4000, true}, {0x80, true}, {0x100, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        held->classMask = c.kind;
        // Set to a mark before each render, so that an untouched handPosition can be told from one
        // that was measured. The held object's classMask decides: 0x100 leaves the mark, the other
        // four take the place of heldBone.
        person->handPosition = Vec3{-1, -1, -1};
        const int32_t depth = renderer->matrixStack.current;
        person->render(*renderer);
        EXPECT_EQ(renderer->matrixStack.current, depth);
        // Tag 3 stands at (30, 60, 90).
        EXPECT_EQ(person->handPosition.x, c.hand ? 30 : -1);
        EXPECT_EQ(person->handPosition.z, c.hand ? 90 : -1);
    }
    EXPECT_NE(rt().handMatrix.m[0], 0) << "the hand's world matrix is kept";
    // The test made the held object itself, so it detaches it before destroying it. Otherwise the
    // character would keep a pointer to freed memory.
    person->heldObject = nullptr;
    destroyZeroed(held);
}

TEST_F(CharacterDrawTest, BoneVectorIsMeasuredOnceAtTheNextDrawing) {
    // The vector runs from heldBone to secondBone: tag 4 at (40, 80, 120) less tag 1 at (10, 20,
    // 30) gives (30, 60, 90). Going back to 255 marks the request as served, so later renders do
    // not measure again.
    person->heldBone = 1;
    person->secondBone = 4;
    person->render(*renderer);
    EXPECT_EQ(person->secondBone, 255);
    EXPECT_EQ(person->boneVector.x, 30);
    EXPECT_EQ(person->boneVector.y, 60);
    EXPECT_EQ(person->boneVector.z, 90);
}

TEST_F(CharacterDrawTest, OnScreenWhileACornerOfItsBoxIsInView) {
    EXPECT_TRUE(person->isOnScreen(*renderer));
    person->x = 5000;
    EXPECT_FALSE(person->isOnScreen(*renderer));
    // The still body has no animation player, and isOnScreen then answers true although the
    // character stands at x = 5000, where it was just off screen with a player.
    ASSERT_EQ(body(5, kStillBody), 0);
    EXPECT_TRUE(person->isOnScreen(*renderer)) << "without a player";
    const int32_t inside[3] = {0, 0, 0}, outside[3] = {5000, 0, 0};
    person->x = 0;
    // One visible corner is enough, and the two corners may come in either order.
    EXPECT_TRUE(person->isBoxOnScreen(*renderer, outside, inside));
    EXPECT_FALSE(person->isBoxOnScreen(*renderer, outside, outside));
}

TEST_F(CharacterDrawTest, OverheadIconClimbsToItsLastFrameThenFalls) {
    ModelObject* icon = createZeroed<ModelObject>(kIcon, 0);
    ASSERT_EQ(icon->setModel(kIcon), 0);
    level().overheadIcons[2] = icon;
    person->overheadIcon = 2;
    person->iconCountdown = 8;
    std::vector<int16_t> frames;
    // The countdown drops before the frame is chosen. It runs 7, 6, 5 while the frame climbs to 3,
    // then 4, 3, 2 while it falls to 0, where it stays until the countdown reaches 0 and the icon
    // is removed.
    for (int i = 0; i < 8; i++) {
        person->tickOverheadIcon();
        frames.push_back(person->iconFrame);
    }
    // Five frames: L = 4; the frame climbs to 3 while the countdown is above 4.
    EXPECT_EQ(frames, (std::vector<int16_t>{1, 2, 3, 2, 1, 0, 0, 0}));
    EXPECT_EQ(person->overheadIcon, 0) << "removed at 0";
    person->overheadIcon = 8;
    person->iconCountdown = 3;
    person->tickOverheadIcon();
    EXPECT_EQ(person->iconCountdown, 3) << "the fixed marker stays";
    // Without the level's icon object only the countdown runs.
    person->overheadIcon = 5;
    person->iconFrame = 2;
    person->tickOverheadIcon();
    EXPECT_EQ(person->iconCountdown, 2);
    EXPECT_EQ(person->iconFrame, 2);
}

TEST_F(CharacterDrawTest, OverheadIconStandsAboveTheHead) {
    ModelObject* icon = createZeroed<ModelObject>(kIcon, 0);
    ASSERT_EQ(icon->setModel(kIcon), 0);
    level().overheadIcons[8] = icon;
    level().overheadIcons[1] = createZeroed<ModelObject>(kIcon, 0);
    ASSERT_EQ(level().overheadIcons[1]->setModel(kIcon), 0);
    // The heights fit size * 180 / 32 + 10, rounded down: 32 gives 190, 40 gives 235, and 33 gives
    // 185 + 10 = 195. Icon 8 keeps the scale it has, here the mark 77, while icon 1 is set back to
    // 256.
    const struct {
        int16_t icon;
        int32_t size, z;
        int16_t scale;
    } cases[] = {{1, 32, 100 + 190, 256}, {1, 40, 100 + 235, 256}, {8, 33, 100 + 195, 77}};
    person->z = 100;
    person->iconFrame = 3;
    for (const auto& c : cases) {
        ModelObject* shown = level().overheadIcons[c.icon];
        shown->scale = 77;
        person->overheadIcon = c.icon;
        person->sizeFactor = c.size;
        person->placeOverheadIcon(*renderer);
        EXPECT_EQ(shown->transform.m[11], c.z * 16) << c.size;
        EXPECT_EQ(shown->scale, c.scale);
        if (c.icon != 8) {
            EXPECT_EQ(shown->animationPlayer()->time, 3 * 1024);
        }
    }
    // No icon object was made for number 10. The call only has to return.
    person->overheadIcon = 10;
    person->placeOverheadIcon(*renderer);
}

TEST_F(CharacterDrawTest, HitEffectMarksTheMidpointOfTwoBones) {
    person->x = 1000;
    person->y = 2000;
    person->z = 300;
    person->heading = 1024;  // turns (x, y) into (-y, x)
    // A slot with a nonzero frame is in use, so the effect must go to slot 1. List B is separate
    // and still takes its slot 0.
    level().hitEffectFramesA[0] = 3;
    person->spawnHitEffectA();
    // Tags 1 and 6: (10, 20, 30) and (60, 120, 180), turned: (-20, 10) and (-120, 60).
    EXPECT_EQ(level().hitEffectFramesA[1], 1);
    // Adding both turned tags and twice the character's position before halving gives the midpoint
    // in one step: x = 930, y = 2035, z = 405.
    EXPECT_EQ(level().hitEffectPointsA[1].x, (-20 - 120 + 2000) >> 1);
    EXPECT_EQ(level().hitEffectPointsA[1].y, (10 + 60 + 4000) >> 1);
    EXPECT_EQ(level().hitEffectPointsA[1].z, (30 + 180 + 600) >> 1);
    person->spawnHitEffectB();
    EXPECT_EQ(level().hitEffectFramesB[0], 1);
    for (uint8_t& f : level().hitEffectFramesA) f = 2;
    person->spawnHitEffectA();
    for (uint8_t f : level().hitEffectFramesA) EXPECT_EQ(f, 2) << "no free slot";
}

TEST_F(CharacterBaseTest, SightIsBlockedByGeometryAndCharacters) {
    CollisionBlock block;
    block.boxes.push_back(boxOf(metres(4), metres(5), metres(-1), metres(1), 0, metres(3)));
    level().collision = createZeroed<CollisionWorld>();
    ASSERT_EQ(loadWorld(*level().collision, collisionBlockBytes(block)), 0);
    Character* across = place<Character>(kListNpcs, 1000, 0);
    Character* beside = place<Character>(kListNpcs, 200, 300);
    // canSee returns 1 for a blocked line and 0 for a clear one. A metre is 100 units, so the box
    // covers x from 400 to 500: the line to (1000, 0) crosses it, the one to (200, 300) does not.
    EXPECT_EQ(person->canSee(*across, 150), 1) << "the box stands between";
    EXPECT_EQ(person->canSee(*beside, 150), 0);
    // The asker stands away from the line it asks about.
    person->y = -3000;
    Character* in = nullptr;
    EXPECT_TRUE(person->segmentBlocked(Vec3{0, 0, 100}, Vec3{0, 600, 100}, &in, false) == false);
    Character* blocker = place<Character>(kListNpcs, 0, 300);
    EXPECT_TRUE(person->segmentBlocked(Vec3{0, 0, 100}, Vec3{0, 600, 100}, &in, false));
    EXPECT_EQ(in, blocker);
    in = person;
    // The last argument skips characters, and the pointer is then not written, so it still holds
    // the person put there. The search at the end does look at characters, finds no live one on
    // the line and sets the pointer to null.
    EXPECT_FALSE(person->segmentBlocked(Vec3{0, 0, 100}, Vec3{0, 600, 100}, &in, true));
    EXPECT_EQ(in, person) << "skipped characters leave the answer alone";
    blocker->flags &= ~kEntityLive;
    EXPECT_FALSE(person->segmentBlocked(Vec3{0, 0, 100}, Vec3{0, 600, 100}, &in, false));
    EXPECT_EQ(in, nullptr);
}

class CharacterProjectileTest : public CharacterBaseTest {
protected:
    void SetUp() override {
        CharacterBaseTest::SetUp();
        // The spare groups of the long-range projectiles, arrows and knives.
        const int32_t counts[3] = {10, 10, 4};
        for (int32_t g = 0; g < 3; g++) {
            // The start index has to be taken before the group's props are placed, because place()
            // appends to the list. Clearing the live flag is what marks a prop as spare.
            level().spareProps[g] = SparePropGroup{counts[g], level().listCounts[kListProps]};
            for (int32_t i = 0; i < counts[g]; i++) place<Prop>(kListProps, 0, 0)->flags &= ~kEntityLive;
        }
        person->x = 1000;
        person->y = 2000;
        person->z = 50;
    }
    // Looks the list up on each call, since place() replaces the array whenever it adds an entry.
    Prop* prop(int32_t group, int32_t i) {
        return static_cast<Prop*>(level().lists[kListProps][level().spareProps[group].first + i]);
    }
};

TEST_F(CharacterProjectileTest, EachKindFliesFromItsPool) {
    const struct {
        int32_t kind, group;
        Vec3 target;
        Vec3 start;
        Vec3 velocity;
        int32_t gravity;
    } cases[] = {
        // Three metres a tick from 1 m above the feet: 4/3 of a tick for 4 m.
        {2048, 1, {1400, 2000, 250}, {1000, 2000, 150}, {196608, 0, 49152}, 0},
        // One metre a tick from the bone (none without a player): four ticks.
        {4096, 2, {1400, 2000, 150}, {1000, 2000, 50}, {65536, 0, 16384}, 0},
        // The long-range one climbs against its gravity: 0.08 x 4 / 2 more.
        {1024, 0, {1400, 2000, 150}, {1000, 2000, 50}, {65536, 0, 16384 + 10484}, -5242},
        {1024, 0, {1000, 2000, 500}, {1000, 2000, 50}, {0, 65536, 0}, -5242},  // no time to fly: no rise
        {4096, 2, {1000, 1700, 50}, {1000, 2000, 50}, {0, -65536, 0}, 0},
        // 40 km off, past 32 bits in 16.16: 40000 ticks, climbing 0.08 x 40000 / 2 against its gravity.
        {1024, 0, {4001000, 2000, 50}, {1000, 2000, 50}, {65536, 0, 104840000}, -5242},
    };
    // Launched props stay live, so within a group each launch must take the next entry. The count
    // per group says which one.
    int32_t taken[3] = {};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // Reset for each case, so that exactly one step of the generator is expected. From 77 it
        // gives 1142072648; the upper half is 17426, which leaves 409 modulo 1001, below 500, so
        // brokenPart is 0.
        gGame->randomSeed = 77;
        Prop* p = person->launchProjectile(c.target, c.kind, 2);
        ASSERT_EQ(p, prop(c.group, taken[c.group]++));
        EXPECT_EQ(p->x, c.start.x);
        EXPECT_EQ(p->y, c.start.y);
        EXPECT_EQ(p->z, c.start.z);
        // The physics position is in metres with 16 fraction bits: 50 units are half a metre,
        // 32768.
        EXPECT_EQ(p->physPosition.z, c.start.z * 65536 / 100);
        EXPECT_EQ(p->velocity.x, c.velocity.x);
        EXPECT_EQ(p->velocity.y, c.velocity.y);
        EXPECT_EQ(p->velocity.z, c.velocity.z);
        EXPECT_EQ(p->acceleration.z, c.gravity);
        EXPECT_EQ(p->state, kPropLaunched);
        EXPECT_EQ(p->owner, person);
        EXPECT_TRUE(p->isLive());
        const uint32_t seed = 77u * 1664525u + 1013904223u;
        EXPECT_EQ(gGame->randomSeed, seed);
        EXPECT_EQ(p->brokenPart, (seed >> 16) % 1001 < 500 ? 0 : 1);
    }
}

TEST_F(CharacterProjectileTest, ThrowsFromTheTurnedBone) {
    ASSERT_EQ(body(5), 0);
    person->heading = 1024;
    Prop* p = person->launchProjectile(Vec3{0, 0, 0}, 4096, 2);
    ASSERT_NE(p, nullptr);
    // Tag 2 stands at (20, 40, 60): turned, (-40, 20).
    EXPECT_EQ(p->x, 1000 - 40);
    EXPECT_EQ(p->y, 2000 + 20);
    EXPECT_EQ(p->z, 50 + 60);
    // The heading points from the turned bone at (960, 2020), not from the feet, to the target at
    // the origin. The quarter turn is added and the sum wrapped to 0 to 4095.
    EXPECT_EQ(p->heading, (atan2Fixed(-960, -2020) + 1024) & 4095);
}

TEST_F(CharacterProjectileTest, AFullPoolGivesNothing) {
    // Uses up the four spares of group 2. A fifth launch gets null rather than a prop still in
    // flight, and clearing one prop's live flag makes just that entry available again.
    for (int32_t i = 0; i < 4; i++) ASSERT_NE(person->launchProjectile(Vec3{0, 0, 0}, 4096, 0), nullptr);
    EXPECT_EQ(person->launchProjectile(Vec3{0, 0, 0}, 4096, 0), nullptr);
    prop(2, 2)->flags &= ~kEntityLive;
    EXPECT_EQ(person->launchProjectile(Vec3{0, 0, 0}, 4096, 0), prop(2, 2));
}

TEST_F(CharacterProjectileTest, OnlyPropsTheListHoldsAreLookedAt) {
    for (int32_t i = 0; i < 4; i++) prop(2, i)->flags |= kEntityLive;
    // The group still claims four entries, but only the first of them is inside the list. From
    // here on prop(2, 0) means the list's last entry.
    level().spareProps[2].first = level().listCounts[kListProps] - 1;
    prop(2, 0)->flags &= ~kEntityLive;
    EXPECT_EQ(person->launchProjectile(Vec3{0, 0, 0}, 4096, 0), prop(2, 0)) << "the last entry, then past the list";
    EXPECT_EQ(person->launchProjectile(Vec3{0, 0, 0}, 4096, 0), nullptr);
    // Entries -2 and -1 are passed over, and the search goes on at entry 0, a spare of the first
    // group.
    level().spareProps[2].first = -2;
    EXPECT_EQ(person->launchProjectile(Vec3{0, 0, 0}, 4096, 0), level().lists[kListProps][0]) << "entries before the list are skipped";
    Entity** list = level().lists[kListProps];
    level().lists[kListProps] = nullptr;
    EXPECT_EQ(person->launchProjectile(Vec3{0, 0, 0}, 2048, 0), nullptr);
    // Put back so that the level gets its own list again after the check with a null one.
    level().lists[kListProps] = list;
}

}  // namespace
