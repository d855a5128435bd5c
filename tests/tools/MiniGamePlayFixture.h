// The two mini-games played as a player who learned them from their
// tutorials plays them, with the keys alone: in the questioning 5 pressed
// as each mark's circle has shrunk small and held down through a break; in
// the search the brush moved with the arrows over the board's top left,
// where the purse hides, row by row until it has nowhere left to hide.
// Every text is read and gone on from with 5.
#pragma once

#include "tests/tools/SamplePlayFixture.h"

#include "frontend/minigames/InterrogationScreen.h"
#include "frontend/minigames/UncoverScreen.h"
#include "characters/hero/HeroState.h"

#include <algorithm>

#include <string>

class MiniGamePlayFixture : public SamplePlayFixture {
protected:
    static constexpr uint32_t kFiveKey = 0x35;
    // The circle is small: well inside the hit, as its colour turns green.
    static constexpr int32_t kSmallCircle = 22;

    struct Outcome {
        int32_t won = 0, lost = 0;
        // The least time left in play: the margin for mistakes.
        int32_t leastTimeLeft = 1 << 30;
        // The phases the screens went through, in the order first met.
        std::vector<int32_t> phases;
        bool met(int32_t phase) const { return std::find(phases.begin(), phases.end(), phase) != phases.end(); }
    };

    // 5 pressed for `frames` ticks and let go in the next, as a finger
    // does: a key that goes down and up within one tick counts as let go
    // once more in the tick after, which would cut a hold begun then.
    void pressFive(int frames = 1) {
        holdFive(true);
        for (int f = 0; f < frames; f++) playFrame();
        holdFive(false);
        playFrame();
    }
    void holdFive(bool down) {
        if (down == fiveHeld) return;
        if (down)
            keyDown(kFiveKey);
        else
            keyUp(kFiveKey);
        fiveHeld = down;
    }
    // A picture of the screen the first time it shows each phase, named
    // `prefix` and the phase.
    void pictureOfPhase(Outcome& out, const std::string& prefix, int32_t phase) {
        if (out.met(phase)) return;
        out.phases.push_back(phase);
        if (!prefix.empty()) saveDisplay((prefix + "_phase" + std::to_string(phase) + ".bmp").c_str());
    }

    // The questioning on top played until `rounds` rounds have ended or it
    // has left the top (level 1's pops itself; level 14's is followed by
    // a fresh round).
    Outcome playQuestioning(int32_t rounds, const std::string& prefix = "") {
        Outcome out;
        InterrogationScreen* s = dynamic_cast<InterrogationScreen*>(top());
        for (int f = 0; f < 6000 && s && out.won + out.lost < rounds && !HasFatalFailure(); f++) {
            pictureOfPhase(out, prefix, s->phase);
            switch (s->phase) {
                case 1:
                case 10:
                case 14: {
                    holdFive(s->inBreak != 0);
                    if (s->phase == 1 && !s->inBreak) out.leastTimeLeft = std::min(out.leastTimeLeft, s->timeLeft);
                    const InterrogationStep* oldest = s->oldestStep();
                    const bool small = !s->inBreak && oldest && s->ringMark[s->ringStart] == InterrogationScreen::Open &&
                                       oldest->radius <= kSmallCircle;
                    small ? pressFive() : playFrame();
                    break;
                }
                case 6: {
                    const InterrogationStep* gauge = s->oldestStep();
                    gauge && gauge->radius <= kSmallCircle ? pressFive() : playFrame();
                    break;
                }
                case 0:
                case 11:
                case 15:
                case 22: playFrame(); break;
                case 2:
                    // The banner read, on.
                    holdFive(false);
                    for (int i = 0; i < 5; i++) playFrame();
                    if (counted != s) (s->result == InterrogationScreen::Won ? out.won : out.lost)++;
                    counted = s;
                    pressFive(resultFrames);
                    break;
                default:
                    holdFive(false);
                    playFrame();
                    pressFive();
                    break;
            }
            if (top() != s) s = dynamic_cast<InterrogationScreen*>(top());
        }
        holdFive(false);
        return out;
    }

    // The search on top played until `rounds` games have ended or it has
    // left the top.
    Outcome playSearch(int32_t rounds, const std::string& prefix = "") {
        // Rows 30 pixels apart over the top left of the board, each swept
        // by the brush's 40: from the right end of the top row to the left
        // and back, down to the bottom row.
        static constexpr std::pair<int32_t, int32_t> kSweep[] = {{130, 15}, {10, 15},  {10, 45},  {130, 45},
                                                                 {130, 75}, {10, 75},  {10, 105}, {130, 105},
                                                                 {130, 135}, {10, 135}};
        Outcome out;
        UncoverScreen* s = dynamic_cast<UncoverScreen*>(top());
        size_t next = 0;
        for (int f = 0; f < 6000 && s && out.won + out.lost < rounds && !HasFatalFailure(); f++) {
            pictureOfPhase(out, prefix, s->phase);
            switch (s->phase) {
                case UncoverScreen::Play:
                case UncoverScreen::TutorialPlay:
                case UncoverScreen::Found: {
                    if (s->phase == UncoverScreen::Play) out.leastTimeLeft = std::min(out.leastTimeLeft, s->timeLeft);
                    const auto [x, y] = kSweep[next % std::size(kSweep)];
                    const int32_t dx = x - s->cursorX, dy = y - s->cursorY;
                    uint32_t pad = 0;
                    if (dx > 7 || dx < -7)
                        pad = dx > 0 ? kPadRight : kPadLeft;
                    else if (dy > 7 || dy < -7)
                        pad = dy > 0 ? kPadDown : kPadUp;
                    else
                        next++;
                    holdPad(pad);
                    playFrame();
                    break;
                }
                case UncoverScreen::GetReady:
                    next = 0;
                    holdPad(0);
                    playFrame();
                    break;
                case UncoverScreen::End: playFrame(); break;
                case UncoverScreen::Result:
                    holdPad(0);
                    for (int i = 0; i < 5; i++) playFrame();
                    if (counted != s) (s->success == 1 ? out.won : out.lost)++;
                    counted = s;
                    pressFive(resultFrames);
                    break;
                default:
                    holdPad(0);
                    next = 0;
                    playFrame();
                    pressFive();
                    break;
            }
            if (top() != s) s = dynamic_cast<UncoverScreen*>(top());
        }
        holdPad(0);
        return out;
    }

    // The hero walked with the pad to within 40 units of a point, and
    // come to a stand.
    void walkTo(int32_t x, int32_t y) {
        for (int f = 0; f < 300 && onTop<GameplayScreen>() && !HasFatalFailure(); f++) {
            const int64_t dx = x - hero()->x, dy = y - hero()->y;
            if (dx * dx + dy * dy <= 40 * 40) break;
            holdPad(padToward(x, y));
            playFrame();
        }
        holdPad(0);
        for (int f = 0; f < 20 && onTop<GameplayScreen>() && level().hero->state != HeroStand; f++) playFrame();
    }
    // From 3 m south of a man the hero walks up to him, facing him, and
    // presses 8.
    void walkUpAndPressEight(int32_t x, int32_t y) {
        teleportHero(x, y - 300, 0);
        ASSERT_FALSE(HasFatalFailure());
        playFrame();
        walkTo(x, y - 100);
        ASSERT_FALSE(HasFatalFailure());
        tapKey(kContextKey, 1);
    }

    bool fiveHeld = false;
    const void* counted = nullptr;
    // Ticks 5 stays down on a game's result: the press ends the game at
    // once, and the rest of it falls in what comes after.
    int resultFrames = 1;
};
