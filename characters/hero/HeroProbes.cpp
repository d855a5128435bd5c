// The hero's probes of the level's boxes: the vault, the drop, the side
// jump and the wall grabs; the ledges at hand height and low ahead, the
// hang when he steps off or turns back, the beam below his feet, the hang
// face he lands on, the ropes in reach and the room beyond a narrow box.
#include "characters/hero/Hero.h"

#include "actors/objects/Rope.h"
#include "characters/EightDirectionTable.h"
#include "characters/hero/HeroSteps.h"
#include "characters/hero/HeroUnits.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/Level.h"

#include <algorithm>

namespace {

// Distances in 16.16 metres, as the probes have them.
constexpr int32_t kDropBack = 20971;        // 0.32 m
constexpr int32_t kVaultAhead = 34078;      // 0.52 m
constexpr int32_t kVaultUp = 123863;        // 1.89 m, also the hands below a ledge's top
constexpr int32_t kSideJumpSpeed = 3932;    // 0.06 m a frame
constexpr int32_t kWallReach = 41943;       // 0.64 m
constexpr int32_t kWallBack = 10485;        // 0.16 m
constexpr int32_t kKneeHeight = 10485;      // 0.16 m
constexpr int32_t kChestHeight = 73400;     // 1.12 m
constexpr int32_t kWallGrabHeight = 31457;  // 0.48 m
constexpr int32_t kOffFace = 20971;         // 0.32 m
constexpr int32_t kLedgeHalf = 16384;       // 0.25 m
constexpr int32_t kLedgeWiden = 41943;      // 0.64 m across both sides together
constexpr int32_t kHandBandLow = 76021;     // 1.16 m
constexpr int32_t kHandBandHigh = 138935;   // 2.12 m
constexpr int32_t kLowBand = 83886;         // 1.28 m, also the short hang
constexpr int32_t kRoomBack = 21626;        // 0.33 m
constexpr int32_t kHangRoom = 117964;       // 1.8 m
constexpr int32_t kOnTopPast = 20971;       // 0.32 m
constexpr int32_t kHandsOff = 5242;         // 0.08 m
constexpr int32_t kInFront = 16384;         // 0.25 m
constexpr int32_t kNarrowBeam = 11796;      // 0.18 m
constexpr int32_t kBackOff = 10485;         // 0.16 m
constexpr int32_t kBeamSide = 10485;        // 0.16 m
constexpr int32_t kBelowFeet = 117964;      // 1.8 m
constexpr int32_t kLedgeInside = 18350;     // 0.28 m
constexpr int32_t kHighDrop = 262144;       // 4 m
constexpr int32_t kTurnBackOff = 31457;     // 0.48 m
constexpr int32_t kStepOffShift = 31457;    // 0.48 m
constexpr int32_t kBeamReach = 41943;       // 0.64 m
constexpr int32_t kBeamAbove = 117964;      // 1.8 m
constexpr int32_t kRopeHands = 58982;       // 0.9 m
constexpr int32_t kNarrowBox = 83886;       // 1.28 m
constexpr int32_t kBesideNear = 62914;      // 0.96 m
constexpr int32_t kBesideFar = 104857;      // 1.6 m
constexpr int32_t kClimbUpTime = 2048;      // the third frame of the climb onto a ledge

int32_t sign(int32_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

int32_t middle(int32_t lo, int32_t hi) { return static_cast<int32_t>((static_cast<int64_t>(lo) + hi) / 2); }

// A beam runs along x when it is at least as long in x as in y.
bool beamAlongX(const CollisionBox& box) {
    return static_cast<int64_t>(box.maxX) - box.minX >= static_cast<int64_t>(box.maxY) - box.minY;
}

bool isBeam(const CollisionBox* box) { return box && box->kind == kBoxKindBeam; }

bool isNarrowBeam(const CollisionBox& box) {
    const int64_t sizeX = static_cast<int64_t>(box.maxX) - box.minX, sizeY = static_cast<int64_t>(box.maxY) - box.minY;
    return box.kind == kBoxKindBeam && std::min(sizeX, sizeY) < kNarrowBeam;
}

// The quadrant step of a heading: (0, -1), (1, 0), (0, 1) or (-1, 0).
struct Step {
    int32_t a, b;
};
Step quadrantStep(int32_t heading) { return Step{dir4X(heading), dir4Y(heading)}; }

// The box in the world's list that a cast met, or null.
CollisionBox* boxMet(const CollisionHit& hit) { return hit.kind == kHitBox ? hit.box : nullptr; }

CollisionWorld* worldOf(const Hero& h) { return h.level ? h.level->collision : nullptr; }

}  // namespace

void boxEdgePoint(Vec3& out, const CollisionBox& box, int32_t heading, int32_t offset, int32_t centred) {
    switch (heading) {
        case 0: out.y = box.maxY + offset; break;
        case 1024: out.x = box.minX - offset; break;
        case 2048: out.y = box.minY - offset; break;
        case 3072: out.x = box.maxX + offset; break;
        default: return;
    }
    if (!centred) return;
    if (heading == 0 || heading == 2048) out.x = middle(box.minX, box.maxX);
    else out.y = middle(box.minY, box.maxY);
}

// Room to stand on what lies ahead at chest height lets him vault onto it.
int32_t Hero::tryVaultUp() {
    const Step q = quadrantStep(facing);
    if (!canStandAt(physPosition.x + q.a * kVaultAhead, physPosition.y + q.b * kVaultAhead, physPosition.z + kVaultUp))
        return 0;
    setAnimation(25, kPlayLoopForward);
    setState(HeroVaultUp);
    return 1;
}

// A step backward against the facing, into a fall.
int32_t Hero::dropOffEdge() {
    physPosition.x -= dir4X(facing) * kDropBack;
    physPosition.y -= dir4Y(facing) * kDropBack;
    for (int32_t& v : velocity) v = 0;
    startFall(*this, 19);
    return 1;
}

void Hero::sideJump(int32_t quadrant, int32_t mirrored) {
    const int32_t index = (quadrant & 3) * 2;
    velocity[0] = kEightDirectionX[index] * kSideJumpSpeed;
    velocity[1] = kEightDirectionY[index] * kSideJumpSpeed;
    velocity[2] = 0;
    setAnimation(mirrored ? 28 : 27, kPlayLoopForward);
    setState(HeroSideJump);
}

// The x axis is asked first, so a diagonal heading meets an x face before a y face.
int32_t Hero::probeWallType(int32_t h, int32_t px, int32_t py, int32_t pz, CollisionHit* out) {
    CollisionWorld* world = worldOf(*this);
    if (!world) return -1;
    const int32_t dx = dir8X(h), dy = dir8Y(h);
    CollisionHit hit{};
    int32_t side = 0;
    if (dx > 0) {
        world->castPlusX(hit, px, py, pz, px + kWallReach);
        side = 1;
    } else if (dx < 0) {
        world->castMinusX(hit, px, py, pz, px - kWallReach);
        side = 2;
    }
    if (!boxMet(hit) && dy > 0) {
        world->castPlusY(hit, px, py, pz, py + kWallReach);
        side = 3;
    } else if (!boxMet(hit) && dy < 0) {
        world->castMinusY(hit, px, py, pz, py - kWallReach);
        side = 4;
    }
    CollisionBox* box = boxMet(hit);
    if (!box) return -1;
    if (out) *out = hit;
    return box->sideKinds[side];
}

int32_t Hero::canClimbWallAt(int32_t h, int32_t px, int32_t py, int32_t pz) {
    if (probeWallType(h, px, py, pz + kKneeHeight, nullptr) != 8) return -1;
    CollisionHit chest{};
    if (probeWallType(h, px, py, pz + kChestHeight, &chest) != 8) return -2;
    if (!canStandAt(px, py, pz)) return -3;
    ::takeStandingNode(*this, chest.box);
    return 0;
}

// Onto the wall one velocity step ahead.
int32_t Hero::tryStartClimb(int32_t animationId) {
    const Vec3& p = physPosition;
    if (canClimbWallAt(facing, p.x + velocity[0], p.y + velocity[1], p.z + velocity[2]) != 0) return 0;
    setAnimation(animationId, kPlayLoopForward);
    setState(HeroClimbStep);
    return 1;
}

// Where the pad points, a face met at waist height is taken: a ledge face
// to hang from, or a climbable wall. A y face met replaces an x face.
int32_t Hero::grabWallInAir(const Vec3& before) {
    CollisionWorld* world = worldOf(*this);
    if (!world) return 0;
    const int32_t dx = dir8X(targetHeading), dy = dir8Y(targetHeading);
    const int32_t zq = before.z + kWallGrabHeight;
    CollisionBox* box = nullptr;
    int32_t heading = -1;
    CollisionHit hit{};
    auto take = [&](int32_t faceHeading, int32_t side) {
        if (!boxMet(hit)) return;
        box = hit.box;
        heading = faceHeading;
        wallProbe[0] = faceHeading;
        wallProbe[1] = box->sideKinds[side];
        wallHit = hit;
    };
    if (dx > 0) {
        world->castPlusX(hit, before.x - kWallBack, before.y, zq, before.x + kWallReach);
        take(1024, 1);
    } else if (dx < 0) {
        world->castMinusX(hit, before.x + kWallBack, before.y, zq, before.x - kWallReach);
        take(3072, 2);
    }
    if (dy > 0) {
        world->castPlusY(hit, before.x, before.y - kWallBack, zq, before.y + kWallReach);
        take(2048, 3);
    } else if (dy < 0) {
        world->castMinusY(hit, before.x, before.y + kWallBack, zq, before.y - kWallReach);
        take(0, 4);
    }
    if (!box) return 0;
    if (wallProbe[1] == 5) {
        ::takeStandingNode(*this, box);
        facing = targetHeading = heading;
        boxEdgePoint(physPosition, *box, heading, kOffFace, 1);
        stopMoving(*this);
        setAnimation(77, kPlayLoopForward);
        setState(HeroHangFaceHold);
        return 1;
    }
    if (wallProbe[1] != 8) return 0;
    Vec3 onWall = physPosition;
    boxEdgePoint(onWall, *box, heading, kOffFace, 0);
    if (canClimbWallAt(heading, onWall.x, onWall.y, onWall.z) != 0) return 0;
    facing = targetHeading = heading;
    stopMoving(*this);
    physPosition = onWall;
    setAnimation(237, kPlayLoopForward);
    setState(HeroWallClimb);
    return 1;
}

namespace {

// What both ledge probes first ask: a box top in the band of heights ahead
// whose face looks back at him. The box found is kept as the ledge node.
bool edgeFacingBack(Hero& h, const Vec3& p, int32_t a, int32_t b, bool widened, int32_t lowZ, int32_t highZ, EdgeProbe& out) {
    h.ledgeNode = nullptr;
    CollisionWorld* world = worldOf(h);
    if (!world) {
        out = EdgeProbe{};
        return false;
    }
    const int32_t hx = widened ? std::abs(a) * kLedgeWiden / 2 + kLedgeHalf : kLedgeHalf;
    const int32_t hy = widened ? std::abs(b) * kLedgeWiden / 2 + kLedgeHalf : kLedgeHalf;
    const int32_t cx = p.x + a * kLedgeWiden / 4, cy = p.y + b * kLedgeWiden / 4;
    const AxisBox probe{cx - hx, cx + hx, cy - hy, cy + hy, lowZ, highZ};
    if (!world->probeEdges(Vec3{a, b, -1}, probe, out)) return false;
    h.ledgeNode = out.box;
    return out.sumZ > 0 && sign(out.sumX) == -a && sign(out.sumY) == -b;
}

}  // namespace

// The top edge of a ledge ahead at hand height, with a face that looks back
// at him, and the room below it to hang: 1 found (2 in the found flag for
// room for a short hang only), 0 not.
int32_t Hero::probeLedgeAhead(const Vec3& p, int32_t a, int32_t b, EdgeProbe& out) {
    const bool onBeam = state == HeroBalance || state == HeroBeamTurn || state == HeroRaisedOnBeam;
    if (!edgeFacingBack(*this, p, a, b, !onBeam, p.z + kHandBandLow, p.z + kHandBandHigh, out)) return 0;
    CollisionWorld* world = worldOf(*this);
    const int32_t rx = out.limitX - a * kRoomBack, ry = out.limitY - b * kRoomBack;
    AxisBox room{rx - kLedgeHalf, rx + kLedgeHalf, ry - kLedgeHalf, ry + kLedgeHalf, out.limitZ - kHangRoom, out.limitZ};
    if (!world->collideBox(room)) return 1;
    room.minZ = out.limitZ - kLowBand;
    if (world->collideBox(room)) return 0;
    out.found = 2;
    return 1;
}

// A box top ahead below his chest with room to stand on it past its edge.
int32_t Hero::probeLedgeLow(const Vec3& p, int32_t a, int32_t b, EdgeProbe& out) {
    if (!edgeFacingBack(*this, p, a, b, true, p.z, p.z + kLowBand, out)) return 0;
    return canStandAt(out.limitX + a * kOnTopPast, out.limitY + b * kOnTopPast, out.limitZ) ? 1 : 0;
}

// Hands on the edge ahead, hanging below it.
int32_t Hero::tryGrabLedgeAhead() {
    const Step q = quadrantStep(facing);
    EdgeProbe edge{};
    if (!probeLedgeAhead(physPosition, q.a, q.b, edge) || edge.found != 1) return 0;
    ::takeStandingNode(*this, ledgeNode);
    physPosition = Vec3{edge.limitX - q.a * kHandsOff, edge.limitY - q.b * kHandsOff, edge.limitZ - kVaultUp};
    stopMoving(*this);
    facing = targetHeading = squaredHeading(facing);
    const int32_t animationId = state == HeroJump || state == HeroKillMove ? 23 : state == HeroWallRunUp ? 31 : 24;
    setAnimation(animationId, kPlayLoopForward);
    setState(HeroHang);
    return 1;
}

// A narrow beam is hung from; a wider beam or a wall top is climbed onto.
int32_t Hero::tryClimbOntoBeam() {
    const Step q = quadrantStep(facing);
    EdgeProbe edge{};
    if (!probeLedgeLow(physPosition, q.a, q.b, edge) || !ledgeNode) return 0;
    CollisionBox& box = *ledgeNode;
    if (!canStandAt(physPosition.x - q.a * kInFront, physPosition.y - q.b * kInFront, box.maxZ - kLowBand)) return 0;
    ::takeStandingNode(*this, &box);
    stopMoving(*this);
    facing = targetHeading = squaredHeading(facing);
    boxEdgePoint(physPosition, box, facing, kInFront, 0);
    if (isNarrowBeam(box)) {
        physPosition.z = box.maxZ - kVaultUp;
        setAnimation(24, kPlayLoopForward);
        setState(HeroHang);
        return 1;
    }
    physPosition.z = box.maxZ - kLowBand;
    setAnimation(85, kPlayLoopForward);
    if (animation) animation->setTimeWrapped(kClimbUpTime);
    setState(HeroClimbOntoBeam);
    return 1;
}

// With the pad pulled back he lowers himself onto the edge behind him.
int32_t Hero::tryHangOnTurnBack() {
    if (!padOpposite) return 0;
    const int32_t back = (squaredHeading(facing) + 2048) & 4095;
    const Step q = quadrantStep(back);
    const int32_t caught = tryLowerToLedge(back, q.a, q.b, kTurnBackOff);
    padOpposite = 0;
    return caught;
}

// Off an edge: a beam below, then a hang on the left, ahead, on the right
// and behind, then behind a little to either side.
int32_t Hero::tryHangWhenSteppingOff(int32_t tryBeamBelowFirst) {
    if (tryBeamBelowFirst && findLedgeBelow()) {
        stateTimer = 20;
        setAnimation(121, kPlayLoopForward);
        setState(HeroBalance);
        return 1;
    }
    const int32_t f = squaredHeading(facing);
    for (int32_t turn : {-1024, 0, 1024, 2048}) {
        const int32_t h = (f + turn) & 4095;
        const Step q = quadrantStep(h);
        if (tryLowerToLedge(h, q.a, q.b, 0)) return 1;
    }
    const int32_t back = (f + 2048) & 4095;
    const Step q = quadrantStep(back);
    int32_t& across = q.a == 0 ? physPosition.x : physPosition.y;
    const int32_t kept = across;
    across = kept + kStepOffShift;
    if (tryLowerToLedge(back, q.a, q.b, 0)) return 1;
    across = kept - kStepOffShift;
    if (tryLowerToLedge(back, q.a, q.b, 0)) return 1;
    across = kept;
    return 0;
}

// Lowers him onto the edge that the direction looks at from a point behind
// him and below his feet. Every refusal comes before anything of him moves.
int32_t Hero::tryLowerToLedge(int32_t h, int32_t a, int32_t b, int32_t backOff) {
    Vec3 q{physPosition.x - a * (backOff + kBackOff), physPosition.y - b * (backOff + kBackOff), 0};
    const int32_t sx = dir8X(facing), sy = dir8Y(facing);
    if (CollisionBox* under = standingNode; isBeam(under)) {
        // Out beside the long side he turns to.
        if (!beamAlongX(*under)) {
            const bool toMax = sy == 0 ? sx == -1 : sy == 1;
            const bool toMin = sy == 0 ? sx == 1 : sy == -1;
            if (toMax) q.x = under->maxX + kBeamSide;
            if (toMin) q.x = under->minX - kBeamSide;
        } else {
            const bool toMin = sx == 0 ? sy == 1 : sx == 1;
            const bool toMax = sx == 0 ? sy == -1 : sx == -1;
            if (toMin) q.y = under->minY - kBeamSide;
            if (toMax) q.y = under->maxY + kBeamSide;
        }
    }
    q.z = physPosition.z - kBelowFeet;
    EdgeProbe edge{};
    if (!probeLedgeAhead(q, a, b, edge) || edge.found != 1 || !ledgeNode) return 0;
    CollisionBox& ledge = *ledgeNode;
    const bool beam = isBeam(&ledge);
    const bool high = static_cast<int64_t>(physPosition.z) - standingGroundHeight >= kHighDrop;
    if (!beam && !high && padOpposite != 1) return 0;

    const bool alongX = beamAlongX(ledge);
    const int32_t l = alongX ? sy : sx;
    const bool onBeamState = state == HeroStepOntoBeam || state == HeroBalance || state == HeroBeamTurn;
    if (beam) {
        const bool across = alongX ? (h == 0 || h == 2048) : (h == 1024 || h == 3072);
        if (!across) return 0;
        if (onBeamState && l == 0 && h != ((facing + 1024) & 4095)) return 0;
    }

    physPosition = Vec3{edge.limitX + a * kLedgeInside, edge.limitY + b * kLedgeInside, edge.limitZ};
    stopMoving(*this);
    if (beam && onBeamState && l != 0) {
        facing = squaredHeading(facing);
        wallHeading = facing;
        boxEdgePoint(physPosition, ledge, facing, 0, 0);
        setAnimation(119, kPlayLoopForward);
    } else if (beam && onBeamState) {
        wallHeading = h;
        boxEdgePoint(physPosition, ledge, h, -kBeamSide, 0);
        setAnimation(90, kPlayLoopForward);
    } else {
        facing = targetHeading = wallHeading = h;
        setAnimation(26, kPlayLoopForward);
    }
    ::takeStandingNode(*this, &ledge);
    setState(HeroLowerToLedge);
    return 1;
}

// A beam just below his feet across his way: he lands on it, centred.
int32_t Hero::findLedgeBelow() {
    CollisionWorld* world = worldOf(*this);
    if (!world) return 0;
    const Step q = quadrantStep(facing);
    const Vec3& p = physPosition;
    const int32_t lowZ = p.z - kBeamReach, highZ = p.z + kBeamAbove;
    CollisionBox* beam = nullptr;
    if (q.a != 0) beam = world->findBeam(AxisBox{p.x, p.x, p.y - kBeamReach, p.y + kBeamReach, lowZ, highZ});
    if (!beam) {
        if (q.b == 0) return 0;
        beam = world->findBeam(AxisBox{p.x - kBeamReach, p.x + kBeamReach, p.y, p.y, lowZ, highZ});
    }
    if (!beam) return 0;
    velocity[2] = 0;
    physPosition.z = beam->maxZ;
    if (beamAlongX(*beam)) physPosition.y = middle(beam->minY, beam->maxY);
    else physPosition.x = middle(beam->minX, beam->maxX);
    onGroundByte = 1;
    ::takeStandingNode(*this, beam);
    return 1;
}

// Come to stand on a box with a hang face, he turns to its first such face
// and climbs down onto it. Ground that is no box, or a box without such a
// face, leaves him as he is.
void Hero::alignToLedge() {
    CollisionBox* box = standingGround.kind == kHitBox ? standingGround.box : nullptr;
    if (!box) return;
    int32_t side = 1;
    while (side <= 4 && box->sideKinds[side] != 5) side++;
    if (side > 4) return;
    ::takeStandingNode(*this, box);
    switch (side) {
        case 1:
            physPosition.x = box->minX + kLedgeInside;
            physPosition.y = middle(box->minY, box->maxY);
            facing = 1024;
            break;
        case 2:
            physPosition.x = box->maxX - kLedgeInside;
            facing = 3072;
            break;
        case 3:
            physPosition.y = box->minY + kLedgeInside;
            physPosition.x = middle(box->minX, box->maxX);
            facing = 2048;
            break;
        default:
            physPosition.y = box->maxY - kLedgeInside;
            facing = 0;
            break;
    }
    targetHeading = facing;
    stopMoving(*this);
    setAnimation(26, kPlayLoopForward);
    setState(HeroHangFaceClimbDown);
}

// The first rope of the level's list whose segment is in reach of his hands.
int32_t Hero::tryGrabRope() {
    Level* lv = level;
    Entity** ropes = lv ? lv->lists[kListRopes] : nullptr;
    for (int32_t i = 0; ropes && i < lv->listCounts[kListRopes]; i++) {
        Rope* rope = static_cast<Rope*>(ropes[i]);
        if (!rope) continue;
        const int32_t segment = rope->findGrabSegment(Vec3{physPosition.x, physPosition.y, physPosition.z + kRopeHands});
        if (segment <= 0) continue;
        heldRope = rope;
        rope->grab(this, segment, heroSpeed(velocity));
        rope->updateHangingPosition(physPosition);
        facing = targetHeading = (rope->swingHeading + 1024) & 4095;
        velocity[0] = velocity[1] = velocity[2] = 0;
        setAnimation(153, kPlayLoopForward);
        setState(HeroOnRope);
        return 1;
    }
    return 0;
}

// Room to stand beyond a box narrow enough to vault: 0 none, 1 just past
// it, 2 further on too; the smaller of the two axes asked, -1 for none.
int32_t Hero::probeBesideNarrowBox(const CollisionBox* box, int32_t a, int32_t b) {
    if (!box || (a == 0 && b == 0)) return -1;
    const Vec3& p = physPosition;
    auto beyond = [&](int32_t d, int32_t lo, int32_t hi, bool alongX) {
        if (static_cast<int64_t>(hi) - lo >= kNarrowBox) return 0;
        const int32_t nearSide = d > 0 ? lo : hi;
        auto free = [&](int32_t reach) {
            const int32_t at = nearSide + d * reach;
            return alongX ? canStandAt(at, p.y, p.z) != 0 : canStandAt(p.x, at, p.z) != 0;
        };
        if (!free(kBesideNear)) return 0;
        return free(kBesideFar) ? 2 : 1;
    };
    const int32_t alongX = a != 0 ? beyond(a, box->minX, box->maxX, true) : -1;
    const int32_t alongY = b != 0 ? beyond(b, box->minY, box->maxY, false) : -1;
    if (a != 0 && b != 0) return std::min(alongX, alongY);
    return a != 0 ? alongX : alongY;
}
