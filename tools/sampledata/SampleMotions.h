// The animations of model 0, written as keyed joint rotations: every id
// the hero's states and the characters' states start has a motion of its
// own (a walk, a run, jumps, falls, landings, hangs and climbs, a crouch,
// the sword's stance and strikes, hurts and dying falls, idle breathing);
// the ids nobody plays hold a standing pose.
#pragma once

#include "tools/sampledata/SampleFigures.h"

#include <vector>

// The keys of animation `id`, one a frame of the skeletal format. A loop's
// last key repeats its first; a motion that plays once reaches its last pose
// three keys before the end and holds it, so that its root motion is whole
// when the player stops there. The root's height keeps the soles on the
// ground wherever the figure stands.
std::vector<FigurePose> figureAnimationKeys(int id);
// True for an id with a motion of its own, false for one that holds the
// standing pose.
bool figureHasMotion(int id);
