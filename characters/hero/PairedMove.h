// The paired moves: for each attack step the matched animation sequences
// of the attacker, of the one who is hit, of the one who blocks and of the
// hero parrying, and the death animation of a fatal hit of that step.
#pragma once

#include <cstdint>

// Four animation ids played in order; -1 ends the sequence early.
struct PairedMove {
    int32_t animations[4];
};

// One step's row of the tables.
struct PairedMoveRow {
    PairedMove attacker;
    PairedMove reaction;
    PairedMove block;
    PairedMove heroBlock;
    int32_t deathAnimation;  // 0 none
};

// Steps 0 (empty) to 19.
constexpr int32_t kPairedMoveSteps = 20;
extern const PairedMoveRow kPairedMoves[kPairedMoveSteps];

// A sound of a sword move: asked for on every tick on which its animation
// plays with the negated animation parameter inside the window.
struct SwingSound {
    int32_t animation;
    int32_t from, to;
    int32_t sound;
};
// The attack animations' swish (9) and clash (34), which the hero and the
// characters he fights share.
constexpr int32_t kSwingSoundCount = 12;
constexpr int32_t kClashSound = 34;
extern const SwingSound kSwingSounds[kSwingSoundCount];

struct Character;
// Whether the character plays the sound's animation inside its window.
bool inSoundWindow(const Character& c, const SwingSound& s);
// Whether a partner's running paired move resolves its hit on this tick,
// its sequence having stood at `before` as the tick began: moves 11 and 15
// once their follow-up cue is set and the animation passes 3072 (the cue
// is then spent), every other move as its second animation starts.
bool pairedHitDue(Character& c, int32_t before);

// The row of a step; the empty row 0 for a number outside the table.
const PairedMoveRow& pairedMoveRow(int32_t step);
// The death animation of a step's fatal hit, 0 for none.
int32_t pairedDeathAnimation(int32_t step);
