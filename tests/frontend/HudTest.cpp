/*
 * Checks the in-game HUD in two ways: by drawing it and reading pixels back, and by comparing the
 * counters, events and palettes its methods leave behind. The fixture starts play with a hero and
 * an open gameplay screen; the tests then write health, item counts, alarm or tutorial event
 * straight into the game before calling the method under test. For the gauge, updateHealthGauge
 * turns a change of health into flash counters, and animateHud spends them while it mixes the
 * pulse colour. The cases of a table share one running game, so each loop sets again the fields it
 * relies on and clears old pixels or events first.
 */
#include "core/Memory.h"
#include "core/drawing/SpriteBank.h"
#include "core/text/LanguagePack.h"
#include "frontend/Progress.h"
#include "frontend/gameplay/Hud.h"
#include "graphics/FixedMath.h"
#include "level/update/AlarmState.h"
#include "level/camera/CameraController.h"
#include "tests/frontend/GameplayFixture.h"
#include "tools/formats/SpriteBankWriter.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

class HudTest : public GameplayFixture {
protected:
    // The base set-up runs first, then play, the hero and the screen are added in that order. The
    // helpers below use the level and the hero without checking them, and the shop button test
    // needs a GameplayScreen on top of the stack.
    void SetUp() override {
        GameplayFixture::SetUp();
        startPlay();
        giveHero();
        openGameplay();
        // The shop pointer test expects its first draw to show frame 0, so the counter starts
        // there.
        gHudAnimFrame = 0;
    }
    // Creates the alarm state if the level has none, then gives it a full timer. The state
    // outlives the case that raised it, so a later calm case has to set the timer back to 0.
    void raiseAlarm() {
        if (!level()->alarm) level()->alarm = createZeroed<AlarmState>();
        level()->alarm->timer = kAlarmTicks;
    }
    // The health level sets how many segments the gauge has, and the difficulty sets how much
    // health one segment holds, so the same health can fill a different share of the gauge.
    void setHealth(int difficulty, int healthLevel, int health) {
        gGame->progress->difficulty = static_cast<uint8_t>(difficulty);
        gGame->progress->healthLevel = healthLevel;
        hero->health = health;
    }
    // The gauge's left edge depends on the layout mode; every x position checked along the gauge
    // is counted from here.
    int gaugeLeft() { return gGame->layoutMode == 2 ? 144 : 127; }
    SpriteBank* gauge() { return bank(18); }
    // Palette 3 is the one animateHud writes its mix into, so this entry shows the result of the
    // last pulse step.
    uint16_t pulseColour() { return gauge()->palettes[3][kPulseEntry]; }
    // The event masks are compared whole, so bits left from an earlier case would make the next
    // one fail.
    void clearEvents() { gGame->keyDownEvents = gGame->keyUpEvents = 0; }
};

// Each segment as drawn: full (frame 31), a frame (32) with a fill of
// frame 34 and its cap (33), or a frame alone.
TEST_F(HudTest, GaugeSegmentsFollowHealthAndDifficulty) {
    struct Case {
        // A segment holds 60 health at difficulty 0 and 20 at difficulty 2. Health 100 at
        // difficulty 0 is one full segment with 40 of 60 left over; health 35 at difficulty 2 is
        // one full segment with 15 of 20 left over.
        int difficulty, healthLevel, health;
        int segments, full, fill;  // fill of the first segment that is not full; -1 none
    } cases[] = {
        {0, 3, 100, 3, 1, (kSegmentWidth - 2) * 40 / 60},  // 100 of 180 (as of 200): three segments
        {0, 5, 300, 5, 5, -1},
        {2, 5, 35, 5, 1, (kSegmentWidth - 2) * 15 / 20},
        {0, 3, 10, 3, 0, (kSegmentWidth - 2) * 10 / 60},   // a fill of 2
        {0, 3, 1, 3, 0, 0},                                 // no fill: the cap alone, at 2
        {0, 3, 59, 3, 0, (kSegmentWidth - 2) * 59 / 60},   // the cap held back at segW - 4
        {1, 6, 0, 6, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "health " << c.health << " level " << c.healthLevel);
        setHealth(c.difficulty, c.healthLevel, c.health);
        clearFrame();
        gGame->drawHealthGauge();
        const int x0 = gaugeLeft();
        EXPECT_NE(at(x0 + 16, 16), 0);
        // Runs one step past the last segment, to see that nothing is drawn there.
        for (int i = 0; i <= c.segments; i++) {
            const int x = x0 + 32 + i * kSegmentWidth;
            SCOPED_TRACE(i);
            if (i == c.segments) {
                EXPECT_EQ(at(x, 13), 0);
                EXPECT_EQ(at(x, 14), 0);
            } else if (i < c.full) {
                // Rows 13 and 14 tell the two kinds of segment apart: a full one marks row 13 and
                // leaves row 14 empty, while a frame marks row 14 and leaves row 13 to the fill
                // and its cap.
                EXPECT_EQ(gaugeColourAt(at(x, 13)), kGaugeRed);
                EXPECT_EQ(at(x, 14), 0);
            } else {
                EXPECT_EQ(gaugeColourAt(at(x, 14)), kGaugeGreen);
                // Only the first segment that is not full can hold a fill; those after it are bare
                // frames. A fill of 0 still has a cap, while -1 means neither, as with health 0.
                const int fill = i == c.full ? c.fill : -1;
                // The cap sits at the end of the fill but stays between column 2 and kSegmentWidth
                // - 4. A fill of 0 or 2 puts it at column 2; the fill for health 59 is longer than
                // the upper limit, so there the cap lies on top of the fill.
                const int cap = fill < 0 ? -1 : std::max(2, std::min(fill, kSegmentWidth - 4));
                for (int j = 0; j < kSegmentWidth; j++) {
                    const uint16_t p = at(x + j, 13);
                    if (j == cap && cap < fill) {
                        // The translucent cap over the fill: blue leads.
                        EXPECT_GT(p >> 10 & 31, p & 31) << "column " << j;
                        continue;
                    }
                    // Off the cap, columns below the fill are white and the rest are empty. For a
                    // fill of 2 that is white at columns 0 and 1, the cap at 2 and nothing after
                    // it.
                    const uint16_t want = j == cap ? kGaugeBlue : j < fill ? kGaugeWhite : 0;
                    EXPECT_EQ(gaugeColourAt(p), want) << "column " << j;
                }
            }
        }
    }
}

// The alarm shows in two places: drawHud writes entry 194 of the holder bank's palette, and
// drawHealthGauge changes frame 30 for frame 35. The two frames differ in their colour bits: frame
// 30 has none of the top five, frame 35 has some.
TEST_F(HudTest, AlarmTurnsTheGaugeFrameAndColourEntry) {
    setHealth(0, 5, 300);
    // Palette 0 is made current while the level's index says 4, so the write seen in palette 4
    // follows the index and not the current palette.
    bank(16)->currentPalette = bank(16)->palettes[0];
    level()->hudPaletteIndex = 4;
    gGame->drawHud();
    gGame->drawHealthGauge();
    const int x0 = gaugeLeft();
    EXPECT_EQ(bank(16)->palettes[4][194], 0x7FFF);
    EXPECT_NE(at(x0 + 16, 16) & 0x03FF, 0);  // frame 30
    EXPECT_EQ(at(x0 + 16, 16) & 0x7C00, 0);

    raiseAlarm();
    clearFrame();
    gGame->drawHud();
    gGame->drawHealthGauge();
    EXPECT_EQ(bank(16)->palettes[4][194], 0x001F);
    EXPECT_NE(at(x0 + 16, 16) & 0x7C00, 0);  // frame 35
    EXPECT_EQ(gGame->hud.hudRefresh, 1);
}

// The alarm colour goes only into a palette the holder bank has.
TEST_F(HudTest, AlarmColourSkipsAPaletteTheBankLacks) {
    SpriteBank* holder = bank(16);
    std::vector<uint16_t> before[5];
    // Copies all five palettes whole, so that a stray write to any entry is noticed and not just
    // one to entry 194.
    for (int p = 0; p < 5; p++) before[p].assign(holder->palettes[p], holder->palettes[p] + kPaletteEntries);
    // The bank's palettes are 0 to 4, so 5 is the first index past the end; -1 covers the lower
    // side and 1000 one far outside.
    for (int32_t index : {5, 9, -1, 1000}) {
        level()->hudPaletteIndex = index;
        gGame->drawHud();
        for (int p = 0; p < 5; p++)
            EXPECT_TRUE(std::equal(before[p].begin(), before[p].end(), holder->palettes[p])) << index;
    }
}

// The steps follow health as a whole percentage, rounded down, of a maximum of 300: 76 percent
// gives 64, 75 gives 128, 50 gives 192 and 25 gives 256. Health 151 therefore counts as 50
// percent, and 76 as 25 percent.
TEST_F(HudTest, PulseRunsFasterAsHealthDrops) {
    struct Case {
        int healthLevel, health, step;
    } cases[] = {
        {5, 300, 64}, {5, 228, 64}, {5, 225, 128}, {5, 151, 192}, {5, 150, 192}, {5, 78, 192}, {5, 76, 256}, {5, 0, 256},
        {0, 0, 64},  // no maximum: the slowest pulse, no division
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.health);
        setHealth(0, c.healthLevel, c.health);
        // Starts just below the wrap at 4096, so each step also checks the mask: 4090 + 64 is
        // 4154, which becomes 58.
        gGame->hud.hudPulsePhase = 4090;
        gGame->animateHud();
        EXPECT_EQ(gGame->hud.hudPulsePhase, (4090 + c.step) & 4095);
    }
}

// The colour is a blend of a base and a target, with weight w out of 4096 for the target and 4096
// - w for the base. In the last case the heal flash supplies w in the middle five bits, and the
// alarm supplies the remainder in the low five. With the alarm alone both ends are palette 2, so
// the weight makes no difference.
TEST_F(HudTest, PulseMixesTheCalmAlarmAndFlashPalettes) {
    setHealth(0, 5, 300);
    // Full health advances the phase by 64, so from a phase of 0 the mix uses the sine at 64. A
    // change to the slowest step has to be made here too.
    const int32_t w = std::abs(sinFixed(64));
    struct Case {
        bool alarm;
        int damage, heal;
        uint16_t colour;
    } cases[] = {
        {false, 0, 0, 0},
        {true, 0, 0, 0x001F},                                       // A = B = 2
        {false, 3, 0, static_cast<uint16_t>((31 * w) >> 12)},       // toward palette 2
        {false, 0, 3, static_cast<uint16_t>(((31 * w) >> 12) << 5)},  // toward palette 4
        {true, 0, 3, static_cast<uint16_t>((((31 * w) >> 12) << 5) | ((31 * (4096 - w)) >> 12))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.alarm << " " << c.damage << " " << c.heal);
        if (c.alarm) raiseAlarm();
        else if (level()->alarm) level()->alarm->timer = 0;
        gGame->hud.hudDamageFlash = static_cast<int8_t>(c.damage);
        gGame->hud.hudHealFlash = static_cast<int8_t>(c.heal);
        // The phase moves with every animateHud call and has to go back to 0, or the next case
        // would be mixed with another weight.
        gGame->hud.hudPulsePhase = 0;
        gGame->animateHud();
        EXPECT_EQ(pulseColour(), c.colour);
        EXPECT_EQ(gauge()->currentPalette, gauge()->palettes[3]);
    }
}

// A hit then a heal: the damage flash runs out first, then the heal flash
// shows its sixteen frames.
TEST_F(HudTest, DamageFlashKeepsPriorityOverAHealThatFollows) {
    setHealth(0, 5, 300);
    gGame->updateHealthGauge();
    // The first updateHealthGauge makes 300 the health that later changes are measured from. Any
    // flash it started is dropped, so that only the hit and the heal below count.
    gGame->hud.hudDamageFlash = gGame->hud.hudHealFlash = 0;
    std::string seen;
    auto run = [&](int frames) {
        for (int i = 0; i < frames; i++) {
            gGame->animateHud();
            const uint16_t c = pulseColour();
            // The damage colour has low five bits and the heal colour has none, which is enough to
            // name the flash; a colour of 0 is the calm gauge.
            seen += c == 0 ? '-' : (c & 0x1F) ? 'D' : 'H';
        }
    };
    hero->health = 280;
    gGame->updateHealthGauge();
    EXPECT_EQ(gGame->hud.hudDamageFlash, 16);
    EXPECT_EQ(gGame->hud.hudPulsePhase, 0);
    run(5);
    hero->health = 290;
    gGame->updateHealthGauge();
    EXPECT_EQ(gGame->hud.hudHealFlash, 16);
    EXPECT_EQ(gGame->hud.hudLastHealth, 290);
    // Five damage frames have run, so 11 are left. These 30 frames are then 11 of damage, 16 of
    // heal and 3 calm, which shows that the heal counter waits while the damage flash runs.
    run(30);
    EXPECT_EQ(seen, std::string(16, 'D') + std::string(16, 'H') + std::string(3, '-'));
}

TEST_F(HudTest, NothingPulsesUnderAMessageBoxOrATutorialEvent) {
    setHealth(0, 5, 300);
    gGame->hud.hudDamageFlash = 5;
    // Either condition alone must stop the animation. Had animateHud gone on, the phase would have
    // moved to 64 and the flash dropped to 4.
    for (auto [box, event] : {std::pair{1, 0}, std::pair{0, 0x20}}) {
        level()->messageBoxState = box;
        level()->tutorialEvent = event;
        clearFrame();
        gGame->animateHud();
        EXPECT_EQ(gGame->hud.hudPulsePhase, 0);
        EXPECT_EQ(gGame->hud.hudDamageFlash, 5);
        EXPECT_EQ(countOther(0, 0, 400, 30), 0);
    }
}

// A gauge bank of one palette has no palette 3 to mix into or to show.
TEST_F(HudTest, GaugeBankWithoutPaletteThreeKeepsItsPalette) {
    // The game from SetUp is stopped first, because the smaller bank 18 has to be among the files
    // that play starts with.
    stop();
    std::vector<Bytes> banks = gameplaySpriteBanks();
    SpriteBankContents one = minimalSpriteBank();
    banks[18] = writeSpriteBank(one);
    FrontendFiles files;
    files.spriteBanks = banks;
    startPlay(files);
    giveHero();
    raiseAlarm();
    gGame->hud.hudDamageFlash = 4;
    gGame->animateHud();
    EXPECT_EQ(gauge()->paletteCount, 1);
    EXPECT_EQ(gauge()->currentPalette, gauge()->palettes[0]);
    // The flash still counts down without a palette to show it in, so it can't stay pending.
    EXPECT_EQ(gGame->hud.hudDamageFlash, 3);
}

// The banner's text is told by its width: text n is n % 37 + 1 letters.
TEST_F(HudTest, BannerTextByTutorialEvent) {
    struct Case {
        int32_t event, text;
    } cases[] = {{0x20, 155}, {0x40, 156}, {0x200, 152}, {0x400, 157}, {0x800, 160}, {0x1000, 168},
                 {0x2000, 171}, {0x4000, 174}, {0x8000, 199}, {0x4, 149}, {0x100, -1}, {0x1, -1}};
    SpriteBank* font = bank(64);
    // Measures from the leftmost to the rightmost lit pixel, or gives 0 if there is none. The scan
    // ends before column 330, where the shop tutorial's pointer is drawn, so the pointer doesn't
    // widen the text.
    auto textSpan = [&] {
        int left = 400, right = -1;
        for (int y = 26; y < 46; y++)
            for (int x = 0; x < 330; x++)
                if (at(x, y) != 0) left = std::min(left, x), right = std::max(right, x);
        return right < 0 ? 0 : right - left + 1;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        level()->tutorialEvent = c.event;
        clearFrame();
        gGame->drawHud();
        const int drawn = textSpan();
        if (c.text < 0) {
            EXPECT_EQ(drawn, 0);
            continue;
        }
        clearFrame();
        // The reference text is drawn with the line spacing raised by 3. The spacing must be put
        // back afterwards, because the next case's drawHud uses the same font.
        font->lineSpacing += 3;
        font->drawText(getText(c.text), 200, 35, 0x11, 0);
        font->lineSpacing -= 3;
        EXPECT_GT(drawn, 0);
        EXPECT_EQ(drawn, textSpan());
    }
}

TEST_F(HudTest, ShopTutorialBannerShowsThePointer) {
    level()->tutorialEvent = 0x4000;
    // Six draws cover the five pointer frames and the wrap: the draw at k = 5 shows frame 0 again
    // and leaves the counter at 1.
    for (int k = 0; k < 6; k++) {
        clearFrame();
        gGame->drawHud();
        EXPECT_TRUE(drewOpaque(22, 330, 30));
        const int frameShown = k % 5;
        EXPECT_EQ(at(330 + frameShown, 30), 100 + frameShown) << k;
        EXPECT_EQ(gHudAnimFrame, (k + 1) % 5);
    }
    EXPECT_TRUE(drewOpaque(0, 0, 25));  // the banner's background
}

TEST_F(HudTest, SelectedItemIcon) {
    const int x = 400 - kIconWidth - 3, y = 240 - 3;
    // A count from 0 to 9 is drawn as frame 25 plus the count, so 3 gives 28 and 0 gives 25.
    // Weapon 5 means nothing is selected; frame 12 then appears only if some item is held.
    struct Case {
        std::vector<int32_t> counts;
        uint8_t weapon;
        int box, text, health;
        std::vector<int> frames;  // drawn at (x, y); empty: no item icon
    } cases[] = {
        {{3, 0, -1, 0, 0}, 0, 0, 0, 300, {9, 28}},
        {{3, 0, -1, 0, 0}, 2, 0, 0, 300, {13}},      // the sword's count -1 draws no number
        {{3, 0, -1, 0, 0}, 5, 0, 0, 300, {12}},      // nothing selected
        {{3, 0, 0, 0, 0}, 3, 0, 0, 300, {12}},       // the selection is not held
        {{0, 0, 0, 0, 0}, 5, 0, 0, 300, {}},
        {{0, 0, 0, 0, 0}, 5, 1, 20514, 300, {15, 25}},  // the bomb message shows bombs
        {{0, 0, 0, 0, 2}, 5, 1, 30751, 300, {17, 27}},
        {{3, 0, 0, 0, 0}, 0, 1, 99, 300, {}},        // another message hides it
        {{3, 0, 0, 0, 0}, 0, 0, 0, 0, {}},           // not while he is dead
        {{3, 0, 0, 900, 0}, 3, 0, 0, 300, {15}},     // a count past the digits draws none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "weapon " << int(c.weapon) << " text " << c.text);
        for (int k = 0; k < 5; k++) hero->itemCounts[k] = c.counts[k];
        hero->weapon = c.weapon;
        hero->health = c.health;
        level()->messageBoxState = c.box;
        level()->messageTextId = static_cast<int16_t>(c.text);
        clearFrame();
        gGame->drawHudIcons();
        int drawn = 0;
        // Looks for every frame from 9 to 59, so an icon or digit that should not be there fails
        // as well as a missing one.
        for (int f = 9; f < 60; f++) {
            const bool want = std::find(c.frames.begin(), c.frames.end(), f) != c.frames.end();
            EXPECT_EQ(drewFrame(f, x, y), want) << "frame " << f;
            drawn += want;
        }
        // The counter adds up expected frames, not those found. It catches a table entry outside
        // the range scanned above, which would otherwise go unchecked.
        EXPECT_EQ(drawn, static_cast<int>(c.frames.size()));
    }
}

// The shop button's zone follows its icon, except in a fade or when the
// hero is dead; so do the icons above and the pad base.
TEST_F(HudTest, ShopAndUnlocksButtonsAndPadBase) {
    GameplayScreen* play = top<GameplayScreen>();
    const int sx = 400 - kIconWidth - 3, sy = kIconHeight + 3;
    // Health 0 takes away the zone, the icons and the pad together. The HeroDead state or a level
    // ending takes away only the pad, so the icons and their zone depend on health and not on
    // state.
    struct Case {
        int fade, health, state, ending;
        bool zone, icons, pad;
    } cases[] = {
        {0, 300, 0, 0, true, true, true},
        {2, 300, 0, 0, false, false, false},
        {0, 0, 0, 0, false, false, false},
        {0, 300, HeroDead, 0, true, true, false},
        {0, 300, 0, 1, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fade << " " << c.health << " " << c.state << " " << c.ending);
        // Shrinks the zone to nothing, so that one placed by an earlier case can't pass for one
        // placed by this draw.
        play->moveTouchZone(GameplayZone::Shop, 0, 0, 0, 0);
        gGame->fade.direction = c.fade;
        hero->health = c.health;
        hero->state = c.state;
        level()->levelEndCode = c.ending;
        clearFrame();
        gGame->drawHudIcons();
        // These two points are opposite corners of the icon at the top right, so together they
        // check the zone's position and its size.
        EXPECT_EQ(play->findTouchZone(400 - kIconWidth, 0)->id == GameplayZone::Shop, c.zone);
        EXPECT_EQ(play->findTouchZone(399, kIconHeight - 1)->id == GameplayZone::Shop, c.zone);
        EXPECT_EQ(drewFrame(24, sx, sy), c.icons);
        EXPECT_EQ(drewFrame(51, sx, sy), c.icons);
        EXPECT_EQ(drewFrame(24, 50, sy), c.icons);
        EXPECT_EQ(drewFrame(49, 50, sy), c.icons);
        EXPECT_EQ(drewOpaque(18, 0, 0), c.pad);
    }
    gGame->fade.direction = 0;
}

TEST_F(HudTest, AffordableUpgradeRaisesItsHintOnceThenOnlyBlinks) {
    const int sx = 400 - kIconWidth - 3, sy = kIconHeight + 3;
    Progress* p = gGame->progress;
    // The camera starts in state 0, so that the change to kCameraTutorial below can only come from
    // the hint.
    level()->cameraController->state = 0;
    p->currency = 99;
    gGame->drawHudIcons();
    EXPECT_EQ(level()->tutorialEvent, 0);
    EXPECT_EQ(p->tutorialBits & 0x800, 0u);

    // 100 is the lowest amount that raises the hint, as 99 just above did not. Raising it also
    // sets bit 0x800 in the progress, and that bit keeps the hint from coming back.
    p->currency = 100;
    gGame->drawHudIcons();
    EXPECT_EQ(level()->tutorialEvent, 0x800);
    EXPECT_EQ(level()->tutorialEventFrames, 0);
    EXPECT_EQ(level()->cameraController->state, kCameraTutorial);
    EXPECT_NE(p->tutorialBits & 0x800, 0u);

    level()->tutorialEvent = 0;
    level()->cameraController->state = 0;
    // Eight frames are one full blink: the lit frame 48 for counts 0 to 3, the plain frame 24 for
    // 4 to 7. The event is checked each time, since the money is still enough but the hint has
    // been given.
    for (int32_t f = 0; f < 8; f++) {
        gGame->frameCounter = f;
        clearFrame();
        gGame->drawHudIcons();
        EXPECT_EQ(level()->tutorialEvent, 0);
        EXPECT_EQ(drewFrame(48, sx, sy), f < 4) << f;
        EXPECT_EQ(drewFrame(24, sx, sy), f >= 4) << f;
    }
    // Nothing for sale: no blink.
    p->weaponUpgrade = 2;
    p->healthLevel = 8;
    // At count 0 a blinking button would show frame 48, so its absence means that there is no
    // blink, not that the blink is in its dark half.
    gGame->frameCounter = 0;
    clearFrame();
    gGame->drawHudIcons();
    EXPECT_FALSE(drewFrame(48, sx, sy));
    // The shop tutorial blinks it whatever the money.
    level()->tutorialEvent = 0x4000;
    clearFrame();
    gGame->drawHudIcons();
    EXPECT_TRUE(drewFrame(48, sx, sy));
}

// The event sent is 0x800000 shifted left by the item number, so item 3 gives 0x4000000. The
// search for the next item skips empty ones and the arrows, and goes round at the end; a count of
// -1 counts as held. From item 0 with counts 3, 0, -1, 2, 0 it passes item 1 and stops at 2.
TEST_F(HudTest, ItemSelectionSwitchesAndSendsTheItemsEvent) {
    struct Case {
        std::vector<int32_t> counts;
        uint8_t weapon;
        int32_t animation;
        bool softKey;
        int box;
        int selected;         // the weapon afterwards
        ButtonMask event;     // sent down and up
    } cases[] = {
        {{0, 0, -1, 0, 0}, 5, -1, false, 0, 5, 0},           // the sword alone is never taken by itself
        {{3, 0, 0, 0, 0}, 5, -1, false, 0, 0, 0x800000},
        {{0, 0, 0, 2, 0}, 5, -1, false, 0, 3, 0x4000000},
        {{0, 0, 0, 2, 0}, 3, -1, false, 0, 3, 0},            // already selected
        {{0, 6, 0, 0, 0}, 5, -1, true, 0, 5, 0},             // arrows are not selectable
        {{3, 0, -1, 2, 0}, 0, -1, true, 0, 2, 0x2000000},    // next after knives, past the arrows
        {{3, 0, -1, 2, 0}, 0, -1, false, 0, 0, 0},           // only with the soft key
        {{3, 0, -1, 2, 0}, 2, 99, true, 0, 2, 0},            // the sword's animation holds it
        {{3, 0, -1, 2, 0}, 2, 100, true, 0, 3, 0x4000000},
        {{3, 0, 0, 2, 1}, 4, -1, true, 0, 0, 0x800000},      // round from fireballs to knives
        {{3, 0, -1, 2, 0}, 5, -1, true, 0, 0, 0x800000},     // from none, item 0 first
        {{0, 0, 0, 1, 1}, 3, 295, true, 0, 3, 0},            // mid-throw
        {{0, 0, 0, 1, 1}, 5, 295, true, 0, 3, 0x4000000},    // none selected: any animation
        {{0, 0, 0, 1, 1}, 3, -1, true, 1, 3, 0},             // not under a message box
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "weapon " << int(c.weapon) << " animation " << c.animation);
        for (int k = 0; k < 5; k++) hero->itemCounts[k] = c.counts[k];
        hero->weapon = c.weapon;
        playAnimation(c.animation);
        level()->messageBoxState = c.box;
        // Both aim fields start at 1, so a switch can be seen to clear them and a refused switch
        // to leave them alone.
        level()->aimFlag = level()->aimView = 1;
        gGame->hud.hudRedraw = 0;
        gGame->pressedButtons = c.softKey ? ButtonMask{Button::RightSoftKey} : ButtonMask{0};
        clearEvents();
        gGame->updateItemSelection();
        EXPECT_EQ(hero->weapon, c.selected);
        EXPECT_EQ(gGame->keyDownEvents, c.event);
        EXPECT_EQ(gGame->keyUpEvents, c.event);
        const bool switched = c.selected != c.weapon;
        EXPECT_EQ(level()->aimFlag, switched ? 0 : 1);
        EXPECT_EQ(level()->aimView, switched ? 0 : 1);
        EXPECT_EQ(gGame->hud.hudRedraw, switched ? 1 : 0);
    }
}

TEST_F(HudTest, ATapOnTheActionPromptPressesThePromptModesButton) {
    // The hero's weapon number serves as the prompt mode. Modes 1 and 5 have no button, so for
    // them both event masks must stay empty.
    const ButtonMask buttons[6] = {Button::PromptAction0, 0, Button::PromptAction2, Button::PromptAction3,
                                   Button::PromptAction4, 0};
    for (uint8_t mode = 0; mode <= 5; mode++) {
        SCOPED_TRACE(int(mode));
        hero->weapon = mode;
        clearEvents();
        gGame->drawActionPrompt();
        EXPECT_EQ(gGame->keyDownEvents, buttons[mode]);
        EXPECT_EQ(gGame->keyUpEvents, buttons[mode]);
        EXPECT_EQ(hero->weapon, mode) << "the tap selects nothing";
    }
}

// Each weapon has its own blocking animations: 215 blocks weapon 0 but not 1 or 2, and 99 blocks
// weapon 2 but not 0 or 1. When nothing blocks, the answer is the fallback: animation -1 with
// weapon 2 gives 1 or 0 as the fallback does.
TEST(HudIsActionAvailableTest, ByWeaponAndAnimation) {
    struct Case {
        int32_t animation, fallback, weapon, answer;
    } cases[] = {
        {215, 1, 0, 0}, {216, 1, 0, 0}, {99, 1, 0, 1},  {215, 1, 1, 1}, {99, 1, 1, 1},   {99, 1, 2, 0},
        {191, 1, 2, 0}, {213, 1, 2, 0}, {363, 1, 2, 0}, {452, 1, 2, 0}, {258, 1, 2, 0},  {243, 1, 2, 0},
        {-1, 1, 2, 1},  {100, 1, 2, 1}, {215, 1, 2, 1}, {295, 1, 3, 0}, {346, 1, 7, 0},  {297, 1, 4, 0},
        {191, 1, 3, 1}, {295, 1, 8, 1}, {100, 0, 0, 0}, {-1, 0, 2, 0},  {-1, 1, 3, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isActionAvailable(c.animation, c.fallback, c.weapon), c.answer)
            << c.animation << " " << c.fallback << " " << c.weapon;
}

// A request ends in one of three ways. It starts the tutorial event and is cleared, it stays
// pending while the animation blocks the weapon, or it is cleared without an event because bit
// 0x1000 says the hint was already given.
TEST_F(HudTest, ActionHintAsksOnceWhenTheWeaponAllows) {
    Progress* p = gGame->progress;
    struct Case {
        uint8_t weapon;
        int32_t animation;
        uint32_t bits;
        bool started, cleared;
    } cases[] = {
        {5, -1, 0, true, true},
        {0, 100, 0, true, true},
        {0, 215, 0, false, false},  // the request waits
        {5, -1, 0x1000, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.weapon) << " " << c.animation);
        for (int k = 0; k < 5; k++) hero->itemCounts[k] = 0;
        hero->weapon = c.weapon;
        playAnimation(c.animation);
        p->tutorialBits = c.bits;
        level()->tutorialEvent = 0;
        level()->cameraController->state = 0;
        // Stands for a request made earlier; drawHud is the call that has to answer it.
        level()->deferredHint = 1;
        gGame->drawHud();
        EXPECT_EQ(level()->tutorialEvent, c.started ? 0x1000 : 0);
        EXPECT_EQ(level()->cameraController->state, c.started ? kCameraTutorial : 0);
        EXPECT_EQ(level()->deferredHint, c.cleared ? 0 : 1);
        // The masked value is either 0 or 0x1000, so ruling out one demands the other. The bit
        // must be set if the hint started now or before, and must stay clear while the request
        // waits.
        EXPECT_NE(p->tutorialBits & 0x1000, c.started || c.bits ? 0u : 0x1000u);
    }
}

}  // namespace
