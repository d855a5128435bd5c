/*
 * Runs a round of shrinking circles to be hit at the right moment, with breaks in which the action
 * button must be held, and a guided tutorial. readConfig loads the steps; queueNextStep and
 * dropOldest pass them through a ring of step numbers with a mark beside each. update calls
 * stepPhase, where phase selects play, the tutorial's gauge or a wait for a press, and draw
 * follows the same phase. timeLeft is a round limit, an opening count or a pause timer by phase.
 * finish sets the result, and the next press leads to endRound.
 */
#include "frontend/minigames/InterrogationScreen.h"

#include "actors/npc/Npc.h"
#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "core/Memory.h"
#include "core/Shell.h"
#include "core/drawing/SpriteBank.h"
#include "core/files/Archive.h"
#include "core/files/BoundedReader.h"
#include "core/screens/Input.h"
#include "core/sound/SoundPlayer.h"
#include "core/text/LanguagePack.h"
#include "frontend/Progress.h"
#include "level/EntityList.h"
#include "level/Level.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cstdio>

namespace {

// The order of some values matters: phase++ leads from the first intro through the second to
// Gauge, and draw finds the texts of TooEarly, TooLate and WellDone by their distance from
// TooEarly.
enum Phase : uint8_t {
    Countdown = 0,
    Playing = 1,
    ResultShown = 2,
    PressPrompt = 3,
    TutorialIntro1 = 4,
    TutorialIntro2 = 5,
    Gauge = 6,
    TooEarly = 7,
    TooLate = 8,
    WellDone = 9,
    Practice = 10,
    PracticePause = 11,
    HoldIntro1 = 12,
    HoldIntro2 = 13,
    Hold = 14,
    HoldJudged = 15,
    HoldAgain = 16,
    TutorialEnd1 = 17,
    TutorialEnd2 = 18,
    TutorialEnd3 = 19,
    BreakLeadIn = 22,
};

constexpr int32_t kGameBank = 21;
constexpr int32_t kPlayBackdrop = 14;
// A break steps through frames 24 to 35; reaching 36 ends it.
constexpr int32_t kFirstBreakBackdrop = 24;
constexpr int32_t kLastBreakBackdrop = 36;
constexpr uint8_t kNoBackdrop = 255;
constexpr int32_t kOpenFrame = 15;
constexpr int32_t kMissedFrame = 16;
constexpr int32_t kHitFrame = 17;
// The step's kind is added to this: kind 1 draws frame 18.
constexpr int32_t kFirstSymbolFrame = 17;
constexpr int32_t kTimeMarkerFrame = 36;
constexpr int32_t kFirstIconFrame = 39;
constexpr int32_t kHoldFrame = 51;
constexpr int32_t kLetGoFrame = 52;
// The step's place is the ninth frame module of its layout frame, the
// countdown mark's the eleventh of the backdrop's.
constexpr int32_t kStepPlaceModule = 8;
constexpr int32_t kMarkPlaceModule = 10;
constexpr int32_t kLevelOfInterrogations = 14;
constexpr int32_t kPlayArea = 240;
constexpr int32_t kActionZone = 0x70000045;
constexpr int32_t kActionRow = 18;

// A press hits at a radius below 27, and an open step that gets down to 14 is missed. In play, at
// 2 a tick, that leaves six ticks, for example radius 26, 24, 22, 20, 18 and 16.
constexpr int32_t kHitRadius = 27;
constexpr int32_t kJudgedRadius = 14;
constexpr int32_t kMissCost = 50;
constexpr int32_t kLetGoCost = 3;
constexpr int32_t kOpeningTicks = 22;
constexpr int32_t kTutorialTime = 999;
// The pause counts from 915 down to 900, about 15 ticks.
constexpr int32_t kPracticePauseTime = 915;
constexpr int32_t kPracticePauseEnd = 900;
// Far more than one hold can use up at 1 a tick and 3 more while the button is up, so the practice
// hold does not end for lack of time.
constexpr int32_t kHoldTime = 9999;
constexpr int32_t kIconTime = 150;
constexpr int32_t kBreakCountdown = 15;
constexpr int32_t kBreakLeadIn = 4;
constexpr int32_t kHoldMissesAllowed = 5;
constexpr int32_t kDroppedOnRetry = 4;
// The bytes of a step in an entry, after its u32 time and u8 count.
constexpr size_t kStepBytes = 4;

constexpr const char* kInterrogation = "interrogation";
constexpr const char* kConfigFile = "interrogation_configs.bar";

constexpr int32_t kNowText = 94;
constexpr int32_t kGaugeResultTexts[3] = {95, 96, 97};

// At a width of 400 the play area of 240 starts at column 80.
int32_t margin() { return (gLogicalWidth - kPlayArea) / 2; }

}  // namespace

InterrogationScreen::InterrogationScreen(Game* g, int32_t index) : MiniGameScreen(g), configIndex(static_cast<uint8_t>(index)) {
    // Entry 0 is the tutorial: enter derives the tutorial flag from this index, so changing it
    // here is enough. Without a progress record the requested entry stands.
    if (g->progress && !g->progress->interrogationTutorialDone && g->currentLevel == 1) configIndex = 0;
}

int32_t InterrogationScreen::readConfig(int32_t index) {
    // The steps' places come from the game's pictures (bank 21), which the
    // sprite banks' file holds.
    SpriteBank* bank = loadedSpriteBank(game, kGameBank);
    if (!bank) return cannotRead(kInterrogation, kSpriteBankFile, true);
    PackedDirectoryFile file;
    if (file.open(kConfigFile) < 0 || file.directory.entryCount < 1)
        return cannotRead(kInterrogation, kConfigFile, file.archive != nullptr);
    // An index outside the directory falls back to entry 0, which exists because an empty
    // directory was turned away above.
    const int32_t entry = index >= 0 && index < file.directory.entryCount ? index : 0;
    const uint32_t begin = file.directory.offsets[entry];
    // Checked before the subtraction below, which makes sense only while the entry starts inside
    // the file.
    if (begin > file.size) return cannotRead(kInterrogation, kConfigFile, true);
    BoundedReader r(file.data + begin, file.size - begin);
    const uint32_t time = r.u32();
    const uint8_t count = r.u8();
    // The whole entry must be there; its steps beyond the room are cut.
    if (r.failed || !r.has(kStepBytes * count)) return cannotRead(kInterrogation, kConfigFile, true);
    // Ten ticks a unit of time, held at the largest limit the countdown can
    // count down from.
    timeLimit = static_cast<int32_t>(std::min<int64_t>(int64_t{time} * 10, INT32_MAX));
    stepCount = static_cast<uint8_t>(std::min<int32_t>(count, kInterrogationSteps));
    for (int32_t i = 0; i < stepCount; i++) {
        InterrogationStep& s = steps[i];
        s.kind = r.u8();
        const int32_t layout = r.u8();
        // This byte and the next are read as signed, so 255 becomes -1.
        s.duration = static_cast<int8_t>(r.u8());
        s.lead = static_cast<int8_t>(r.u8());
        // The circle starts as large as the duration and shrinks by 2 a tick in play: from 60 it
        // reaches 26, the first radius that counts as a hit, after 17 ticks.
        s.radius = s.duration;
        // A frame without a ninth module keeps the old place.
        if (bank->framePartCount(layout) > kStepPlaceModule) {
            const SpriteFrameModule* place = bank->frameModule(layout, kStepPlaceModule);
            // Places are kept as bytes relative to the play area; drawSteps adds the margin.
            s.x = static_cast<uint8_t>(place->x);
            s.y = static_cast<uint8_t>(place->y);
        }
    }
    return 0;
}

// Also restarts the tutorial's exercises. The steps are read again because playing uses up their
// radius and lead. phase ends as PressPrompt and the backdrop as none, so a caller that wants to
// go on elsewhere must set both after this call. tutorialMistake is left as it was.
int32_t InterrogationScreen::enter() {
    if (readConfig(configIndex) < 0) return -1;
    tutorial = configIndex == 0;
    phase = PressPrompt;
    backdropFrame = kNoBackdrop;
    // The opening count runs upwards from here.
    timeLeft = 0;
    running = 1;
    nextStep = ringCount = ringStart = 0;
    inBreak = 0;
    stepWaiting = 0;
    // Needs the ring emptied and the phase set first, as it writes into the one and decides by the
    // other.
    queueNextStep();
    stopLevelMusic();
    if (!allocateZoneTable(1)) return -1;
    // One zone serves as the action button, so play and the prompts can read a touch as that
    // button.
    if (!addTouchZone(kActionZone, 0, 0, 400, 240)) return -6;
    return 0;
}

void InterrogationScreen::onZonePressed(int32_t id, int32_t) {
    if (id == kActionZone) pressZoneKeys(Button::Action);
}

void InterrogationScreen::onZoneReleased(int32_t id) {
    if (id == kActionZone) releaseZoneKeys(Button::Action);
}

// Null while the ring is empty; judgeOldest relies on play having checked for that.
InterrogationStep* InterrogationScreen::oldestStep() { return ringCount ? &steps[ringStep[ringStart]] : nullptr; }

// Puts an ordinary step at the ring's end, open, or reacts to a break. Past the last step it does
// nothing, so the ring runs empty and play ends the round as won.
void InterrogationScreen::queueNextStep() {
    if (nextStep >= stepCount) return;
    if (steps[nextStep].kind != kBreakStep) {
        // A seventh active step waits for a place in the ring.
        if (ringCount >= kInterrogationRing) {
            // nextStep stays where it is; dropOldest calls again for the same step once a place is
            // free.
            stepWaiting = 1;
            return;
        }
        // The ring wraps: with six places, a start of 4 and three steps held, the new one goes to
        // place 1.
        const int32_t place = (ringStart + ringCount) % kInterrogationRing;
        ringStep[place] = nextStep;
        ringMark[place] = Open;
        nextStep++;
        ringCount++;
        return;
    }
    // The break is not consumed: nextStep still points at it, and the call made in HoldIntro1
    // takes it to begin the hold.
    if (tutorial && phase == Practice) {
        timeLeft = kPracticePauseTime;
        phase = PracticePause;
        return;
    }
    // Reached when the hold is over and the step after it is again a break: that ends the
    // exercise, and HoldJudged counts the misses.
    if (tutorial && phase == Hold) {
        phase = HoldJudged;
        return;
    }
    inBreak = 1;
    nextStep++;
    breakMisses = 0;
    const uint32_t now = static_cast<uint32_t>(game->frameCounter);
    if (tutorial) {
        backdropFrame = kFirstBreakBackdrop;
        ringCount = ringStart = 0;
        breakStart = now + kBreakCountdown;
    } else {
        // The ring is kept for these four ticks so that draw can still show the last steps;
        // stepPhase empties it when the lead-in ends.
        phase = BreakLeadIn;
        breakStart = now + kBreakLeadIn;
    }
}

void InterrogationScreen::dropOldest() {
    if (!ringCount) return;
    ringStart = static_cast<uint8_t>((ringStart + 1) % kInterrogationRing);
    ringCount--;
    if (stepWaiting) {
        // Cleared before the call, because queueNextStep sets it itself when a step has to wait.
        stepWaiting = 0;
        queueNextStep();
    }
}

bool InterrogationScreen::breakStarted() const {
    // The signed difference stays right when the frame counter wraps. With breakStart at 100,
    // frame 99 gives -1, not yet, and frame 100 gives 0, started.
    return static_cast<int32_t>(static_cast<uint32_t>(game->frameCounter) - breakStart) >= 0;
}

// Setting the result also stops update from asking for the music again, and the zeroed tick count
// opens the time in which the result's sound may be requested.
void InterrogationScreen::finish(uint8_t outcome) {
    result = outcome;
    phase = ResultShown;
    resultSoundTicks = 0;
    stopSound(kMiniGameMusic);
    backdropFrame = kPlayBackdrop;
}

void InterrogationScreen::missStep(InterrogationStep& step) {
    timeLeft = std::max(timeLeft - kMissCost, 0);
    if (tutorial) tutorialMistake = 1;
    // kNoLead marks that a step has already called its successor. One missed before its lead was
    // reached calls it now, or the round would stall without a next step.
    if (step.lead != kNoLead) {
        step.lead = kNoLead;
        queueNextStep();
    }
}

// The press judges the oldest open step: a hit while its circle is small.
void InterrogationScreen::judgeOldest() {
    InterrogationStep& step = *oldestStep();
    if (step.radius < kHitRadius) {
        ringMark[ringStart] = Hit;
    } else {
        ringMark[ringStart] = Missed;
        timeLeft = std::max(timeLeft - kMissCost, 0);
        if (tutorial) tutorialMistake = 1;
    }
    // Tested before the radius is changed below: the press cuts the circle short, so a successor
    // that was still to come at a smaller radius is called here.
    if (step.lead != kNoLead && step.radius > step.lead) {
        step.lead = kNoLead;
        queueNextStep();
    }
    // A judged step goes on shrinking with its mark on show: from 14 it reaches 0 in seven ticks
    // and is then dropped.
    step.radius = kJudgedRadius;
}

// One tick of the round, shared by Playing, Practice and Hold. Outside a break the order is: judge
// a press, shrink the circles, call the next step, mark those that ran out, drop those that are
// gone. In a break the button's state is checked instead, once the countdown is over.
void InterrogationScreen::play() {
    if (!inBreak) {
        if (isActionPressed(kActionRow) && ringCount && ringMark[ringStart] == Open) {
            judgeOldest();
            // A tick that judges a press ends here: no circle shrinks and the clock does not run,
            // though a miss has cost its 50.
            return;
        }
        for (int32_t k = 0; k < ringCount; k++) steps[ringStep[(ringStart + k) % kInterrogationRing]].radius -= 2;
        if (ringCount) {
            // Older steps have called their successors already, so the newest alone is tested.
            // With a duration of 60 and a lead of 40 it calls the next after ten ticks.
            InterrogationStep& newest = steps[ringStep[(ringStart + ringCount - 1) % kInterrogationRing]];
            if (newest.lead != kNoLead && newest.radius <= newest.lead) {
                newest.lead = kNoLead;
                queueNextStep();
            }
        }
        // ringCount is read afresh on each pass, because missStep can add a step while the loop
        // runs.
        for (int32_t k = 0; k < ringCount; k++) {
            const int32_t place = (ringStart + k) % kInterrogationRing;
            InterrogationStep& step = steps[ringStep[place]];
            if (ringMark[place] == Open && step.radius <= kJudgedRadius) {
                ringMark[place] = Missed;
                missStep(step);
            }
        }
        while (ringCount && oldestStep()->radius < 1) dropOldest();
        if (!ringCount) {
            finish(Won);
            // Returning here keeps the time check at the end from turning the win into a loss in
            // the same tick.
            return;
        }
    } else if (breakStarted()) {
        notHolding = !isActionHeld(kActionRow);
        if (notHolding) {
            timeLeft -= kLetGoCost;
            // The limit keeps the byte from wrapping to 0, which would make a poor hold look
            // perfect.
            if (breakMisses < 255) breakMisses++;
        }
        // The picture changes on even frames, so the twelve pictures of a break take about 24
        // ticks.
        if (!(game->frameCounter & 1) && ++backdropFrame >= kLastBreakBackdrop) {
            if (nextStep >= stepCount || timeLeft < 0) {
                finish(Won);
                return;
            }
            inBreak = 0;
            backdropFrame = kPlayBackdrop;
            queueNextStep();
        }
    }
    // The test sees the value before the decrement: with 40 left, a miss brings it to 0 and the
    // round is lost in this same tick.
    if (timeLeft-- <= 1) finish(Lost);
}

// Phase 6: the first step's circle is the gauge, slowing as it shrinks.
void InterrogationScreen::tutorialGauge() {
    InterrogationStep* step = oldestStep();
    if (!step) return;
    uint8_t& mark = ringMark[ringStart];
    if (isActionPressed(kActionRow)) {
        const bool hit = step->radius < kHitRadius;
        mark = hit ? Hit : Missed;
        phase = hit ? WellDone : TooEarly;
        return;
    }
    const int32_t frame = game->frameCounter;
    // Above 34 the circle loses 2 a tick, from 34 to 31 it loses 1, from 30 to 27 it loses 1 every
    // second tick and below that 1 every fourth. The stretch from 26 to 14, in which a press hits,
    // thus lasts about 48 ticks instead of six.
    if (step->radius > 34)
        step->radius -= 2;
    else if (step->radius >= 31)
        step->radius--;
    else if (step->radius >= 27)
        step->radius -= !(frame & 1);
    else
        step->radius -= frame % 4 == 0;
    if (step->radius <= kJudgedRadius && mark == Open) {
        mark = Missed;
        phase = TooLate;
    }
}

// Does not set inBreak itself: play takes the holding branch only if queueNextStep has met a break
// beforehand.
void InterrogationScreen::startHold() {
    phase = Hold;
    timeLeft = kHoldTime;
    backdropFrame = kFirstBreakBackdrop;
    breakStart = static_cast<uint32_t>(game->frameCounter) + kBreakCountdown;
}

void InterrogationScreen::restartPractice() {
    // Comes first, since it resets the phase, the backdrop and the time that are set below.
    enter();
    tutorialMistake = 0;
    backdropFrame = kPlayBackdrop;
    phase = Practice;
    // enter has queued the gauge's step again. The next one is placed behind it and then the old
    // one dropped, as after WellDone.
    queueNextStep();
    dropOldest();
    timeLeft = kTutorialTime;
}

void InterrogationScreen::stepPhase() {
    platform::debugPrint(" - %i\n", phase);
    // The prompts also accept a fresh touch of the pen directly.
    const bool confirm = isActionPressed(kActionRow) || gTouchSample.justPressed;
    switch (phase) {
        case PressPrompt:
            if (!confirm) break;
            phase = tutorial ? TutorialIntro1 : Countdown;
            backdropFrame = kPlayBackdrop;
            break;
        case Countdown:
            // In this phase timeLeft counts up to 22; only then does it take the round's limit and
            // begin to fall.
            if (++timeLeft >= kOpeningTicks) {
                phase = Playing;
                timeLeft = timeLimit;
            }
            break;
        case Playing:
        case Practice:
        // The three phases share the same play; they differ in what queueNextStep does when it
        // meets a break.
        case Hold: play(); break;
        case ResultShown:
            if (!confirm) break;
            running = 0;
            game->hud.hudRefresh = 1;
            break;
        case BreakLeadIn:
            if (!breakStarted()) break;
            phase = Playing;
            // After the lead-in a second wait of 15 ticks shows the countdown mark before holding
            // counts.
            breakStart = static_cast<uint32_t>(game->frameCounter) + kBreakCountdown;
            ringCount = ringStart = 0;
            backdropFrame = kFirstBreakBackdrop;
            break;
        case TutorialIntro1:
        case TutorialIntro2:
            if (!confirm) break;
            phase++;
            backdropFrame = kPlayBackdrop;
            break;
        case Gauge: tutorialGauge(); break;
        case TooEarly:
        case TooLate:
            if (!confirm) break;
            enter();
            backdropFrame = kPlayBackdrop;
            phase = Gauge;
            break;
        case WellDone:
            if (!confirm) break;
            phase = Practice;
            queueNextStep();
            dropOldest();
            timeLeft = kTutorialTime;
            tutorialMistake = 0;
            break;
        case PracticePause:
            if (--timeLeft > kPracticePauseEnd) break;
            // A practice with a mistake starts over.
            if (tutorialMistake)
                restartPractice();
            else
                phase = HoldIntro1;
            break;
        case HoldIntro1:
            if (!confirm) break;
            phase = HoldIntro2;
            // The break that ended the practice is still the next step; taking it now sets inBreak
            // and clears the misses for the hold.
            queueNextStep();
            break;
        case HoldIntro2:
        case HoldAgain:
            if (confirm) startHold();
            break;
        case HoldJudged:
            // Up to four ticks without the button pass; the fifth means another try.
            if (breakMisses < kHoldMissesAllowed) {
                phase = TutorialEnd1;
                backdropFrame = kPlayBackdrop;
                break;
            }
            enter();
            // Together with the call inside enter, these four move nextStep from 0 to 5 if there
            // are that many steps. The phase is PressPrompt meanwhile, so a break among them is
            // taken and not treated as the end of an exercise.
            for (int32_t i = 0; i < kDroppedOnRetry; i++) {
                queueNextStep();
                dropOldest();
            }
            timeLeft = kHoldTime;
            backdropFrame = kFirstBreakBackdrop;
            phase = HoldAgain;
            break;
        case TutorialEnd1:
            if (!confirm) break;
            phase = TutorialEnd2;
            timeLeft = kIconTime;
            break;
        case TutorialEnd2:
            // The time starts over at 150 for as long as the player waits, so the bar drawn from
            // it runs again and again.
            if (--timeLeft < 1) timeLeft = kIconTime;
            if (confirm) phase = TutorialEnd3;
            break;
        case TutorialEnd3:
            if (!confirm) break;
            if (Progress* p = game->progress) {
                p->interrogationTutorialDone = 1;
                // The entry kept in the progress replaces the tutorial's, and enter then prepares
                // an ordinary round when that entry is not 0.
                configIndex = p->interrogationConfig;
            }
            enter();
            break;
        default: break;
    }
}

void InterrogationScreen::update() {
    if (result == Undecided && !isSoundPlaying(kMiniGameMusic)) requestSound(kMiniGameMusic);
    if (phase == ResultShown) {
        const int32_t sound = result == Won ? kMiniGameWonSound : kMiniGameLostSound;
        // Within the first 20 ticks the sound is asked for whenever it is not playing; after that
        // it is left to end.
        if (resultSoundTicks < 20 && !isSoundPlaying(sound)) requestSound(sound);
        resultSoundTicks++;
    }
    // Returning before stepPhase makes the round stand still in the tick that opens the pause
    // menu.
    if (openPauseMenu()) return;
    Hero* hero = game->level ? game->level->hero : nullptr;
    Entity* target = hero ? hero->attacker : nullptr;
    // The list number is checked before the cast, because the attacker is held as a plain Entity.
    Npc* npc = target && target->listIndex == kListNpcs ? static_cast<Npc*>(target) : nullptr;
    if (hero) hero->advanceAnimation(0, 0);
    if (npc) npc->advanceAnimation(0, 0);
    stepPhase();
    if (running) return;
    endRound();
}

// The round is over: the two go back to standing, a won round runs the
// character's event script, and the next round or play follows.
void InterrogationScreen::endRound() {
    // Kept locally because this screen leaves the stack below while the game is still needed.
    Game* g = game;
    Level* level = g->level;
    Hero* hero = level ? level->hero : nullptr;
    Entity* target = hero ? hero->attacker : nullptr;
    Npc* npc = target && target->listIndex == kListNpcs ? static_cast<Npc*>(target) : nullptr;
    if (npc) npc->enterState(kNpcIdle, 1);
    if (hero) {
        hero->playStandAnimation(1);
        hero->setState(HeroStand);
    }
    if (result == Won && npc && npc->eventId != -1) level->runScript(npc->eventId, 0, 0);
    if (hero) hero->attacker = nullptr;
    if (g->currentLevel == kLevelOfInterrogations) {
        g->hud.hudRefresh = 0;
        // A touch that ended the round holds the action button on into the
        // next one, whose zone takes the pen: it is let go when the pen
        // lifts, and moving it presses nothing anew. It is taken out of
        // this screen first, or the stack would let it go with the screen.
        const ButtonMask held = touchKeys;
        touchKeys = 0;
        // The entry is handed on, so a choice made with the 6 key in draw holds for the next
        // round.
        InterrogationScreen* next = createZeroed<InterrogationScreen>(g, configIndex);
        g->screenStack.replaceTop(g, next);
        // The button goes over only to a screen that is really on top and has its zone. Otherwise
        // its release is reported at once, so it does not stay down.
        if (held && next && g->screenStack.top() == next && next->zoneCount > 0) {
            next->currentZone = next->zones[0];
            next->touchKeys = held;
        } else {
            g->keyUpEvents |= held;
        }
        return;
    }
    stopMiniGameSounds();
    g->hud.hudRefresh = 1;
    // The press that read the result is the game's: play, on top again,
    // sees it neither pressed nor held, or a 5 still down would jump.
    takeButtons(g, g->pressedButtons & ActionButtonTable[kActionRow]);
    draw();
    g->screenStack.pop(g);
}

// ---------------------------------------------------------------------------
// Drawing

uint32_t InterrogationScreen::rampColour(int32_t left, int32_t total) {
    const int32_t half = total / 2;
    // Too short a step to ramp is at its moment.
    if (half == 0) return 0x00FF11;
    int32_t red, green, blue;
    if (left <= half) {
        red = left * 100 / half * 255 / 100;
        green = 255;
        blue = 0x11;
    } else {
        const int32_t p = (left - half) * 100 / half;
        red = 255;
        green = (100 - p) * 255 / 100;
        // Falls from 17 at half time to 0 at full time, meeting the fixed 0x11 of the other
        // branch.
        blue = (1700 - 17 * p) / 100;
    }
    // Keeps a value outside 0 to total from spilling into the neighbouring channel.
    auto channel = [](int32_t v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
    return channel(red) << 16 | channel(green) << 8 | channel(blue);
}

void InterrogationScreen::drawTimeBar(int32_t left, int32_t total) {
    Surface& s = game->frameSurface;
    const int32_t w = gLogicalWidth, m = margin();
    const int32_t d = std::min(w, kPlayArea);
    // The product is formed in 64 bits, since the time limit can be as large as an int32_t holds.
    // Half the time on a 240 wide area gives 120, so the bar is 77 wide and the marker follows it.
    // A total of 0 counts as empty.
    const int32_t e = total != 0 ? static_cast<int32_t>(static_cast<int64_t>(d) * left / total) : 0;
    if (e >= 44) {
        s.pixelColour = 0x801F;
        s.fillRect(m, 4, e - 43, 5);
    }
    if (SpriteBank* bank = loadedSpriteBank(game, kGameBank)) bank->drawFrame(kTimeMarkerFrame, m + e - 43, 4, 0);
    if (w > kPlayArea) {
        // Painted after the marker, which starts up to 43 pixels left of the play area when time
        // is short, so the part that sticks out is covered.
        s.setColour(0xFF000000);
        s.fillRect(0, 0, m, 20);
        s.fillRect(m + kPlayArea, 0, w - m - kPlayArea, 20);
    }
}

void InterrogationScreen::drawSteps() {
    SpriteBank* bank = loadedSpriteBank(game, kGameBank);
    if (!bank) return;
    Surface& s = game->frameSurface;
    const int32_t m = margin();
    for (int32_t k = 0; k < ringCount; k++) {
        const int32_t place = (ringStart + k) % kInterrogationRing;
        const InterrogationStep& step = steps[ringStep[place]];
        const int32_t x = step.x + m, y = step.y;
        if (ringMark[place] == Hit) {
            bank->drawFrame(kHitFrame, x, y, 0);
        } else if (ringMark[place] == Missed) {
            bank->drawFrame(kMissedFrame, x, y, 0);
        } else {
            bank->drawFrame(kOpenFrame, x, y, 0);
            // The radius doubles as the time left: a step of duration 60 is red at first and
            // yellow at radius 30. The symbol is drawn last, to lie on top of the circle.
            s.setColour(0xFF000000 | rampColour(step.radius, step.duration));
            s.drawCircle(x, y, 2 * step.radius);
            bank->drawFrame(kFirstSymbolFrame + step.kind, x, y, 0);
        }
    }
}

void InterrogationScreen::drawCountdownMark() {
    SpriteBank* bank = loadedSpriteBank(game, kGameBank);
    if (!bank) return;
    // A backdrop without an eleventh module leaves the mark where it was.
    if (bank->framePartCount(backdropFrame) > kMarkPlaceModule) {
        const SpriteFrameModule* place = bank->frameModule(backdropFrame, kMarkPlaceModule);
        markX = place->x;
        markY = place->y;
    }
    const int32_t x = markX + margin(), y = markY;
    const int32_t left = static_cast<int32_t>(breakStart - static_cast<uint32_t>(game->frameCounter));
    // Before the start the circle closes in: the size passed is 136 with 15 ticks left and 42 with
    // one left. From the start on, the picture tells whether the button is held.
    if (left > 0) {
        Surface& s = game->frameSurface;
        s.setColour(0xFF000000 | rampColour(left * 50 / 30 + 9, 50));
        s.drawCircle(x, y, 2 * (left * 50 / 15 + 18));
    } else {
        bank->drawFrame(isActionHeld(kActionRow) ? kHoldFrame : kLetGoFrame, x, y, 0);
    }
}

void InterrogationScreen::drawText(int32_t text, bool top) {
    if (top)
        game->drawTextPanel(text, gLogicalWidth / 2, 5, TextAlign::Centre);
    else
        game->drawTextPanel(text, gLogicalWidth / 2, gLogicalHeight / 2, TextAlign::Centre | TextAlign::Middle);
}

void InterrogationScreen::draw() {
    Game* g = game;
    const int32_t w = gLogicalWidth, h = gLogicalHeight, m = margin();
    SpriteBank* bank = loadedSpriteBank(g, kGameBank);
    // Without a backdrop nothing is cleared here; PressPrompt, which enter starts with, fills the
    // screen itself.
    if (backdropFrame != kNoBackdrop) {
        fillBlack();
        if (bank) {
            bank->drawFrame(backdropFrame, m, 0, 0);
            if (g->layoutMode != 1) {
                bank->drawModule(2, m, h - 17, w / 2, 17, 0);
                bank->drawModule(5, w / 2, h - 17, kNoSizeLimit, kNoSizeLimit, 32);
            }
        }
    }
    if (g->currentLevel == kLevelOfInterrogations) {
        if (SpriteBank* font = loadedSpriteBank(g, 1)) {
            char line[32];
            std::snprintf(line, sizeof line, "Config - %d", configIndex);
            font->drawText(line, 5, h - 10, 0, 0);
        }
        // Steps through entries 1 to 5 and back to 1, leaving out the tutorial. The running round
        // keeps its steps, as the index is read at the next enter.
        if (g->pressedButtons & Button::Digit6) configIndex = static_cast<uint8_t>(configIndex == 0 || configIndex >= 5 ? 1 : configIndex + 1);
    }
    const uint32_t bottom = TextAlign::Centre | TextAlign::Bottom;
    switch (phase) {
        case Countdown:
            // The bar is shown full, since timeLeft is still counting the opening ticks.
            drawTimeBar(1, 1);
            drawCountdown(timeLeft);
            break;
        case Playing:
            drawTimeBar(timeLeft, timeLimit);
            if (inBreak)
                drawCountdownMark();
            else
                drawSteps();
            break;
        case ResultShown:
            drawBanner(result == Won ? 0 : 1, w / 2, 50);
            drawPrompt(h - 15, bottom);
            break;
        case PressPrompt:
            fillBlack();
            drawPrompt(h / 2, TextAlign::Centre | TextAlign::Middle);
            break;
        case TutorialIntro1:
            drawText(92, false);
            drawPrompt(h - 4, bottom);
            break;
        case TutorialIntro2:
            drawText(93, true);
            drawPrompt(h - 4, bottom);
            drawSteps();
            break;
        case Gauge:
            // The text appears exactly while a press would count as a hit.
            if (ringCount && ringMark[ringStart] == Open && oldestStep()->radius < kHitRadius) drawText(kNowText, true);
            drawSteps();
            break;
        case TooEarly:
        case TooLate:
        case WellDone:
            // TooEarly gives text 95, TooLate 96 and WellDone 97.
            drawText(kGaugeResultTexts[phase - TooEarly], true);
            drawSteps();
            drawPrompt(h - 4, bottom);
            break;
        case Practice:
        case PracticePause:
        case Hold:
            if (inBreak)
                drawCountdownMark();
            else
                drawSteps();
            break;
        case HoldIntro1:
            drawText(98, false);
            drawPrompt(h - 4, bottom);
            break;
        case HoldIntro2:
            // Moved along on every draw, so 15 ticks always remain and the mark stands still at
            // its full size while the text is read.
            breakStart = static_cast<uint32_t>(g->frameCounter) + kBreakCountdown;
            drawCountdownMark();
            drawText(99, true);
            drawPrompt(h - 4, bottom);
            break;
        case HoldAgain:
            drawText(101, true);
            drawPrompt(h - 4, bottom);
            break;
        case TutorialEnd1:
            drawPrompt(h - 4, bottom);
            drawText(102, false);
            break;
        case TutorialEnd2:
            drawTimeBar(timeLeft, kIconTime);
            drawPrompt(h - 4, bottom);
            drawText(103, false);
            // Twelve icons, frames 39 to 50, change every second tick and come round again after
            // 24.
            if (bank) bank->drawFrame(kFirstIconFrame + (g->frameCounter / 2) % 12, w / 2, 10, 0);
            break;
        case TutorialEnd3:
            drawPrompt(h - 4, bottom);
            drawText(104, false);
            break;
        case BreakLeadIn:
            drawTimeBar(timeLeft, timeLimit);
            // play does not run in this phase, so the remaining circles are shown without
            // shrinking.
            drawSteps();
            break;
        default: break;
    }
    drawPadRing();
}
