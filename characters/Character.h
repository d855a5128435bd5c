// The base of the hero and of the non-player characters: a look from the
// variant table, health, size, weapon, sub-models at bones, a held object,
// a queued animation sequence, the overhead icon, the shadow, the on-screen
// and line-of-sight tests, projectiles and the saved state.
#pragma once

#include "characters/Entity.h"

#include <cstdint>

struct Prop;
class ModelObject;

// One look: the body parts it draws and the material it re-textures.
struct CharacterVariant {
    int32_t unused;
    int32_t firstPart;
    int32_t partCount;
    int32_t materialFilter;
    int32_t material;
    int32_t texture;
};

constexpr int32_t kCharacterVariantCount = 38;
extern const CharacterVariant CharacterVariantTable[kCharacterVariantCount];

// The row of a variant, or null for a number outside the table.
const CharacterVariant* characterVariant(int32_t variant);

// Character::loadModel refuses a variant outside the table.
constexpr int32_t kLoadBadVariant = -103;

// CharacterSaveRecord, little-endian and unpadded: u8 weapon, u8 attachment
// count n, n s32 attachment bones, u16 maximum health, u16 health, s32
// state timer.
struct CharacterSaveRecord {
    static constexpr int32_t size(int32_t attachments) { return 10 + 4 * attachments; }
};

// Weapon byte values: 0 knives, 1 arrows, 2 sword, 3 bombs, 4 fireballs.
constexpr uint8_t kNoWeapon = 5;
// The sword hangs in attachment 3 while it is drawn.
constexpr int32_t kSwordSlot = 3;
constexpr int32_t kHiddenBone = -1;
constexpr uint8_t kNoSecondBone = 255;
// Size factor of a normal-sized body (the model is scaled by it / 256).
constexpr int32_t kNormalSize = 32;
// A count of frames no play reaches: a saved counter that only grows (or a
// timer that runs on below 0) is held within it when read, so that it goes
// on counting without overflow.
constexpr int32_t kLongestFrameCount = 1 << 24;

// Launched projectile kinds; any other kind is the long-range projectile.
constexpr int32_t kProjectileArrow = 2048;
constexpr int32_t kProjectileKnife = 4096;

struct Character : Entity {
    Character();

    // Operations after the entity's, in slot order.
    ~Character() override;
    int32_t loadModel(int32_t modelId) override;
    void render(Renderer& renderer) override;
    void debugDraw(Renderer& renderer) override;
    bool isNear(const Vec3& point, int32_t r) const override;
    // CharacterSaveRecord.
    virtual void saveState(MemoryStream& stream);
    virtual void loadState(MemoryStream& stream);
    virtual bool isOnScreen(Renderer& renderer);
    virtual bool isBoxOnScreen(Renderer& renderer, const int32_t min[3], const int32_t max[3]);
    virtual bool isWeaponDrawn() const;
    virtual void drawWeapon();
    virtual void sheatheWeapon();
    // A PairedMove row: four animation ids.
    virtual bool startSequenceFrom(const int32_t ids[4]);
    // Queues four ids and starts the first: false when it is negative.
    virtual bool startSequence(int32_t id0, int32_t id1, int32_t id2, int32_t id3);
    // With advance, the next id starts: true when the sequence is over.
    virtual bool stepSequence(bool advance);
    virtual bool isAtAnimationFrame(int32_t frame);
    virtual void applyVariantTexture();
    // Each clamps the health to 0..maxHealth() and answers that maximum.
    virtual int32_t setHealth(int32_t value);
    virtual int32_t addHealth(int32_t delta);
    virtual int32_t maxHealth() const;
    virtual void setMaxHealth(int32_t value);
    virtual void placeEffect(Renderer& renderer);

    // -1 without a player.
    int32_t currentAnimationId() const;
    // `count` attachment slots, all empty and hidden: 0, or -1 without memory.
    int32_t createAttachmentSlots(int32_t count);
    // Makes a plain entity of the model as attachment `slot`, hung at
    // `bone`: 0, -1 without memory or slot, or the model's load result.
    int32_t attachEntity(int32_t modelId, int32_t slot, int32_t bone);
    // Throws the first free prop of the kind's spare group at a point from
    // the bone: the prop, or null when the group has none free.
    Prop* launchProjectile(const Vec3& target, int32_t kind, int32_t bone);
    // boneVector from heldBone to secondBone in the current pose.
    void updateBoneVector();
    void tickOverheadIcon();
    void placeOverheadIcon(Renderer& renderer);
    // The midpoint of bones 1 and 6 into a free hit-effect slot of group A or B.
    void spawnHitEffectA();
    void spawnHitEffectB();
    // Whether a character of list 1 (unless skipped, into `hit`) or the
    // level's geometry blocks the segment (world units).
    bool segmentBlocked(const Vec3& from, const Vec3& to, Character** hit, bool skipCharacters);
    // 1 when geometry stands between the two, `raise` above both feet.
    int32_t canSee(const Character& other, int32_t raise);

    int32_t pairedMove = 0;
    int32_t sequencePos = 0;
    int32_t sequence[4] = {};
    Vec3 shadowAnchor{};  // where the character last stood on the ground
    int32_t variant = 3;
    int32_t pairOffset[2] = {};
    Entity* heldObject = nullptr;
    int32_t heldBone = 0;
    Vec3 boneVector{};    // heldBone to secondBone, model units >> 8
    Vec3 handPosition{};  // of the holding bone, model units >> 8
    uint8_t secondBone = kNoSecondBone;
    uint8_t animationFrozen = 0;
    uint8_t weapon = kNoWeapon;
    // Owned, count-prefixed: attachmentCount never passes the slots made.
    Entity** attachments = nullptr;
    int32_t* attachmentBones = nullptr;  // -1: hidden
    uint8_t attachmentCount = 0;
    uint8_t firstDrawnPart = 0;
    uint8_t endDrawnPart = 0;
    Character* opponent = nullptr;
    int32_t health = 0;
    int32_t maximumHealth = 0;  // the field behind maxHealth()
    int32_t sizeFactor = kNormalSize;
    uint8_t weaponDrawn = 0;
    uint8_t pairFollowUp = 0;
    int16_t overheadIcon = 0;  // 0 none; 8 a fixed marker
    int16_t iconCountdown = 0;
    int16_t iconFrame = 0;
    int32_t stateTimer = 0;

protected:
    // Whether the current model has such a bone to hang an attachment at.
    bool boneInModel(int32_t bone) const;
    // The translation of a bone of the current pose, model units >> 8;
    // false without a player.
    bool boneTranslation(int32_t bone, Vec3& out);

private:
    void destroyAttachments();
    // The bone's matrix in the renderer's form, and its translation as the
    // pose gives it; false without a player.
    bool boneMatrix(int32_t bone, Matrix& out, Vec3& translation);
    // The level's icon object of overheadIcon, or null.
    ModelObject* iconObject() const;
    void drawShadow(Renderer& renderer);
    // An object drawn at a bone; `hand` keeps the bone as the hand.
    void drawAtBone(Renderer& renderer, Entity* object, int32_t bone, bool hand);
    void drawCarriedCrate(Renderer& renderer);
    void spawnHitEffect(Vec3* points, uint8_t* frames);
    // Sets health to v cut to 0..maxHealth(); answers the maximum.
    int32_t clampHealth(int64_t v);
};
