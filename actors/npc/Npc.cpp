/*
 * Builds a character from a type number and a variant, then hands it to controllers. The setup
 * clears the old state, finds the type's row, derives look and skill, and only then reads the
 * health, because the combat row depends on kind and skill. Changing controller leaves the old one
 * before joining the new, and some kinds also set a starting pose. Animation requests pass through
 * a step that swaps ids for a drawn weapon or a levelled fighter, so callers can ask for the plain
 * ids.
 */
#include "actors/npc/Npc.h"

#include "actors/controllers/CombatGroupController.h"
#include "actors/controllers/PatrolController.h"
#include "actors/controllers/PursuitControllers.h"
#include "actors/controllers/TrailControllers.h"
#include "graphics/models/AnimationPlayer.h"
#include "graphics/scene/ModelObject.h"
#include "level/Level.h"

namespace {

// Models and bones of the attachments a type carries.
struct NpcAttachment {
    int32_t model;
    int32_t slot;
    int32_t bone;
};

// The NpcType table: the kind, the health (0: from the combat row of its
// skill) and the attachments. The look and the skill come from the variant.
struct NpcTypeRow {
    int32_t type;
    int32_t kind;
    int32_t health;
    int32_t attachmentCount;
    NpcAttachment attachments[2];
};

constexpr int32_t kSwordModel = 17;
constexpr NpcAttachment kSword{kSwordModel, kSwordSlot, kHiddenBone};

// The type numbers have gaps, so a row is found by searching and not by index. An unused
// attachment is zero-filled, and attachmentCount keeps setup from reading it as model 0.
constexpr NpcTypeRow kNpcTypes[] = {
    {0, kNpcSwordGuard, 0, 1, {kSword, {}}},
    {2, kNpcCivilian, 1, 0, {}},
    {3, kNpcSecondCivilian, 1, 0, {}},
    {12, kNpcProvokableGuard, 25, 2, {{42, 0, 5}, kSword}},
    {15, kNpcHeavyFighter, 300, 1, {{60, 1, 1}, {}}},
    {16, kNpcStrongFighter, 600, 0, {}},
    {18, kNpcLevelledFighter, 0, 2, {{79, 2, 2}, kSword}},
    {21, kNpcSpecialFighter, 0, 1, {{71, 3, kHiddenBone}, {}}},
    {22, kNpcUniqueCharacter, 1, 0, {}},
    {23, kNpcThrower, 25, 1, {kSword, {}}},
};

// kGuardSkills takes its size from this table, so a new look needs a skill in the same place. Type
// 18 also uses the first four entries as its looks.
constexpr int32_t kGuardLooks[] = {1, 2, 15, 16, 17, 30, 29, 31, 33, 34};
constexpr int32_t kCivilianLooks[] = {3,  4,  5,  6,  7,  30, 8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 20,
                                      21, 22, 23, 24, 25, 26, 27, 28, 32, 31, 1,  2,  18, 35, 36, 37};
constexpr int32_t kGuardLookCount = sizeof kGuardLooks / sizeof kGuardLooks[0];
constexpr int32_t kCivilianLookCount = sizeof kCivilianLooks / sizeof kCivilianLooks[0];
// A type-0 guard's skill by its variant.
constexpr int32_t kGuardSkills[kGuardLookCount] = {0, 1, 2, 3, 3, 0, 3, 0, 0, 3};
constexpr int32_t kTopSkill = 3;
constexpr int32_t kProvokableLook = 18;
constexpr int32_t kSpecialFighterLook = 19;
constexpr int32_t kUniqueLook = 32;
constexpr int32_t kThrowerLook = 33;
// The look whose body is one part.
constexpr int32_t kOnePartLook = 30;

// Four rows for the sword guards' skills, the special fighter's and everyone else's.
constexpr int16_t kCombatRows[6][kNpcCombatColumns] = {
    {100, 0, 0, 1000, 1, 0, 0, 0, 10, 0, 0, 0},     {150, 0, 100, 700, 1, 1, 0, 0, 10, 15, 0, 0},
    {200, 100, 200, 400, 2, 2, 0, 0, 10, 25, 0, 0}, {300, 300, 1000, 100, 1, 2, 2, 0, 10, 15, 25, 25},
    {100, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0},         {25, 0, 0, 1000, 1, 0, 0, 0, 10, 0, 0, 0},
};
constexpr int32_t kSpecialRow = 4;
constexpr int32_t kOtherKindsRow = 5;

constexpr int32_t kCombatIcon = 2;
constexpr int32_t kCombatIconTicks = 32;

const NpcTypeRow* typeRow(int32_t type) {
    for (const NpcTypeRow& row : kNpcTypes)
        if (row.type == type) return &row;
    return nullptr;
}

// Only these kinds pick a combat row by skill. The thrower carries the sword too but is not among
// them, so it reads the common row.
bool swordFighterKind(int32_t kind) { return kind == kNpcSwordGuard || kind == kNpcLevelledFighter; }

// A civilian type's look; a variant past the table has the look 0.
int32_t civilianLook(int32_t variant) { return variant >= 0 && variant < kCivilianLookCount ? kCivilianLooks[variant] : 0; }

}  // namespace

// A civilian standing on the ground, before its setup.
Npc::Npc() {
    classMask = kNpcCivilian;
    onGround = 1;
    eventId = -1;
}

Npc::~Npc() {}

void Npc::resetState() {
    behaviourMode = 0;
    setAnimation(1, kPlayLoopForward);
    lastHeardHeroState = -1;
    eventId = -1;
    noticeScript = -1;
    healthEventPercent = kHealthEventOff;
    sizeFactor = kNormalSize;
    flags &= kNpcResetFlagsMask;
    prefersRunning = 0;
    awareness = 0;
    unseenTicks = 0;
    overheadIcon = 0;
    iconCountdown = 0;
    markByte = 0;
    pendingControllerKind = 0;
    alwaysAlarmed = 0;
    areaItem = nullptr;
    calm = 0;
    orderHeld = 0;
    hearingRule = 0;
    suspicion = 0;
    onBeam = 0;
    shotReleased = 0;
    aimTarget = nullptr;
    animationQueueCount = 0;
    noisy = 1;
}

int32_t Npc::allocSlots() { return createAttachmentSlots(kNpcAttachmentSlots); }

int32_t Npc::setup(int32_t type, int32_t variantValue) {
    variant = 0;
    npcType = type;
    spawnVariant = variantValue;
    resetState();
    // A type in a gap of the table, such as 1, ends with -1, though by then the state is reset and
    // the type and variant are stored.
    const NpcTypeRow* row = type >= 0 && type <= kNpcTypeLimit ? typeRow(type) : nullptr;
    if (!row) return -1;

    // A variant past a look table has the look 0; a guard's also the top
    // skill, so that no table is read past its end.
    const bool guardVariant = variantValue >= 0 && variantValue < kGuardLookCount;
    int32_t look = 0;
    skill = 0;
    switch (type) {
        case 0:
            look = guardVariant ? kGuardLooks[variantValue] : 0;
            skill = guardVariant ? kGuardSkills[variantValue] : kTopSkill;
            break;
        case 18:
            // Here the variant is itself the skill: 2 gives look 15 and skill 2, while 4 gives
            // look 0 and skill 3.
            look = variantValue >= 0 && variantValue <= kTopSkill ? kGuardLooks[variantValue] : 0;
            skill = variantValue >= 0 && variantValue <= kTopSkill ? variantValue : kTopSkill;
            break;
        case 12: look = variantValue == 0 || variantValue == 1 ? kProvokableLook : 0; break;
        case 21: look = kSpecialFighterLook; break;
        case 22: look = kUniqueLook; break;
        case 23: look = kThrowerLook; break;
        // The heavy and strong fighters come here too, not just the civilians: type 15 with
        // variant 0 gets look 3.
        default: look = civilianLook(variantValue); break;
    }
    variant = look;
    // Must be set before the health is read, since combatRow picks its row by classMask. Type 21,
    // with health 0 in the table, reads the special row this way.
    classMask = row->kind;
    const int32_t health = row->health != 0 ? row->health : combatRow(skill)[kCombatHealth];
    setMaxHealth(health);
    setHealth(maxHealth());
    if (type == 18) flags |= kEntityUnshakeable;
    if (row->kind == kNpcUniqueCharacter && level) level->uniqueNpc = this;

    if (const int32_t loaded = loadModel(kNpcBodyModel); loaded < 0) return loaded;
    if (variant == kOnePartLook) endDrawnPart = 1;
    // The slots come before the attachments that fill them. A failure from here on returns a
    // negative code but leaves the look, health and model as set.
    if (allocSlots() < 0) return -1;
    for (int32_t i = 0; i < row->attachmentCount; i++) {
        const NpcAttachment& a = row->attachments[i];
        if (const int32_t attached = attachEntity(a.model, a.slot, a.bone); attached < 0) return attached;
    }
    return 0;
}

// An icon number out of range, or one whose object the level lacks, clears icon and countdown
// together, so no countdown is left without an object. Otherwise the level's own icon object
// starts again from time 0.
void Npc::showOverheadIcon(int32_t icon, int32_t ticks) {
    overheadIcon = static_cast<int16_t>(icon);
    iconCountdown = static_cast<int16_t>(ticks);
    ModelObject* object = level && icon > 0 && icon < kOverheadIconCount ? level->overheadIcons[icon] : nullptr;
    if (!object) {
        overheadIcon = 0;
        iconCountdown = 0;
        return;
    }
    if (AnimationPlayer* player = object->animationPlayer()) player->setTime(0);
    iconFrame = 0;
}

// Returns the kind when the character already has such a controller, and leaves its pose alone;
// otherwise addMember's answer, or 0 on failure. The old controller is left first, so a failure or
// an unlisted kind leaves the character with none.
int32_t Npc::setController(int32_t kind) {
    if (controller) {
        if (controller->kind() == kind) return kind;
        controller->removeCharacter(this);
        controller = nullptr;
    }
    BehaviourController* joined = nullptr;
    switch (kind) {
        case kControllerPatrol: joined = createPatrolController(); break;
        case kControllerTrail: joined = createTrailController(); break;
        case kControllerPanic: joined = createPanicController(); break;
        case kControllerThrower: joined = createThrowerController(); break;
        case kControllerCombatGroup:
            // Shown before the join, so the icon appears even when addMember then answers 0.
            showOverheadIcon(kCombatIcon, kCombatIconTicks);
            joined = getCombatGroupController();
            break;
        case kControllerBrute: joined = createBruteController(); break;
        case kControllerGrapple: joined = createGrappleController(); break;
        case kControllerSearchGroup: joined = getSearchGroupController(); break;
        case kControllerFlee: joined = createFleeController(); break;
        default: return 0;
    }
    if (!joined) return 0;
    const int32_t answer = joined->addMember(this);
    if (answer == 0) return 0;
    controller = joined;
    // Kinds not listed keep the animation and state the character had. The ids asked for here
    // still pass through the swaps in setAnimation.
    switch (kind) {
        case kControllerBrute:
            setAnimation(1, kPlayLoopForward);
            state = kNpcHeavyReady;
            break;
        case kControllerGrapple:
            setAnimation(326, kPlayLoopForward);
            state = kNpcGrapplerReady;
            break;
        case kControllerSearchGroup:
            setAnimation(432, kPlayLoopForward);
            state = kNpcIdle;
            break;
        case kControllerFlee:
            setAnimation(1, kPlayLoopForward);
            state = kNpcIdle;
            break;
        default: break;
    }
    return answer;
}

AnimationPlayer* Npc::setAnimation(int32_t animationId, int32_t playFlags) {
    const int32_t current = currentAnimationId();
    int32_t id = animationId;
    if (weaponDrawn) {
        // With 224, 301 or 101 playing, a request for 1 becomes 101; from another animation it
        // becomes 105.
        if (id == 1) id = current == 224 || current == 301 || current == 101 ? 101 : 105;
        else if (id == 3) id = 301;
        else if (id == 5) id = 224;
    }
    // Works on the id already swapped above. With the weapon drawn, 1 may become 105 and then 432,
    // but 3 has become 301 and so does not turn into 389.
    if (classMask == kNpcLevelledFighter) {
        if (id == 1 || id == 105) id = 432;
        else if (id == 3) id = 389;
    }
    // Animations 40 and 41 hold still until the level's update lets them go.
    if (id != current && (id == 40 || id == 41)) animationFrozen = 1;
    // The freeze test compares the swapped id with the one playing, so asking again for 40 during
    // 40 does not freeze it anew.
    return Entity::setAnimation(id, playFlags);
}

// Answers 0 while frozen or without an animation, and the base class is not called, so the
// animation stays where it is.
int32_t Npc::advanceAnimation(int32_t stopAtEnd, int32_t rootMotionByte) {
    if (animationFrozen || !animation) return 0;
    return Entity::advanceAnimation(stopAtEnd, rootMotionByte);
}

// A negative rowSkill means the character's own skill: with skill 2, -1 gives row 2, and 7 gives
// the top row 3. Kinds other than the sword fighters ignore it. The pointer leads into the
// constant table, so callers must not free it.
const int16_t* Npc::combatRow(int32_t rowSkill) const {
    if (swordFighterKind(classMask)) {
        // A skill outside 0..3 reads the top row.
        const int32_t s = rowSkill < 0 ? skill : rowSkill;
        return kCombatRows[s >= 0 && s <= kTopSkill ? s : kTopSkill];
    }
    return kCombatRows[classMask == kNpcSpecialFighter ? kSpecialRow : kOtherKindsRow];
}

// The id goes through setAnimation, so the animation that plays may differ from the one asked for.
void Npc::enterState(int32_t newState, int32_t animationId) {
    state = newState;
    setAnimation(animationId, kPlayLoopForward);
}
