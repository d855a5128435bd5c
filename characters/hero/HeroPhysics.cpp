// Where the hero really ends up each frame: ground following over steps
// and slopes, the edge push, the body test with its corner slide and axis
// tries, bumping into characters, steering and stopping at drops.
#include "characters/hero/Hero.h"

#include "actors/controllers/BehaviourController.h"
#include "actors/npc/Npc.h"
#include "characters/EightDirectionTable.h"
#include "characters/hero/HeroUnits.h"
#include "core/Game.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"
#include "level/update/AlarmState.h"

#include <cstdint>
#include <cstdlib>

namespace {

// The highest rise or drop he follows in one frame when not on steep ground; on steep ground
// kHeroStep takes its place.
constexpr int32_t kStepHeight = 31457;       // 0.48 m
constexpr int32_t kEdgeOffset = 15728;   // 0.24 m
constexpr int32_t kEdgePush = 655;       // 0.01 m
constexpr int32_t kCornerMargin = 20971;  // 0.32 m
constexpr int32_t kCornerDrift = 2621;    // 0.04 m
constexpr int32_t kCornerDriftMax = 10485;  // 0.16 m

// The heading reduced to 0..4095.
inline int32_t reduced(int32_t h) { return h & 4095; }

// a and b reduced; when one lies in the last quarter of the turn and the
// other in the first, the first is taken plus 4096.
inline void unwrapPair(int32_t& a, int32_t& b) {
    // Makes differences across the zero heading usable: 4000 and 100 become 4000 and 4196, which
    // are 196 apart instead of 3900. Pairs not split between the first and last quarters keep
    // their plain difference.
    a = reduced(a);
    b = reduced(b);
    if (a >= 3072 && b < 1024) b += 4096;
    else if (b >= 3072 && a < 1024) a += 4096;
}

inline int64_t squaredXY(int32_t ax, int32_t ay, int32_t bx, int32_t by) {
    return squaredDistance(static_cast<int64_t>(ax) - bx, static_cast<int64_t>(ay) - by);
}

Level* currentLevel() { return gGame ? gGame->level : nullptr; }

}  // namespace

// Settles the proposed p and v against ground and walls, and stores position, velocity and ground
// together at the end. It returns 1 when he is stuck, with his position then left to stepBlocked.
// The early return of 0 on very steep ground stores no movement.
int32_t Hero::stepPhysics(Vec3& p, Vec3& v) {
    collisionStatus = 0;
    const Vec3 c = physPosition;
    int32_t g = groundHeightAt(p.x, p.y, p.z + kHeroHeight);
    // Copied at once, because every later ground query, such as those for the body corners,
    // replaces groundRecord.
    CollisionHit ground = groundRecord;

    // A rising hero is never snapped to the ground.
    if (p.z <= c.z) {
        // Judged by the ground stored in the last step, so the slope he is leaving sets how far he
        // may move.
        const CollisionTriangle* t = steepGround(onGroundByte, standingGround);
        const bool steep = t != nullptr;
        const int32_t nz = t ? t->normal.z : 65536;
        if (g >= c.z) {
            // Steeper than 60 degrees with the ground at or above him: he stays where he was, with
            // all velocity gone.
            if (steep && nz < kCos60) {
                for (int32_t& w : velocity) w = 0;
                return 0;
            }
            if (steep) {
                // Climbing shortens the step by nz, and by half again unless the slope is gentler
                // than 30 degrees. With nz = 52429 (0.8), a move of 10000 shrinks to 8000 and then
                // 4000.
                const int32_t f = nz > kCos30 ? 65536 : 32768;
                p = Vec3{c.x + mul16(mul16(p.x - c.x, nz), f), c.y + mul16(mul16(p.y - c.y, nz), f),
                         c.z + mul16(mul16(p.z - c.z, nz), f)};
                // The shortened step ends at another point, so the height and record read before
                // no longer apply.
                g = groundHeightAt(p.x, p.y, p.z + kHeroHeight);
                ground = groundRecord;
                if (static_cast<int64_t>(g) - c.z <= kHeroStep) p.z = g, v.z = 0;
            } else if (static_cast<int64_t>(g) - c.z <= kStepHeight) {
                p.z = g, v.z = 0;
            }
        } else if (steep) {
            p = Vec3{c.x + mul16(p.x - c.x, nz), c.y + mul16(p.y - c.y, nz), c.z + mul16(p.z - c.z, nz)};
            g = groundHeightAt(p.x, p.y, p.z + kHeroHeight);
            ground = groundRecord;
            // Measured from his old height, not from p.z. If the ground lies deeper than that and
            // below p.z, he is left in the air and onGroundByte will come out 0.
            if (g > p.z || static_cast<int64_t>(c.z) - g <= kHeroStep) p.z = g, v.z = 0;
        } else if (g > p.z || static_cast<int64_t>(c.z) - g <= kStepHeight) {
            // From z = 100000, ground at 70000 is followed, being 30000 down; ground at 60000 is
            // not, unless p.z has already sunk below it.
            p.z = g, v.z = 0;
        }
    }

    // Compared in units of 1/256 m. A smaller change skips the corner probes and the body test,
    // but is still stored below.
    const bool moved = (p.x >> 8) != (c.x >> 8) || (p.y >> 8) != (c.y >> 8) || (p.z >> 8) != (c.z >> 8);
    if (moved) {
        if (state == HeroStand || state == HeroWalk || state == HeroRun || state == HeroFall) {
            // Corners of the body over a rise push him away from them, from the next frame on.
            static const int32_t kSigns[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
            for (const auto& s : kSigns) {
                const int32_t h = groundHeightAt(p.x + s[0] * kEdgeOffset, p.y + s[1] * kEdgeOffset, p.z + kHeroHeight);
                // Corners on one side add up on that axis and cancel on the other: with a rise
                // along +x, v.x loses 1310 and v.y is unchanged.
                if (static_cast<int64_t>(h) - g > kStepHeight) {
                    v.x -= s[0] * kEdgePush;
                    v.y -= s[1] * kEdgePush;
                }
            }
        }
        if (!canStandAt(p.x, p.y, p.z)) {
            if (stepBlocked(p, v, c) != 0) return 1;
        }
    }

    standingGround = ground;
    standingGroundHeight = g;
    physPosition = p;
    velocity[0] = v.x, velocity[1] = v.y, velocity[2] = v.z;
    return 0;
}

// Looks for a way on when the body test fails at p. It returns 0 with p and v changed to a free
// position, or 1 when there is none. It must follow the failed canStandAt directly, since it reads
// the box that test hit.
int32_t Hero::stepBlocked(Vec3& p, Vec3& v, const Vec3& c) {
    CollisionWorld* world = level ? level->collision : nullptr;
    if (world && world->lastHitKind == kHitBox && world->lastHitBox) {
        // Near the end of a face he walks into, he drifts round its corner.
        const CollisionBox& box = *world->lastHitBox;
        const int32_t dx = dir8X(facing), dy = dir8Y(facing);
        const auto drift = [this](int32_t sideKind, int32_t pos, int32_t lo, int32_t hi, int32_t& vel) {
            // For side kind 3 the margin is 0 unless trapAreaSlowed is set, so he drifts only once
            // he is past the end of the face.
            const int32_t margin = sideKind == 3 && !trapAreaSlowed ? 0 : kCornerMargin;
            const int64_t middle = (static_cast<int64_t>(lo) + hi) / 2;
            if (pos > middle) {
                // On a face from 0 to 200000, position 185000 lies past 179029, so vel gains 2621
                // toward the upper end. The limit is tested before adding, so vel can finish
                // slightly above it.
                if (static_cast<int64_t>(pos) > static_cast<int64_t>(hi) - margin && vel < kCornerDriftMax) vel += kCornerDrift;
            } else if (static_cast<int64_t>(pos) < static_cast<int64_t>(lo) + margin && vel > -kCornerDriftMax) {
                vel -= kCornerDrift;
            }
        };
        if (dx != 0) drift(box.sideKinds[dx > 0 ? 1 : 2], p.y, box.minY, box.maxY, v.y);
        if (dy != 0) drift(box.sideKinds[dy > 0 ? 3 : 4], p.x, box.minX, box.maxX, v.x);
    }

    collisionStatus = kBlocked;
    const Vec3 m{static_cast<int32_t>((static_cast<int64_t>(c.x) + p.x) / 2),
                 static_cast<int32_t>((static_cast<int64_t>(c.y) + p.y) / 2),
                 static_cast<int32_t>((static_cast<int64_t>(c.z) + p.z) / 2)};
    struct Try {
        int32_t axis;  // 0 x, 1 y, 2 z
        int32_t value;
        int32_t status;
    };
    // The order is the preference: give up y, then x, then half of either, and the vertical move
    // last. Each try starts again from p with one coordinate replaced, and the first free one
    // wins.
    const Try tries[6] = {{1, c.y, kStoppedInY}, {0, c.x, kStoppedInX}, {1, m.y, kStoppedInY},
                          {0, m.x, kStoppedInX}, {2, c.z, kStoppedInZ}, {2, m.z, kStoppedInZ}};
    for (const Try& t : tries) {
        Vec3 q = p;
        (t.axis == 0 ? q.x : t.axis == 1 ? q.y : q.z) = t.value;
        if (!canStandAt(q.x, q.y, q.z)) continue;
        // The status names the axis given up, which integrateMovement uses to decide on a wall
        // grab. Speed on that axis is cleared, including any corner drift just added.
        collisionStatus = t.status;
        p = q;
        (t.axis == 0 ? v.x : t.axis == 1 ? v.y : v.z) = 0;
        return 0;
    }
    collisionStatus = kStuck;
    for (int32_t& w : velocity) w = 0;
    // Written straight to physPosition, because the caller returns on 1 without storing p. If the
    // midpoint is blocked too, he does not move.
    if (canStandAt(m.x, m.y, m.z)) physPosition = m;
    return 1;
}

// Adds the steering push toward a, then bends the existing velocity by how sharp the turn is.
// Heading 0 points along -y and 1024 along +x, hence the sine on x and the negated cosine on y.
void Hero::steerToward(int32_t a) {
    const int64_t push = 5 * static_cast<int64_t>(speedFactor);
    acceleration[0] += static_cast<int32_t>((push * (sinFixed(a) * 16)) >> 16);
    acceleration[1] += static_cast<int32_t>((push * (-cosFixed(a) * 16)) >> 16);
    targetHeading = a;
    if (a == facing) {
        velocity[2] = 0;
        return;
    }
    // In eighths of a turn: from three up he stops dead, at two he keeps half his speed, and below
    // that all of it. The push added above remains in each case.
    const int32_t d = octantDifference(a, facing);
    if (d >= 3) {
        for (int32_t& w : velocity) w = 0;
        return;
    }
    turnVelocityToward(a, d == 2);
}

void Hero::turnVelocityToward(int32_t a, bool halve) {
    int64_t s = horizontalSpeed(velocity);
    if (halve) s /= 2;
    // The speed is held in 64 bits and must be limited before it is narrowed for alongX and
    // alongY.
    if (s > INT32_MAX) s = INT32_MAX;
    velocity[0] = alongX(static_cast<int32_t>(s), a);
    velocity[1] = alongY(static_cast<int32_t>(s), a);
    velocity[2] = 0;
}

// Tests x and y separately, one full velocity step ahead, so at a drop he loses only the axis that
// leads over it and can still move along the edge. Rising ground stops nothing.
void Hero::stopAtSteps() {
    Level* lv = currentLevel();
    if (!lv) return;
    const int32_t px = physPosition.x, py = physPosition.y, pz = physPosition.z;
    const int32_t gx = lv->groundHeight(px + velocity[0], py, pz + kHeroHeight);
    const int32_t gy = lv->groundHeight(px, py + velocity[1], pz + kHeroHeight);
    if (pz > gx && static_cast<int64_t>(pz) - gx >= kHeroStep) velocity[0] = 0;
    if (pz > gy && static_cast<int64_t>(pz) - gy >= kHeroStep) velocity[1] = 0;
}

// Considers only the nearest character, and expects p in world units, not fixed point. With a
// crate in hand, a character near the crate counts as in the way too.
Npc* Hero::characterInTheWay(const Vec3& p) {
    Level* lv = currentLevel();
    if (!lv || lv->secondScriptFlagByte) return nullptr;
    Npc* c = lv->nearestNpc(this, nullptr);
    if (!c || c->canBeBumped() == 0) return nullptr;
    if (c->isNear(p, 40)) return c;
    if (!isCrate(heldObject)) return nullptr;
    const Vec3 point = heldPoint(Vec3{boneVector.x + handPosition.x, boneVector.y + handPosition.y, boneVector.z + handPosition.z});
    return c->isNear(point, 40) ? c : nullptr;
}

namespace {

// The hero moves away from c: it lies nearer his position than the point.
bool movingAway(const Hero& hero, const Npc& c, const Vec3& p) {
    return squaredXY(c.x, c.y, hero.x, hero.y) < squaredXY(c.x, c.y, p.x, p.y);
}

bool inCombat(const Npc& c) { return c.controller && c.controller->kind() == kControllerCombatGroup; }

// A knock-down from behind: he falls forward, along the hero's heading.
void knockOverForward(Npc& c, int32_t h) {
    c.setAnimation(72, 17);
    // Tested before the state is overwritten: a character already in state 19 goes down without
    // the cry.
    if (c.state != 19) c.playFallCry();
    c.heading = reduced(h);
    c.state = 20;
}

}  // namespace

// Without allAxes the vertical speed survives, so a fall goes on, and p is left for the caller to
// set. speed is cleared as well, because the caller holds it by reference.
void Hero::stopBump(Vec3& p, Vec3& v, int32_t& speed, bool allAxes) {
    velocity[0] = velocity[1] = 0;
    acceleration[0] = acceleration[1] = 0;
    if (allAxes) {
        velocity[2] = acceleration[2] = 0;
        p = physPosition;
        v = Vec3{};
    } else {
        v.x = v.y = 0;
    }
    speed = 0;
}

// Either deals with a character in the way or, if there is none, watches for one that may step
// aside. The skipped states and an opponent within these paired moves may overlap him without a
// bump. Moving away ends the check altogether.
void Hero::handleCharacterBump(Vec3& proposed, Vec3& v, int32_t& speed) {
    const Vec3 pw{fixedToWorld(proposed.x), fixedToWorld(proposed.y), fixedToWorld(proposed.z)};
    const bool skipBump = state == HeroKillMove || state == HeroCounterStep || state == HeroGrabbedByFoe ||
                          (state >= HeroHeavySequenceFirst && state <= HeroKillSlowMotion);
    if (!skipBump) {
        Npc* c = characterInTheWay(pw);
        const bool fight = isInFightMode();
        const bool partnered = c && fight && c == opponent &&
                               (pairedMove == 11 || pairedMove == 15 || pairedMove == 17 || pairedMove == 18);
        if (c && !partnered) {
            if (movingAway(*this, *c, pw)) return;
            bumpInto(c, proposed, v, speed);
            return;
        }
    }
    watchForSidestep();
}

// Works through the characters met in this frame. Most branches settle the matter and return; only
// a character that is knocked over from behind or yields to a push lets the loop look for another.
void Hero::bumpInto(Npc* c, Vec3& p, Vec3& v, int32_t& speed) {
    Level* lv = currentLevel();
    // Each character is met once a frame: one that neither gives way nor
    // changes cannot hold the loop.
    constexpr int32_t kMetLimit = 16;
    const Npc* met[kMetLimit];
    int32_t metCount = 0;
    while (c && metCount < kMetLimit) {
        met[metCount++] = c;
        const bool fight = isInFightMode();
        const bool holdsCrate = isCrate(heldObject);
        if (c->classMask == 2 && lv && lv->alarm) lv->alarm->addNoise(0, c->x, c->y, c->z);
        if (fight) {
            stopBump(p, v, speed, false);
            p = physPosition;
            return;
        }
        // A member of a combat group stops him instead of giving way, unless he holds a crate. In
        // the air he is set on the ground and knocked down; otherwise he plays the bump, which is
        // not restarted while animation 55 runs.
        if (inCombat(*c) && !holdsCrate) {
            stopBump(p, v, speed, false);
            p.x = physPosition.x, p.y = physPosition.y;
            if (state == HeroJump || state == HeroFall) {
                if (!isDyingAnimation(currentAnimationId())) {
                    const int32_t g = groundHeightAt(physPosition.x, physPosition.y, physPosition.z + kHeroHeight);
                    physPosition.z = g;
                    p.z = g;
                    setAnimation(207, 17);
                    setState(HeroKnockedDown);
                    bumpHeading = facing;
                }
            } else if (currentAnimationId() != 55) {
                setAnimation(55, 1);
                setState(HeroBump);
                bumpHeading = facing;
            }
            return;
        }
        // In the air, or with such an object in hand, he knocks the character down and keeps his
        // own motion. The level's unique character is exempt and goes on to the tests below.
        if (!lv || c != lv->uniqueNpc) {
            if (state == HeroJump || state == HeroFall || (heldObject && (heldObject->classMask & 0x01))) {
                c->knockDown(facing);
                return;
            }
        }
        if (heldObject && (heldObject->classMask & 0x80)) {
            // The quarter turn added brings the angle into line with headings, so b is the
            // direction from him to the character.
            int32_t h = facing, b = atan2Fixed(c->x - x, c->y - y) + 1024;
            unwrapPair(h, b);
            // Only a character within an eighth of a turn of his facing blocks the push: facing 0,
            // one at 400 stops him and one at 600 does not.
            if (std::abs(b - h) <= 512 && state == HeroPushHeavy) {
                stopBump(p, v, speed, true);
                setState(HeroHoldHeavy);
                setAnimation(274, 17);
            }
            return;
        }
        // While this is not 0, watchForSidestep does nothing, so a bump is not followed at once by
        // a sidestep.
        bumpCooldown = 20;
        int32_t h = facing, b = atan2Fixed(c->x - x, c->y - y) + 1024, n = c->heading;
        unwrapPair(h, b);
        int32_t hn = facing;
        unwrapPair(hn, n);
        // A quarter turn toward the side the character is on, and a local that hides the member of
        // the same name. Facing 4000 with the character at 100, b is 4196 and the result 5024,
        // passed on unreduced.
        const int32_t pushHeading = h < b ? h + 1024 : h - 1024;
        if (c->acceptsTakedown(h, b) == 0) {
            stopBump(p, v, speed, false);
            p = physPosition;
            if (currentAnimationId() != 55) {
                bumpHeading = facing;
                // A character with either mark still stops him, but he does not go into the bump
                // state.
                if (!(c->flags & kEntityNoBump) && !(c->classMask & 0x40)) {
                    setAnimation(55, 1);
                    setState(HeroBump);
                }
            }
            return;
        }
        // Headings less than a quarter turn apart mean he comes from behind; a roll below 20 then
        // trips the character forward.
        if (!fight && std::abs(hn - n) < 1024 && (lv ? lv->random(0, 100) : 0) < 20) {
            if (currentAnimationId() != 108) setAnimation(108, 1);
            if (!(c->flags & 0x10400000) && c->state != 20) knockOverForward(*c, h);
        } else {
            const int32_t answer = c->onPushed(h, pushHeading, 10, state == HeroJump ? 1 : 0, 0);
            if (answer == 0) {
                if (!fight && currentAnimationId() != 108) setAnimation(108, 1);
                c->knockDown(h);
                return;
            }
            if (!fight && currentAnimationId() != 109) {
                // speed was measured before the cap, so this asks whether he was pressing on
                // faster than the level walking cap. If not, the lighter animation is picked by
                // the side the character is on.
                if (speed > speedFactor * 40 || c->state == 20) {
                    setAnimation(109, 1);
                } else {
                    const int32_t side = h < b ? 44 : 43;
                    if (currentAnimationId() != side) setAnimation(side, 1);
                }
            }
        }
        // Asked again, because the push may have moved this character or left another one nearest.
        // Meeting one already dealt with ends the loop.
        c = characterInTheWay(Vec3{fixedToWorld(p.x), fixedToWorld(p.y), fixedToWorld(p.z)});
        if (!c || movingAway(*this, *c, Vec3{fixedToWorld(p.x), fixedToWorld(p.y), fixedToWorld(p.z)})) return;
        for (int32_t i = 0; i < metCount; i++) {
            if (met[i] == c) return;
        }
    }
}

// After a sustained run or walk, follows the nearest character from frame to frame and may make
// one that comes toward him step aside.
void Hero::watchForSidestep() {
    if (!(runFrames > 15 || walkFrames > 10) || bumpCooldown != 0) return;
    Level* lv = currentLevel();
    if (!lv) return;
    int32_t d2 = 0;
    Npc* c = lv->nearestNpc(this, &d2);
    const bool sameAsWatched = c && c == watchedCharacter;
    // Taken before the increment, so it holds the number of earlier repeats with the same
    // character.
    const int32_t count = watchedFrames;
    if (sameAsWatched) {
        watchedFrames++;
    } else {
        watchedCharacter = c;
        watchedFrames = 0;
    }
    watchedDistance = d2;

    if (!c || inCombat(*c) || c->health <= 0) return;
    if (c->state >= 13 && c->state <= 18) return;
    // The first sighting never counts, and from the eighth repeat on the chance is gone, so one
    // approach gets at most seven rolls.
    if (!sameAsWatched || count >= 7) return;
    if (d2 < 7001 || d2 > 59999) return;
    int32_t h = facing, n = c->heading;
    unwrapPair(h, n);
    // More than three eighths of a turn apart, so the two are roughly facing each other: 100
    // against 2100 passes, 100 against 1500 does not.
    if (std::abs(h - n) <= 1536) return;
    if (c->classMask & 0x470) return;
    if (lv->random(0, 100) >= (state == HeroWalk ? 10 : 30)) return;
    // Set as soon as the roll succeeds, even if the character's state then rules the sidestep out,
    // so the next roll has to wait.
    bumpCooldown = kBumpedCooldown;
    const bool scripted = c->state == 2 && c->waitTicks < c->waitLength;
    if (scripted || c->knockPhase != 0 || c->state == 19 || c->state == 20) return;
    // The old state is saved before 24 replaces it; in the reverse order it would be lost.
    c->previousState = c->state;
    c->state = 24;
    if (c->currentAnimationId() != 86) c->setAnimation(86, 17);
}
