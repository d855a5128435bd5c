/*
 * Swings a bob about a pivot by adding up gravity, velocity and angle tick by tick, while the
 * amplitude fixes where each swing turns. update first applies a scripted change if one is
 * running, then moves the angle, then tests the bob's place against the characters. The angle is
 * 16.16 in 4096ths of a turn, and bobPoint turns it into a position for both the hit test and the
 * ground mark, while render gets the same pose through matrices. restart returns to the values
 * that init stored, which is also how a load begins.
 */
#include "actors/objects/Pendulum.h"

#include "actors/npc/Npc.h"
#include "characters/hero/Hero.h"
#include "core/files/MemoryStream.h"
#include "core/sound/SoundPlayer.h"
#include "graphics/Renderer.h"
#include "graphics/meshes/MeshInstance.h"
#include "graphics/scene/ModelObject.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int32_t kLinkLength = 20971;  // 0.32 m
// The bob hits from 60 units below a character's z to 240 above it, and within 60 units to each
// side in x and y.
constexpr int32_t kHitBelow = 60;
constexpr int32_t kHitAbove = 240;
constexpr int32_t kHitAcross = 60;
constexpr int32_t kLethalDamage = 1000;
// The shove is table value x 1600 >> 16: a full 4096 gives 100 units.
constexpr int32_t kShove = 1600;  // 100 units with the 4096 table, >> 16
constexpr SoundId kKnockBackSound = 7;
constexpr int16_t kGroundMarkScale = 512;
constexpr int32_t kGroundMarkLift = 128;  // sixteenths
constexpr int32_t kChainHalfWidth = 4;
constexpr int32_t kChainRed = 127, kChainGreen = 63, kChainBlue = 0;
// Ring k of the chain stands (32768 - k x 2097100) >> 16 units below the pivot: 32 a link.
constexpr int64_t kChainRingStart = 32768;
constexpr int64_t kChainRingStep = 2097100;

// Drops the fraction and wraps into one turn. Negative angles work too: -1 becomes 4095.
int32_t angleUnits(int32_t angle) { return (angle >> 16) & 4095; }

}  // namespace

Pendulum::~Pendulum() {}

// The division comes before the shift, so the angle is a whole number of 4096ths: 90 degrees give
// 1024, and 1 degree gives 11. The shift is done unsigned so that a negative angle is well
// defined.
int32_t degreesToSwingAngle(int32_t degrees) {
    return static_cast<int32_t>(static_cast<uint32_t>(int64_t{degrees} * 4096 / 360) << 16);
}

int32_t Pendulum::init(int32_t px, int32_t py, int32_t pz, int32_t chainLinks, int32_t planeFlag,
                       int32_t swingGravity, int32_t, int32_t degrees, int32_t id, int32_t isLethal) {
    x = px;
    y = py;
    z = pz;
    pivot = worldToFixed(Vec3{px, py, pz});
    // The swing plane is one of two, a quarter turn apart.
    planeHeading = planeFlag ? 1024 : 0;
    setupAngle = degreesToSwingAngle(degrees);
    setupGravity = swingGravity;
    links = chainLinks;
    length = static_cast<int32_t>(int64_t{chainLinks} * kLinkLength);
    lethal = static_cast<uint8_t>(isLethal != 0);
    itemIndex = id;
    // Needs the set-up angle, the set-up gravity and the plane heading stored above.
    restart();
    active = 1;
    // A missing bob leaves the chain alone to draw.
    loadModel(lethal ? kLethalBobModel : kHarmlessBobModel);
    return 0;
}

// The bob starts at rest, as if it had just reached its positive end. A negative set-up angle
// works with positive gravity, since the first tick sees the angle rise and takes it for the
// negative end.
void Pendulum::restart() {
    angle = setupAngle;
    // Widened to 64 bits because the lowest 32-bit value has no positive counterpart; the result
    // is capped instead.
    amplitude = static_cast<int32_t>(std::min<int64_t>(std::llabs(int64_t{angle}), INT32_MAX));
    angularVelocity = 0;
    gravity = setupGravity;
    swingingBack = 1;
    heading = planeHeading + 1024;
}

void Pendulum::bobPoint(int32_t& bx, int32_t& by, int32_t& bz16) const {
    const int32_t a = angleUnits(angle);
    // The tables give 4096 for 1, so the length is divided by that beforehand. Up to 4095 of its
    // lowest part is lost: 10 links are 209710 long, the reach is 51, and the bob hangs 208896
    // below the pivot at angle 0.
    const int64_t reach = length >> 12;
    // A positive angle puts the bob on the negative side of the plane heading.
    const int64_t h = -sinFixed(a) * reach;
    bx = fixedToWorld(static_cast<int32_t>(pivot.x + ((h * cosFixed(planeHeading)) >> 12)));
    by = fixedToWorld(static_cast<int32_t>(pivot.y + ((h * sinFixed(planeHeading)) >> 12)));
    bz16 = static_cast<int32_t>(pivot.z - cosFixed(a) * reach);
}

int32_t Pendulum::update() {
    // A scripted change runs even on a pendulum that is not active, which is how a resting one can
    // be set going.
    if (rampTicks > 0) {
        rampTicks--;
        if (rampTicks == 0) {
            // The last tick takes the end values themselves, so rounding in the steps leaves no
            // remainder. The amplitude changes here, not during the ramp.
            angle = rampAngle;
            amplitude = static_cast<int32_t>(std::min<int64_t>(std::llabs(int64_t{rampAngle}), INT32_MAX));
            gravity = rampGravity;
        } else {
            // The steps are taken off, so a value that is to rise has a negative step.
            gravity = wrapSub(gravity, rampGravityStep);
            angle = wrapSub(angle, rampAngleStep);
        }
        // The angle is being led by the ramp, so no speed may build up from tick to tick.
        angularVelocity = 0;
        // A change that ends with neither amplitude nor gravity brings the pendulum to rest.
        active = amplitude != 0 || gravity != 0 ? 1 : 0;
        if (!active) return 0;
    } else if (active != 1) {
        return 0;
    }

    // The factor 16 lifts the table's 4096 to 65536, a 16.16 value. At a quarter turn with gravity
    // 2 the velocity changes by -2 units a tick, and a bob at rest moves by half of that, 1 unit,
    // in its first tick.
    const int64_t acc = -(int64_t{sinFixed(angleUnits(angle))} * 16 * gravity);
    const int64_t newAngle = int64_t{angle} + angularVelocity + (acc >> 1);
    int64_t newVelocity = int64_t{angularVelocity} + acc;
    // Speed is lost on the positive half of the swing. The swing does not die away from it,
    // because each turn below sets the angle back to the full amplitude.
    if (newAngle > 0) newVelocity = newVelocity * 127 / 128;
    if (swingingBack == 1 && newAngle > angle) {
        // The negative end: the swing turns back at exactly the amplitude.
        swingingBack = 0;
        heading = planeHeading + 3072;
        // In the second plane 1024 + 3072 makes a full turn, which becomes 0.
        if (heading >= 4096) heading -= 4096;
        angle = -amplitude;
        // The positive end mirrors the negative one. An angle that does not change counts as no
        // turn, so a bob hanging still at 0 stays there.
        angularVelocity = 0;
    } else if (swingingBack == 0 && newAngle < angle) {
        swingingBack = 1;
        heading = planeHeading + 1024;
        angle = amplitude;
        angularVelocity = 0;
    } else {
        angle = static_cast<int32_t>(newAngle);
        angularVelocity = static_cast<int32_t>(newVelocity);
    }

    int32_t bx, by, bz16;
    bobPoint(bx, by, bz16);
    strike(bx, by, fixedToWorld(bz16));
    return 0;
}

// Tests the bob's place at the end of the tick, not the way it took to get there.
int32_t Pendulum::strike(int32_t bx, int32_t by, int32_t bz) {
    auto meets = [&](const Entity& e) {
        return e.z - kHitBelow < bz && bz < e.z + kHitAbove && std::abs(e.x - bx) <= kHitAcross &&
               std::abs(e.y - by) <= kHitAcross;
    };
    Entity** npcs = level ? level->lists[kListNpcs] : nullptr;
    for (int32_t i = 0; npcs && i < level->listCounts[kListNpcs]; i++) {
        Npc* npc = static_cast<Npc*>(npcs[i]);
        if (!npc || !npc->isActive() || !meets(*npc)) continue;
        if (lethal) {
            // An NPC takes damage as a positive amount, the hero below as a negative one.
            npc->takeDamage(kLethalDamage, kDamagePendulum);
        } else if (npc->state != kNpcFall) {
            // Shoved along the bob's way, off its feet.
            npc->x += static_cast<int32_t>((int64_t{sinFixed(heading)} * kShove) >> 16);
            npc->y += static_cast<int32_t>((-int64_t{cosFixed(heading)} * kShove) >> 16);
            npc->startFall();
        }
    }
    Hero* hero = level ? level->hero : nullptr;
    if (!hero || !meets(*hero)) return 0;
    if (lethal) {
        hero->takeDamage(-kLethalDamage, kDamagePendulum);
        return 1;
    }
    // The hero is not moved here: the knock-back is marked as pending, with this pendulum as its
    // attacker. While he lowers himself to a ledge he is spared.
    if (hero->state != HeroLowerToLedge) {
        hero->attacker = this;
        hero->knockBackPending = 1;
        requestSound(kKnockBackSound);
    }
    return 0;
}

void Pendulum::render(Renderer& renderer) {
    Matrix& m = renderer.pushMatrix();
    Matrix place = Matrix::identity();
    place.m[9] = toSixteenths(x);
    place.m[10] = toSixteenths(y);
    place.m[11] = toSixteenths(z);
    // The plane is turned first and the swing then applied inside it, so the chain can be built
    // straight down the local z axis.
    rotateMatrixZ(place, planeHeading);
    rotateMatrixY(place, angleUnits(angle));
    multiplyMatrix(m, place);

    // The chain: a square tube, one ring of four a link.
    static constexpr int32_t kRing[4][2] = {
        {-kChainHalfWidth, 0}, {0, -kChainHalfWidth}, {kChainHalfWidth, 0}, {0, kChainHalfWidth}};
    Vertex rings[2][4] = {};
    // Announces the eight ring vertices; the same number is taken back after the chain.
    adjustLiveVertices(8);
    auto setRing = [&](Vertex (&ring)[4], int32_t height) {
        for (int k = 0; k < 4; k++) {
            ring[k].modelX = kRing[k][0];
            ring[k].modelY = kRing[k][1];
            ring[k].modelZ = height;
            renderer.transformVertex(ring[k]);
        }
    };
    setRing(rings[0], 0);
    // Two rings are enough, as the lower ring of one link is the upper ring of the next. Link 1
    // goes from ring 0 to ring 1, link 2 from ring 1 back to ring 0.
    for (int32_t i = 1; i <= links; i++) {
        Vertex (&a)[4] = rings[(i - 1) & 1];
        Vertex (&b)[4] = rings[i & 1];
        // The shift rounds down, so ring 1 stands at -32 and ring 10 at -320.
        setRing(b, static_cast<int32_t>((kChainRingStart - int64_t{i} * kChainRingStep) >> 16));
        for (int k = 0; k < 4; k++) {
            const int n = (k + 1) & 3;
            renderer.drawTriangle(a[k], a[n], b[n], kChainRed, kChainGreen, kChainBlue, false);
            renderer.drawTriangle(a[k], b[n], b[k], kChainRed, kChainGreen, kChainBlue, false);
        }
    }
    adjustLiveVertices(-8);

    Matrix& bob = renderer.pushMatrix();
    // The bob is drawn inside the chain's matrix, so moving it down by the length puts it at the
    // chain's end at any angle.
    translateMatrix(bob, 0, 0, -fixedToWorld(length));
    for (int32_t i = 0; i < meshCount; i++)
        if (meshes[i]) meshes[i]->draw(renderer, kDrawCullBackFaces, 1, 0);
    renderer.popMatrix();
    renderer.popMatrix();

    // The ground mark under the bob.
    ModelObject* shadow = level ? level->shadowModel : nullptr;
    if (!shadow) return;
    int32_t bx, by, bz16;
    bobPoint(bx, by, bz16);
    const int32_t ground = level->groundHeight(worldToFixed(bx), worldToFixed(by), bz16);
    shadow->transform.m[9] = toSixteenths(bx);
    shadow->transform.m[10] = toSixteenths(by);
    // Turns 16.16 metres into sixteenths of a world unit, cut to whole units, and lifts the mark 8
    // units off the ground. A ground at 1.5 m (98304) gives 2400, and with the lift 2528.
    shadow->transform.m[11] = static_cast<int32_t>(((int64_t{ground} * 100 >> 12) & ~int64_t{15}) + kGroundMarkLift);
    shadow->scale = kGroundMarkScale;
    shadow->flags |= kSceneDirty;
    shadow->draw(renderer, kDrawCullBackFaces, 0, 0);
}

// The record's size varies: active is written for a live pendulum, and the five values of the
// scripted change when there was one. load must ask the same questions in the same order.
int32_t Pendulum::save(MemoryStream& stream) const {
    stream.writeI32(static_cast<int32_t>(flags));
    if (isLive()) stream.writeU16(static_cast<uint32_t>(active));
    stream.writeU8(ramped);
    if (!ramped) return 1;
    stream.writeI32(rampTicks);
    stream.writeI32(rampGravity);
    stream.writeI32(rampAngle);
    stream.writeI32(rampGravityStep);
    stream.writeI32(rampAngleStep);
    return 1;
}

void Pendulum::load(MemoryStream& stream) {
    // Set before isLive is asked, as save wrote the flags ahead of the active value.
    flags = static_cast<uint32_t>(stream.readI32());
    // Swinging or not: the update swings only at 1.
    if (isLive()) active = stream.readU16() == 1 ? 1 : 0;
    ramped = stream.readU8() != 0 ? 1 : 0;
    // Comes before the scripted values, because it resets the angle, the amplitude and the gravity
    // that they replace.
    restart();
    if (!ramped) return;
    // A script's change sets its ticks and its gravity from 16-bit
    // arguments. The steps and the angle stand as stored: the update takes
    // them off with wrapping, and the swing works them in 64 bits.
    rampTicks = std::clamp<int32_t>(stream.readI32(), 0, INT16_MAX);
    rampGravity = std::clamp<int32_t>(stream.readI32(), INT16_MIN, INT16_MAX);
    rampAngle = stream.readI32();
    rampGravityStep = stream.readI32();
    rampAngleStep = stream.readI32();
    angle = rampAngle;
    amplitude = static_cast<int32_t>(std::min<int64_t>(std::llabs(int64_t{rampAngle}), INT32_MAX));
    gravity = rampGravity;
}
