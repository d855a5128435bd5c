// The interrogation mini-game: steps appear one after another at places on
// a picture, each a circle that shrinks; the action button (or a touch)
// pressed while the circle is small is a hit, too early or too late a miss
// that costs time. Between sections the button must be held. The round is
// won when every step of its configuration has passed and lost when the
// time runs out. The first interrogation of level 1 is a guided tutorial.
#pragma once

#include "frontend/minigames/MiniGameScreen.h"

// Room for the configured steps and the steps active at once.
constexpr int32_t kInterrogationSteps = 70;
constexpr int32_t kInterrogationRing = 6;
// The kind of a section break.
constexpr uint8_t kBreakStep = 255;
// The lead of a step that calls no successor.
constexpr int8_t kNoLead = -1;

struct InterrogationStep {
    uint8_t kind = 0;
    // The place on the picture, from the step's layout frame.
    uint8_t x = 0, y = 0;
    int8_t duration = 0;
    int8_t lead = kNoLead;
    // The circle's radius now, starting at the duration.
    int8_t radius = 0;
};

class InterrogationScreen : public MiniGameScreen {
public:
    enum Mark : uint8_t { Open = 0, Hit = 1, Missed = 2 };
    enum Outcome : uint8_t { Undecided = 0, Won = 1, Lost = 255 };

    // configIndex: the entry to play; 0 in level 1 until the tutorial is done.
    InterrogationScreen(Game* game, int32_t configIndex);

    // 0, or -1 (configuration or memory), -6 (the zone).
    int32_t enter() override;
    void update() override;
    void draw() override;
    // The whole screen is the action button.
    void onZonePressed(int32_t id, int32_t byPenDown) override;
    void onZoneLeft(int32_t id) override { onZoneReleased(id); }
    void onZoneClicked(int32_t id, TouchZone*) override { onZoneReleased(id); }
    void onZoneReleased(int32_t id);

    // Entry `index` of "interrogation_configs.bar": 0, or -1 with the error
    // screen shown (MiniGameScreen::cannotRead).
    int32_t readConfig(int32_t index);
    // The next configured step takes its place in the ring, or a break
    // begins.
    void queueNextStep();
    void stepPhase();

    void drawTimeBar(int32_t left, int32_t total);
    // 0xRRGGBB from red (far from the moment) through yellow to green.
    static uint32_t rampColour(int32_t left, int32_t total);
    void drawSteps();
    void drawCountdownMark();

    // The oldest active step, or null.
    InterrogationStep* oldestStep();

    uint8_t configIndex;
    uint8_t backdropFrame = 14;
    uint8_t running = 0;
    int32_t timeLeft = 0;
    uint8_t result = Undecided;
    uint8_t phase = 0;
    uint8_t inBreak = 0;
    uint8_t breakMisses = 0;
    uint8_t notHolding = 0;
    int32_t timeLimit = 450;
    int32_t resultSoundTicks = 0;
    uint8_t nextStep = 0;
    uint8_t stepCount = 0;
    InterrogationStep steps[kInterrogationSteps];
    uint8_t ringCount = 0;
    uint8_t ringStart = 0;
    uint8_t ringStep[kInterrogationRing] = {};
    uint8_t ringMark[kInterrogationRing] = {};
    uint32_t breakStart = 0;
    uint8_t tutorial = 0;
    uint8_t tutorialMistake = 0;
    // A step that found the ring full enters when a place frees.
    uint8_t stepWaiting = 0;
    // Where the countdown mark stands (the backdrop's eleventh frame module).
    int32_t markX = 0, markY = 0;

private:
    void play();
    void tutorialGauge();
    void judgeOldest();
    void missStep(InterrogationStep& step);
    void dropOldest();
    void finish(uint8_t outcome);
    void startHold();
    void restartPractice();
    void endRound();
    bool breakStarted() const;
    void drawText(int32_t text, bool top);
};
