/*
 * Turns the scripts' objective markers into points over characters or items, then into screen
 * points, and places the icon shown over a character whose move the hero can answer.
 * trackObjectives rebuilds the target arrays from the markers, and projectObjectives reads those
 * arrays, so tracking has to run first for the screen points to be current. The icon is chosen
 * separately, straight from the character list and each character's state. All characters share
 * one prompt: its visible flag is only set here, not cleared.
 */
#include "level/messages/Objectives.h"

#include "actors/npc/Npc.h"
#include "characters/hero/Hero.h"
#include "core/Shell.h"
#include "graphics/FixedMath.h"
#include "graphics/Renderer.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/Level.h"

#include <algorithm>

namespace {

// Objective targets stand this far above their character or item.
constexpr int32_t kTargetLift = 220;
constexpr int32_t kArrowPhaseStep = 512;
// The counter prompt: over the head, and who can be countered.
constexpr int32_t kPromptLift = 279;
constexpr int32_t kCounterClasses = 0x10 | 0x20 | 0x400;
constexpr uint8_t kIconCounter = 14;
constexpr uint8_t kIconDodge = 16;

Vec3 heroPoint(const Hero* hero) { return hero ? Vec3{hero->x, hero->y, hero->z} : Vec3{0, 0, 0}; }

// Height is left out; widening before the subtraction keeps distant coordinates from overflowing.
int64_t squared2D(const Entity& e, const Vec3& p) {
    return squaredDistance(static_cast<int64_t>(e.x) - p.x, static_cast<int64_t>(e.y) - p.y);
}

}  // namespace

void Level::trackObjectives() {
    objectiveTargetCount = 0;
    const Vec3 from = heroPoint(hero);
    auto addTarget = [this](int32_t x, int32_t y, int32_t z, const ObjectiveMarker& m) {
        if (objectiveTargetCount >= kObjectiveMarkerLimit) return;
        // Targets are packed: a marker that finds nothing leaves no gap, so a target's index can
        // differ from its marker's.
        const int32_t k = objectiveTargetCount++;
        objectiveTargetPoints[k] = Vec3{x, y, z};
        objectiveTargetKinds[k] = m.kind;
        objectiveTargetAge[k] = m.age;
    };
    const int32_t markers = std::clamp(objectiveMarkerCount, 0, kObjectiveMarkerLimit);
    for (int32_t i = 0; i < markers; i++) {
        ObjectiveMarker& m = objectiveMarkers[i];
        if (m.followFlag == 1) {
            const Entity* nearest = nullptr;
            int64_t best = 0;
            for (int32_t j = 0; lists[kListNpcs] && j < listCounts[kListNpcs]; j++) {
                const Entity* e = lists[kListNpcs][j];
                if (!e || !e->isLive() || e->classMask != m.classMask) continue;
                const int64_t d = squared2D(*e, from);
                // The strict comparison keeps the earlier character in the list when two are
                // equally near.
                if (!nearest || d < best) nearest = e, best = d;
            }
            // Without a live match the marker keeps its last position and its age stands still.
            if (!nearest) continue;
            m.currentX = nearest->x;
            m.currentY = nearest->y;
            m.age++;
            addTarget(nearest->x, nearest->y, nearest->z + kTargetLift, m);
        } else if (m.followFlag == 0) {
            // The item comes from a script: one the level lacks marks nothing.
            if (!levelData.items || m.targetItem < 0 || m.targetItem >= levelData.itemCount) continue;
            const LevelItem& item = levelData.items[m.targetItem];
            m.currentX = item.x;
            m.currentY = item.y;
            m.age++;
            addTarget(item.x, item.y, item.z + m.heightOffset + kTargetLift, m);
        }
    }
    objectiveArrowPhase += kArrowPhaseStep;
    // With a single target the phase runs 0, 512 and so on to 3584, then 4096 wraps to 0: eight
    // calls a cycle. Any other target count holds it at 0.
    if (objectiveArrowPhase > 4095 || objectiveTargetCount != 1) objectiveArrowPhase = 0;
}

void Level::projectObjectives() {
    if (!renderer) return;
    const int32_t w = gLogicalWidth, h = gLogicalHeight;
    const int32_t targets = std::clamp(objectiveTargetCount, 0, kObjectiveMarkerLimit);
    for (int32_t i = 0; i < targets; i++) {
        const Vec3& p = objectiveTargetPoints[i];
        int32_t sx = 0, sy = 0;
        renderer->worldToScreen(p.x, p.y, p.z, &sx, &sy);
        // std::clamp needs ordered bounds, so the logical screen must be at least 20 wide and 30
        // high.
        const int32_t cx = std::clamp(sx, 10, w - 10), cy = std::clamp(sy, 15, h - 15);
        objectiveTargetScreen[i][0] = cx;
        objectiveTargetScreen[i][1] = cy;
        // A point moved by the clamp gets the flag on top of its kind: kind 2 at sx 4 is drawn at
        // 10 with flags 0x8002.
        objectiveTargetFlags[i] = objectiveTargetKinds[i] | (cx != sx || cy != sy ? kObjectiveOffScreen : 0);
    }

    const Vec3 from = heroPoint(hero);
    CounterPrompt& prompt = counterPrompt;
    auto place = [&](const Entity& e, bool held) {
        int32_t sx = 0, sy = 0;
        renderer->worldToScreen(e.x, e.y, e.z + kPromptLift, &sx, &sy);
        if (held) {
            sx = std::clamp(sx, 0, 255);
            sy = std::clamp(sy, 0, 192);
        }
        prompt.x = static_cast<int16_t>(sx);
        prompt.y = static_cast<int16_t>(sy);
        prompt.visible = 1;
    };
    // A swing the hero can counter: quiet for its first three quarters,
    // steady to seven eighths, then blinking.
    auto swing = [&](const Npc& npc, uint8_t icon) {
        const AnimationPlayer* player = npc.animation;
        const int64_t t = player ? player->time : 0, length = player ? player->lastFrameTime() : 0;
        // For a length of 800 the prompt is quiet below time 600, steady from 600 to 699 and
        // blinking from 700.
        if (t < 3 * length / 4) {
            prompt.blink = 0;
            return;
        }
        bool show = true;
        if (t < 7 * length / 8)
            prompt.blink = 0;
        else if (!(prompt.blink & 2))
            show = false;
        if (show) place(npc, true);
        // The steady part leaves the counter at 1, so blinking starts with one hidden step, then
        // alternates two shown (2, 3) and two hidden (4, 5).
        prompt.blink++;
        if (show) prompt.icon = icon;
    };
    // When several characters qualify, the later one in the list overwrites the prompt's place and
    // icon.
    for (int32_t j = 0; lists[kListNpcs] && j < listCounts[kListNpcs]; j++) {
        const Npc* npc = static_cast<const Npc*>(lists[kListNpcs][j]);
        if (!npc || !(npc->classMask & kCounterClasses)) continue;
        switch (npc->state) {
            case 46: {
                const int64_t dz = static_cast<int64_t>(npc->z) - from.z;
                // State 46 counts only within 180 in height and 200 on the ground, both inclusive;
                // it then falls through to the steady counter icon.
                if (dz > 180 || dz < -180 || squared2D(*npc, from) > 200 * 200) break;
                [[fallthrough]];
            }
            case 42:
            case 86:
                place(*npc, false);
                prompt.icon = kIconCounter;
                prompt.blink = 0;
                break;
            case 79:
                place(*npc, false);
                prompt.icon = kIconDodge;
                prompt.blink = 0;
                break;
            case 88:
            case 99: swing(*npc, kIconDodge); break;
            case 94: swing(*npc, kIconCounter); break;
            default: break;
        }
    }
}
