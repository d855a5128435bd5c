// The characters of level 1's square: a sword guard and a townsman in its
// east half, where the hero, who starts in the middle, comes on them, and a
// thrower west of the painted way. All wear the figures of model 0
// (SampleFigures.h) and play its motions.
#pragma once

#include "tools/formats/LevelDataWriter.h"

#include <cstdint>

// Where they stand (world units). Both lie more than 16 m along x from
// the hero's start, so that they hold still until he walks over to them.
constexpr int16_t kSquareGuardX = 3750, kSquareGuardY = 1650;
constexpr int16_t kSquareCivilianX = 3700, kSquareCivilianY = 600;
// Their types and variants: the first guard look, of the lowest skill, and
// the first civilian look.
constexpr int16_t kSquareGuardType = 0, kSquareGuardVariant = 0;
constexpr int16_t kSquareCivilianType = 2, kSquareCivilianVariant = 0;

// The guards' route: the square guard's spot and a node south of it, where
// a second sword guard starts. At the node a guard waits, then plays an
// animation; then the two swap ends.
constexpr int16_t kRouteNodeX = 3750, kRouteNodeY = 1150;
constexpr int16_t kRouteWaitTicks = 40;
constexpr int16_t kRouteAnimation = 2;

// Adds them, the route node and its script to a mission.
void addSquareCharacters(LevelDataFile& data);

// A thrower on the square west of the painted way: it runs at a distant
// hero, throws from 7 to 9 m, side-steps a nearer one along x away from
// him and turns sword guard when he comes within a metre. It wears model 0
// as well. Standing west of the way, it is behind a hero who follows the
// way east and side-steps away from it: it never runs on ahead of him to
// stand by the beam and stop him on it.
constexpr int16_t kThrowerX = 650, kThrowerY = 2850;
constexpr int16_t kThrowerType = 23;

// Adds the thrower to a mission.
void addThrower(LevelDataFile& data);

// The guard down the beam (SampleIds.h) watches his ground: once the hero
// has walked into the watch zone east of him, a hero he sees walking
// raises his suspicion. A zone 1.5 m round its middle.
constexpr int16_t kGuardWatchZoneX = 3700, kGuardWatchZoneY = 2100, kGuardWatchZoneRadius = 150;
// The hearing rule the zone gives him: all but a standing hero count.
constexpr int16_t kGuardWatchHearingRule = 2;

// An archer on top of the town's north wall west of the terrace, clear of
// the way north to the end zones, facing south over the square
// (heading 0): a provokable guard with his bow. His item marks his area,
// the ground in front of the wall: he raises the bow at a hero within 3 m
// of it and shoots at one inside it. He stands on the wall behind it.
constexpr int16_t kArcherAreaX = 1100, kArcherAreaY = 3550, kArcherAreaRadius = 350;
constexpr int16_t kArcherY = 3975, kArcherZ = 500;
constexpr int16_t kArcherType = 12, kArcherVariant = 0;

// Adds the beam guard's watch zone and the archer to a mission that holds
// the beam guard.
void addGuardWatchAndArcher(LevelDataFile& data);
