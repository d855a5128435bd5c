// What the hero's ledge, beam, rope and wall probes answer until their own
// searches come: each answers from this record (nothing found by default)
// and counts its calls, so that the states built on them can be driven.
#pragma once

#include "graphics/FixedMath.h"
#include "level/collision/CollisionWorld.h"

#include <cstdint>

struct HeroProbeAnswers {
    // Results of the probes that answer 1 or 0.
    int32_t hangWhenSteppingOff = 0;
    // The state a catch by tryHangWhenSteppingOff leaves him in, as the
    // real probe puts him on the ledge; -1 changes nothing.
    int32_t hangState = -1;
    int32_t hangOnTurnBack = 0;
    int32_t grabLedgeAhead = 0;
    int32_t lowerToLedge = 0;
    int32_t findLedgeBelow = 0;
    int32_t climbOntoBeam = 0;
    int32_t grabRope = 0;
    int32_t grabWallInAir = 0;
    int32_t vaultUp = 0;
    int32_t startClimb = 0;
    // probeLedgeAhead: its result and the probe record it fills.
    int32_t ledgeAhead = 0;
    EdgeProbe ledgeProbe{};
    // probeLedgeLow.
    int32_t ledgeLow = 0;
    // probeBesideNarrowBox: -1, 0, 1 or 2.
    int32_t besideNarrowBox = 0;
    // canClimbWallAt: 0 climbable, -1 .. -3 not.
    int32_t climbWallAt = -1;
    // probeWallType: the side kind met, -1 none.
    int32_t wallType = -1;
    // What grabWallInAir leaves in the wall probe when it answers.
    int32_t wallHeading = -1;
    int32_t wallKind = -1;

    // Calls, by probe.
    int32_t dropOffEdgeCalls = 0;
    int32_t alignToLedgeCalls = 0;
    int32_t grabWallInAirCalls = 0;
    int32_t grabLedgeAheadCalls = 0;
    int32_t climbOntoBeamCalls = 0;
    int32_t grabRopeCalls = 0;
    int32_t ledgeAheadCalls = 0;
    int32_t hangWhenSteppingOffCalls = 0;
    int32_t hangOnTurnBackCalls = 0;
    // The last point and direction probeLedgeAhead was asked with.
    Vec3 ledgeAheadPoint{};
    int32_t ledgeAheadDirection[2] = {};
};

// The point `offset` outside the side of the box that a squared heading
// (0, 1024, 2048 or 3072) names; centred puts the other coordinate in the
// middle of the box. Other headings leave the point as it is.
void boxEdgePoint(Vec3& out, const CollisionBox& box, int32_t heading, int32_t offset, int32_t centred);
