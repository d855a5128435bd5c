#include "characters/Hero.h"

#include "core/Game.h"
#include "core/files/MemoryStream.h"
#include "frontend/Progress.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/Level.h"

#include <initializer_list>

int32_t healthPerLevel(int32_t difficulty) {
    static const int32_t kPerLevel[3] = {60, 40, 20};
    return kPerLevel[difficulty <= 0 ? 0 : difficulty >= 2 ? 2 : difficulty];
}

void Hero::setState(int32_t newState) {
    previousState = state;
    state = newState;
}

// His rope and trail come with the hero's own spawn; for now he starts in
// his own look with full health, no sword and empty attachment slots.
int32_t Hero::spawn() {
    variant = 0;
    if (createAttachmentSlots(kAttachmentSlots) != 0) return -1;
    health = maxHealth();
    if (gGame) {
        gGame->updateHealthGauge();
        gGame->hud.hudDamageFlash = 0;
        gGame->hud.hudHealFlash = 0;
    }
    itemCounts[2] = -1;
    return 0;
}

void Hero::reactToHit(int32_t) {}

void Hero::sheatheWeapon() {}

// The record keeps, for now, where he stands and how he moves, his states,
// headings, health and items; the rest of it comes with his body.
void Hero::save(MemoryStream& stream) const {
    for (int32_t v : {physPosition.x, physPosition.y, physPosition.z, x, y, z}) stream.writeI32(v);
    for (int32_t v : velocity) stream.writeI32(v);
    for (int32_t v : acceleration) stream.writeI32(v);
    stream.writeU8(static_cast<uint32_t>(previousState));
    stream.writeU8(static_cast<uint32_t>(state));
    for (int32_t v : {facing, heading, targetHeading}) stream.writeI32(v);
    stream.writeI32(static_cast<int32_t>(modeFlags));
    for (int32_t v : itemCounts) stream.writeI32(v);
    stream.writeI32(health);
    stream.writeU8(weapon);
}

void Hero::load(MemoryStream& stream) {
    for (int32_t* v : {&physPosition.x, &physPosition.y, &physPosition.z, &x, &y, &z}) *v = stream.readI32();
    for (int32_t& v : velocity) v = stream.readI32();
    for (int32_t& v : acceleration) v = stream.readI32();
    previousState = stream.readU8();
    state = stream.readU8();
    for (int32_t* v : {&facing, &heading, &targetHeading}) *v = stream.readI32();
    modeFlags = static_cast<uint32_t>(stream.readI32());
    for (int32_t& v : itemCounts) v = stream.readI32();
    health = stream.readI32();
    // The selected item indexes the item counts.
    const uint8_t item = stream.readU8();
    weapon = item <= kNoItem ? item : kNoItem;
}

void Hero::selectWeapon(int32_t item, int32_t keep) {
    weapon = static_cast<uint8_t>(keep ? item : kNoItem);
    if (!gGame) return;
    if (gGame->level) {
        gGame->level->aimFlag = 0;
        gGame->level->aimView = 0;
    }
    gGame->hud.hudRedraw = 1;
}

void Hero::playStandAnimation(int32_t) {}

int32_t Hero::maxHealth() const {
    const Progress* p = gGame ? gGame->progress : nullptr;
    return p ? healthPerLevel(p->difficulty) * p->healthLevel : 0;
}

int32_t Hero::setHealth(int32_t value) {
    const int32_t maximum = Character::setHealth(value);
    if (gGame) gGame->updateHealthGauge();
    return maximum;
}

// The sounds and reactions of a hit come with the hero's damage.
void Hero::takeDamage(int32_t amount, int32_t) {
    if (state >= HeroDying && state <= HeroFailed) return;
    addHealth(amount);
    if (health == 0) setState(HeroDying);
}

// The takedown moves come with the hero's paired moves; for now he only
// enters the state.
void Hero::startTakedown(Character* target, int32_t flag) {
    if (!target) return;
    setState(flag ? HeroKillMove : HeroTakedown);
}

// The input handling and the state machine come with the hero's own update.
void Hero::handleInput(ButtonMask&, ButtonMask&) {}
int32_t Hero::update() { return 0; }

bool Hero::isInFightMode() const {
    if (state >= 39 && state <= 80) return true;
    return weaponDrawn && (state == 0 || state == 3 || state == 4);
}

namespace {

// The level's collision world, when a level with one is loaded.
CollisionWorld* levelCollision() { return gGame && gGame->level ? gGame->level->collision : nullptr; }

}  // namespace

int32_t Hero::isObstacleAhead() const {
    const int32_t sector = ((facing + 256) >> 9) & 7;
    if (sector != 7 && sector != 0 && sector != 1) return 0;
    CollisionWorld* world = levelCollision();
    if (!world) return 0;
    const Vec3& p = physPosition;
    const AxisBox box{p.x - 0x4000, p.x + 0x4000, p.y - 0xA0000, p.y + 0x4000, p.z + 31457, p.z + 117964};
    return world->collideBox(box) ? 1 : 0;
}

int32_t Hero::canStandAt(int32_t px, int32_t py, int32_t pz) const {
    CollisionWorld* world = levelCollision();
    if (!world) return 1;
    // Crouching, the body reaches 1.12 m instead of 1.8 m.
    const int32_t top = state == 1 || state == 2 ? 73400 : 117964;
    const AxisBox box{px - 0x4000, px + 0x4000, py - 0x4000, py + 0x4000, pz + 31457, pz + top};
    return world->collideBox(box) ? 0 : 1;
}
