// The ledge, beam, rope and wall probes: until their searches come, each
// answers from the hero's probeAnswers record (nothing found unless a
// caller set an answer) and counts its calls.
#include "characters/hero/Hero.h"

#include "characters/EightDirectionTable.h"
#include "characters/hero/HeroSteps.h"

namespace {

constexpr int32_t kDropBack = 20971;  // 0.32 m

}  // namespace

void boxEdgePoint(Vec3& out, const CollisionBox& box, int32_t heading, int32_t offset, int32_t centred) {
    const int32_t midX = static_cast<int32_t>((static_cast<int64_t>(box.minX) + box.maxX) / 2);
    const int32_t midY = static_cast<int32_t>((static_cast<int64_t>(box.minY) + box.maxY) / 2);
    switch (heading) {
        case 0: out.y = box.maxY + offset; break;
        case 1024: out.x = box.minX - offset; break;
        case 2048: out.y = box.minY - offset; break;
        case 3072: out.x = box.maxX + offset; break;
        default: return;
    }
    if (!centred) return;
    if (heading == 0 || heading == 2048) out.x = midX;
    else out.y = midY;
}

int32_t Hero::tryHangWhenSteppingOff(int32_t) {
    probeAnswers.hangWhenSteppingOffCalls++;
    if (probeAnswers.hangWhenSteppingOff && probeAnswers.hangState >= 0) setState(probeAnswers.hangState);
    return probeAnswers.hangWhenSteppingOff;
}

int32_t Hero::tryHangOnTurnBack() {
    probeAnswers.hangOnTurnBackCalls++;
    return probeAnswers.hangOnTurnBack;
}

int32_t Hero::tryGrabLedgeAhead() {
    probeAnswers.grabLedgeAheadCalls++;
    return probeAnswers.grabLedgeAhead;
}

int32_t Hero::tryLowerToLedge(int32_t, int32_t, int32_t, int32_t) { return probeAnswers.lowerToLedge; }

int32_t Hero::findLedgeBelow() { return probeAnswers.findLedgeBelow; }

int32_t Hero::probeLedgeAhead(const Vec3& p, int32_t a, int32_t b, EdgeProbe& out) {
    probeAnswers.ledgeAheadCalls++;
    probeAnswers.ledgeAheadPoint = p;
    probeAnswers.ledgeAheadDirection[0] = a;
    probeAnswers.ledgeAheadDirection[1] = b;
    ledgeNode = probeAnswers.ledgeProbe.box;
    out = probeAnswers.ledgeProbe;
    return probeAnswers.ledgeAhead;
}

int32_t Hero::probeLedgeLow(const Vec3&, int32_t, int32_t, EdgeProbe& out) {
    out = probeAnswers.ledgeProbe;
    return probeAnswers.ledgeLow;
}

int32_t Hero::probeBesideNarrowBox(const CollisionBox*, int32_t a, int32_t b) {
    if (a == 0 && b == 0) return -1;
    return probeAnswers.besideNarrowBox;
}

int32_t Hero::probeWallType(int32_t, int32_t, int32_t, int32_t, CollisionHit*) { return probeAnswers.wallType; }

int32_t Hero::canClimbWallAt(int32_t, int32_t, int32_t, int32_t) { return probeAnswers.climbWallAt; }

int32_t Hero::grabWallInAir(const Vec3&) {
    probeAnswers.grabWallInAirCalls++;
    if (!probeAnswers.grabWallInAir) return 0;
    wallProbe[0] = probeAnswers.wallHeading;
    wallProbe[1] = probeAnswers.wallKind;
    return 1;
}

int32_t Hero::tryVaultUp() { return probeAnswers.vaultUp; }

int32_t Hero::tryStartClimb(int32_t) { return probeAnswers.startClimb; }

void Hero::sideJump(int32_t, int32_t) {}

// A step backward against the facing, into a fall.
int32_t Hero::dropOffEdge() {
    probeAnswers.dropOffEdgeCalls++;
    physPosition.x -= dir4X(facing) * kDropBack;
    physPosition.y -= dir4Y(facing) * kDropBack;
    for (int32_t& v : velocity) v = 0;
    startFall(*this, 19);
    return 1;
}

void Hero::alignToLedge() { probeAnswers.alignToLedgeCalls++; }

int32_t Hero::tryClimbOntoBeam() {
    probeAnswers.climbOntoBeamCalls++;
    return probeAnswers.climbOntoBeam;
}

int32_t Hero::tryGrabRope() {
    probeAnswers.grabRopeCalls++;
    return probeAnswers.grabRope;
}
