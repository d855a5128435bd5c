/*
 * Holds a character's state apart from drawing: the body chosen by its variant row, attachment
 * slots, health, a queue of four animations and the saved record, plus range, sight and throwing
 * queries against the level. The variant must be set before loadModel, which takes the parts from
 * its row. Attachments and their bones are parallel arrays, so createAttachmentSlots has to run
 * before a slot can be filled, shown or restored. A slot is hidden through its bone number alone,
 * while its entity stays in place. Positions are whole world units, 100 to the metre, and are
 * turned into 16.16 for the level's segment tests and for flight.
 */
#include "characters/Character.h"

#include "actors/objects/Prop.h"
#include "core/Memory.h"
#include "core/files/BoundedReader.h"
#include "core/files/BoundedWriter.h"
#include "core/files/MemoryStream.h"
#include "graphics/meshes/CountedArray.h"
#include "graphics/meshes/MeshInstance.h"
#include "graphics/models/AnimationPlayer.h"
#include "graphics/models/Model.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"

#include <algorithm>

const CharacterVariant CharacterVariantTable[kCharacterVariantCount] = {
    {0, 0, 76, 1, 0, 0},      {0, 1, 15, 1, 0, 0},    {0, 61, 15, 1, 132, 71}, {0, 91, 15, 1, 0, 0},
    {0, 76, 15, 1, 0, 0},     {0, 0, 1, 9, 0, 0},     {0, 0, 1, 10, 0, 0},     {0, 0, 1, 11, 0, 0},
    {0, 0, 1, 14, 0, 0},      {0, 0, 1, 15, 0, 0},    {0, 0, 1, 9, 9, 13},     {0, 0, 1, 41, 0, 0},
    {0, 0, 1, 42, 0, 0},      {0, 0, 1, 48, 0, 0},    {0, 0, 1, 49, 0, 0},     {0, 61, 15, 1, 132, 70},
    {0, 31, 15, 1, 4, 7},     {0, 61, 15, 1, 132, 69}, {0, 16, 15, 1, 0, 0},   {0, 0, 1, 103, 103, 103},
    {0, 46, 15, 1, 8, 94},    {0, 46, 15, 1, 8, 96},  {0, 46, 15, 1, 0, 0},    {0, 121, 15, 1, 0, 0},
    {0, 106, 15, 1, 0, 0},    {0, 136, 15, 1, 0, 0},  {0, 151, 15, 1, 0, 0},   {0, 166, 15, 1, 0, 0},
    {0, 181, 15, 1, 0, 0},    {0, 0, 1, 1, 1, 95},    {0, 0, 1, 1, 0, 0},      {0, 61, 15, 1, 0, 0},
    {0, 0, 1, 52, 0, 0},      {0, 1, 15, 1, 3, 151},  {0, 0, 1, 1, 1, 93},     {0, 0, 1, 43, 0, 0},
    {0, 0, 1, 44, 0, 0},      {0, 136, 15, 1, 0, 0},
};

const CharacterVariant* characterVariant(int32_t variant) {
    if (variant < 0 || variant >= kCharacterVariantCount) return nullptr;
    return &CharacterVariantTable[variant];
}

namespace {


// The spare group, its size and its flight of each launched kind.
struct ProjectilePool {
    int32_t group;
    int32_t count;
    int32_t speed;  // 16.16 metres per tick
    bool straight;
};

// Any kind other than arrow or knife falls through to group 0, the one kind whose flight is curved
// by gravity.
ProjectilePool projectilePool(int32_t kind) {
    if (kind == kProjectileArrow) return {1, 10, 3 * 65536, true};
    if (kind == kProjectileKnife) return {2, 4, 65536, true};
    return {0, 10, 65536, false};
}

// Gravity of a launched prop: 0.08 m per tick squared.
constexpr int64_t kProjectileGravity = 5242;
// An arrow leaves from this high above the feet, not from a bone.
constexpr int32_t kArrowLaunchHeight = 100;

}  // namespace

Character::Character() {
    fadeStep = 0;
    fadeLevel = kFadeOpaque;
}

Character::~Character() { destroyAttachments(); }

void Character::destroyAttachments() {
    // The loop runs over the slots allocated, not attachmentCount, because loadState can lower
    // that count below the number of slots and the entities beyond it must still be freed.
    for (int32_t i = 0; i < countedSize(attachments); i++) destroyZeroed(attachments[i]);
    freeCounted(attachments);
    freeCounted(attachmentBones);
    attachments = nullptr;
    attachmentBones = nullptr;
    attachmentCount = 0;
}

int32_t Character::createAttachmentSlots(int32_t count) {
    destroyAttachments();
    // The count has to fit the uint8_t field and the single count byte of the saved record. The
    // old slots are already gone here, so a refused count leaves the character with none.
    if (count < 0 || count > 255) return -1;
    attachments = allocCounted<Entity*>(count);
    attachmentBones = allocCounted<int32_t>(count);
    if (!attachments || !attachmentBones) {
        destroyAttachments();
        return -1;
    }
    std::fill(attachmentBones, attachmentBones + count, kHiddenBone);
    attachmentCount = static_cast<uint8_t>(count);
    return 0;
}

// Replaces whatever entity the slot held. When the model fails to load, the new entity and its
// bone stay in the slot and the negative load result is passed on; other results become 0.
int32_t Character::attachEntity(int32_t modelId, int32_t slot, int32_t bone) {
    if (slot < 0 || slot >= countedSize(attachments)) return -1;
    destroyZeroed(attachments[slot]);
    attachments[slot] = createZeroed<Entity>();
    if (!attachments[slot]) return -1;
    attachmentBones[slot] = bone;
    const int32_t loaded = attachments[slot]->loadModel(modelId);
    return loaded < 0 ? loaded : 0;
}

int32_t Character::loadModel(int32_t modelId) {
    destroy();
    const CharacterVariant* row = characterVariant(variant);
    if (!row) return kLoadBadVariant;
    const int32_t loaded = loadModelParts(modelId, row->firstPart, row->partCount);
    if (loaded < 0) return loaded;
    // The drawn range counts within the loaded meshes, not within the model. A row with firstPart
    // 61 and partCount 15 loads from part 61 on but draws meshes 0 to 14.
    firstDrawnPart = 0;
    endDrawnPart = static_cast<uint8_t>(row->partCount);
    applyVariantTexture();
    return 0;
}

void Character::applyVariantTexture() {
    const CharacterVariant* row = characterVariant(variant);
    // Equal material and texture numbers mean the look keeps its own texture, as in the many rows
    // with 0 and 0. Row 10, with 9 and 13, puts texture 13 on material 9.
    if (!row || row->material == row->texture) return;
    for (int32_t i = 0; i < meshCount; i++)
        if (meshes[i]) meshes[i]->setMaterialTextureById(row->material, static_cast<uint16_t>(row->texture));
}

// Without an animation player or model no bone passes, so loadState hides the attachments if it
// runs before the model is there.
bool Character::boneInModel(int32_t bone) const {
    const Model* model = animation ? animation->model() : nullptr;
    return model && bone >= 0 && bone < model->orientedTagCount(0);
}

void Character::saveState(MemoryStream& stream) {
    // Sized for the largest count a byte can hold, 10 + 4 * 255 = 1030 bytes; only the bytes
    // actually filled go to the stream.
    uint8_t record[CharacterSaveRecord::size(255)];
    const int32_t n = attachmentBones ? attachmentCount : 0;
    BoundedWriter w(record, sizeof record);
    w.u8(weapon);
    w.u8(static_cast<uint32_t>(n));
    for (int32_t i = 0; i < n; i++) w.i32(attachmentBones[i]);
    w.u16(static_cast<uint32_t>(maxHealth()));
    w.u16(static_cast<uint32_t>(health));
    w.i32(stateTimer);
    stream.write(record, static_cast<int32_t>(w.pos));
}

// The two-byte head gives the attachment count, which fixes the length of the rest: 4 attachments
// leave 24 bytes. No field changes until both reads succeed, so a short stream leaves the
// character as it was.
void Character::loadState(MemoryStream& stream) {
    uint8_t head[2];
    if (stream.read(head, 2) != 0) return;
    const int32_t n = head[1];
    uint8_t record[CharacterSaveRecord::size(255)];
    const int32_t rest = CharacterSaveRecord::size(n) - 2;
    if (stream.read(record, rest) != 0) return;
    BoundedReader r(record, static_cast<size_t>(rest));
    weapon = head[0];
    // A record of more attachments than this character has slots keeps
    // those it has room for; a bone the model lacks hides its attachment.
    const int32_t kept = std::min(n, countedSize(attachmentBones));
    // Bones beyond the kept slots are still read, since the health fields follow them in the
    // record.
    for (int32_t i = 0; i < n; i++) {
        const int32_t bone = static_cast<int32_t>(r.u32());
        if (i < kept) attachmentBones[i] = bone == kHiddenBone || boneInModel(bone) ? bone : kHiddenBone;
    }
    attachmentCount = static_cast<uint8_t>(kept);
    const int32_t savedMaximum = r.u16();
    const int32_t savedHealth = r.u16();
    // The maximum goes in first because setHealth cuts to it. Loading 150 of 200 into a character
    // with a maximum of 100 would otherwise give 100.
    setMaxHealth(savedMaximum);
    setHealth(savedHealth);
    stateTimer = static_cast<int32_t>(r.u32());
}

// Takes 64 bits so that health plus delta cannot wrap before the cut: 90 plus 25 with a maximum of
// 100 gives 100. The limit comes from the virtual maxHealth(), so an override governs it.
int32_t Character::clampHealth(int64_t v) {
    const int32_t m = maxHealth();
    health = static_cast<int32_t>(v > m ? m : v < 0 ? 0 : v);
    return m;
}

int32_t Character::setHealth(int32_t value) { return clampHealth(value); }

int32_t Character::addHealth(int32_t delta) { return clampHealth(static_cast<int64_t>(health) + delta); }

int32_t Character::maxHealth() const { return maximumHealth; }

// Lowering the maximum cuts the health with it; raising it leaves the health alone.
void Character::setMaxHealth(int32_t value) {
    maximumHealth = value;
    if (health > value) health = value;
}

int32_t Character::currentAnimationId() const { return animation ? animation->animationId : -1; }

bool Character::startSequence(int32_t id0, int32_t id1, int32_t id2, int32_t id3) {
    sequence[0] = id0;
    sequence[1] = id1;
    sequence[2] = id2;
    sequence[3] = id3;
    sequencePos = 0;
    // A negative id ends the queue, so a negative first id starts nothing, though the four ids are
    // stored.
    if (id0 < 0) return false;
    setAnimation(id0, kPlayLoopForward);
    return true;
}

bool Character::startSequenceFrom(const int32_t ids[4]) { return startSequence(ids[0], ids[1], ids[2], ids[3]); }

// With ids 5, 7, -1, -1 the first advance starts 7 and answers false, and the second meets -1 and
// answers true.
bool Character::stepSequence(bool advance) {
    if (!advance) return false;
    sequencePos++;
    if (sequencePos >= 4) {
        // Holding the position at 3 keeps later calls inside the array and still answering true.
        sequencePos = 3;
        return true;
    }
    const int32_t id = sequence[sequencePos];
    if (id < 0) return true;
    setAnimation(id, kPlayLoopForward);
    return false;
}

// Animation time counts 1024 to a frame, and the match is open by one frame on either side: frame
// 10 matches times 9217 to 11263. It can therefore hold for several ticks in a row.
bool Character::isAtAnimationFrame(int32_t frame) {
    if (!animation) return false;
    const int64_t t = animation->time, at = static_cast<int64_t>(frame) * 1024;
    return at - 1024 < t && t < at + 1024;
}

bool Character::isWeaponDrawn() const { return attachmentBones && attachmentCount > kSwordSlot && attachmentBones[kSwordSlot] != kHiddenBone; }

// Shows the sword at bone 1, but only from the hidden state, so a slot already shown keeps its
// bone.
void Character::drawWeapon() {
    if (attachmentBones && attachmentCount > kSwordSlot && attachmentBones[kSwordSlot] == kHiddenBone)
        attachmentBones[kSwordSlot] = 1;
}

void Character::sheatheWeapon() {
    if (attachmentBones && attachmentCount > kSwordSlot) attachmentBones[kSwordSlot] = kHiddenBone;
}

void Character::placeEffect(Renderer&) {}

// The zone is an upright cylinder of radius r + 40, from r below the feet to r + 160 above. With r
// = 10 that is 50 across the ground and heights -10 to 170.
bool Character::isNear(const Vec3& point, int32_t r) const {
    const int64_t b = static_cast<int64_t>(r) + 40;
    const int64_t dx = static_cast<int64_t>(point.x) - x, dy = static_cast<int64_t>(point.y) - y;
    const int64_t dz = static_cast<int64_t>(point.z) - z;
    // The box limits come before the squares because differences near 2^32 would overflow 64 bits
    // when squared.
    return dx >= -b && dx <= b && dy >= -b && dy <= b && squaredDistance(dx, dy) <= b * b && dz >= -r && dz <= r + 160;
}

bool Character::segmentBlocked(const Vec3& from, const Vec3& to, Character** hit, bool skipCharacters) {
    const Vec3 a = worldToFixed(from), b = worldToFixed(to);
    Character* met = nullptr;
    if (!skipCharacters) {
        // The character test gets its own copy of the end point, so the geometry test below still
        // runs to the full end.
        Vec3 clip = b;
        if (level) met = static_cast<Character*>(level->segmentHitsCharacter(a, b, kListNpcs, clip, false));
        // Written only when characters are tested; with skipCharacters the caller's pointer keeps
        // its old value.
        if (hit) *hit = met;
    }
    CollisionHit wall{};
    const bool geometry = level && level->collision && level->collision->intersectSegment(a, b, wall) == 1;
    return met != nullptr || geometry;
}

// The answer runs against the name: 0 means an open view. Other characters do not block it.
int32_t Character::canSee(const Character& other, int32_t raise) {
    const Vec3 eye{x, y, z + raise}, seen{other.x, other.y, other.z + raise};
    return segmentBlocked(eye, seen, nullptr, true) ? 1 : 0;
}

// Takes a prop that is not live from the kind's range of the level's prop list, places it at the
// launch point and solves the velocity that reaches the target.
Prop* Character::launchProjectile(const Vec3& target, int32_t kind, int32_t bone) {
    if (!level) return nullptr;
    const ProjectilePool pool = projectilePool(kind);
    Entity** props = level->lists[kListProps];
    const int32_t listed = props ? level->listCounts[kListProps] : 0;
    const int32_t first = level->spareProps[pool.group].first;
    Prop* prop = nullptr;
    // Only pool entries that the list holds are looked at.
    for (int32_t i = 0; i < pool.count && !prop; i++) {
        const int64_t at = static_cast<int64_t>(first) + i;
        if (at < 0 || at >= listed) continue;
        Entity* e = props[at];
        if (e && !(e->flags & kEntityLive)) prop = static_cast<Prop*>(e);
    }
    if (!prop) return nullptr;

    Vec3 offset{0, 0, kArrowLaunchHeight};
    // The bone offset is in model space and is turned by the heading; sines hold 4096 as 1.0, and
    // adding 2048 rounds to nearest. Without an animation player the offset is zero and the throw
    // starts at the feet.
    if (kind != kProjectileArrow) {
        Vec3 t{};
        boneTranslation(bone, t);
        const int64_t c = cosFixed(heading), s = sinFixed(heading);
        offset = Vec3{static_cast<int32_t>((c * t.x - s * t.y + 2048) >> 12),
                      static_cast<int32_t>((s * t.x + c * t.y + 2048) >> 12), t.z};
    }
    prop->x = x + offset.x;
    prop->y = y + offset.y;
    prop->z = z + offset.z;
    prop->physPosition = worldToFixed(Vec3{prop->x, prop->y, prop->z});

    const int64_t dx = static_cast<int64_t>(target.x) - prop->x, dy = static_cast<int64_t>(target.y) - prop->y;
    const int64_t dz = static_cast<int64_t>(target.z) - prop->z;
    // In 16.16, formed in 64 bits: a far target passes what 32 bits hold.
    const int64_t distance = isqrt64(squaredDistance(dx, dy)) * 65536 / 100;
    // Flight time in 16.16 ticks over the ground distance: 600 units are 6 m, which an arrow at 3
    // m per tick covers in 2 ticks, held as 131072.
    const int64_t ticks = distance * 65536 / pool.speed;
    const int64_t rise = worldToFixed(static_cast<int32_t>(dz));
    int64_t vz = 0;
    // A target directly above or below gives zero ticks, so the division is skipped and vz stays
    // 0.
    if (ticks != 0) vz = rise * 65536 / ticks;
    // Straight kinds lose their vertical acceleration. The curved kind gets half of gravity times
    // flight time as extra lift, 26210 for 10 ticks, and meets its target only if the prop's own
    // acceleration matches kProjectileGravity.
    if (pool.straight) prop->acceleration.z = 0;
    else if (ticks != 0) vz += ((kProjectileGravity * ticks) >> 16) / 2;

    // The heading is a quarter turn, 1024 of 4096, past the direction's angle. That is why the
    // velocity uses sin and -cos of it, which equal cos and sin of the unshifted angle.
    const int32_t a = (atan2Fixed(static_cast<int32_t>(dx), static_cast<int32_t>(dy)) + 1024) & 4095;
    prop->heading = a;
    prop->velocity = Vec3{static_cast<int32_t>((int64_t{pool.speed} * sinFixed(a)) >> 12),
                          static_cast<int32_t>((-int64_t{pool.speed} * cosFixed(a)) >> 12), static_cast<int32_t>(vz)};
    prop->state = kPropLaunched;
    prop->brokenPart = level->random(0, 1000) < 500 ? 0 : 1;
    prop->owner = this;
    // The live flag takes the prop out of the spares: the search above passes over it until the
    // flag is cleared.
    prop->flags |= kEntityLive;
    return prop;
}
