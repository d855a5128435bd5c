// The level's message box: its slots and speakers, its timer and close
// button, and what it draws.
#include "core/screens/Input.h"
#include "core/text/LanguagePack.h"
#include "level/messages/MessageBox.h"
#include "tests/level/LevelDrawFixture.h"

#include <cstring>

namespace {

// Drives the level's message box through its show, open, close and draw calls, then reads the
// level's fields, the portrait banks and the pixels of the frame. The timer, the count of open
// frames and the close request advance in the draw, so drawBox stands for a frame passing. Flat
// art, with one value for the box and another for the portrait, lets the pixel counts tell which
// part was drawn. In a full frame takeMessageClosePress has to come before the level reads the
// buttons, and the draw comes last.
constexpr int kBoxHeight = 40;
// The box's 3 and the portrait's 9 differ from each other and from the empty 0. textPixels depends
// on this, since it counts as text whatever is none of the three.
constexpr uint8_t kBoxPixel = 3;
constexpr uint8_t kPortraitPixel = 9;
// Used both for the installed portrait and for where the tests look for it: at the right edge of
// the 400 pixel frame it starts at 400 - 30 = 370.
constexpr int kPortraitWidth = 30;

// Replaces the banks the box draws from by plain blocks. Bank 31 is the portrait of speaker 1,
// because a speaker's bank is 30 plus its number here: speaker 1 gives 31 and speaker 10 gives 40.
class MessageBoxTest : public LevelDrawFixture {
protected:
    void SetUp() override {
        LevelDrawFixture::SetUp();
        install(63, blockBank(1, 200, kBoxHeight, kBoxPixel, 4));
        install(64, fontSpec(100, {4}, 8));
        install(31, blockBank(1, kPortraitWidth, 30, kPortraitPixel));
        // The text id and the touch sample are globals that outlive a test, so each test starts
        // from known values.
        gMessageTextId = 0;
        gTouchSample = TouchSample{};
    }
    void TearDown() override {
        // A pen left down by a test would otherwise still be down for whatever runs next.
        gTouchSample = TouchSample{};
        LevelDrawFixture::TearDown();
    }
    // Draws as the heads-up pass does.
    void drawBox(int times = 1) {
        for (int i = 0; i < times; i++) {
            // closeMessage leaves 255, a box on its way out. Turning it into 0 ahead of the draw
            // ends that state one frame later. A close made inside the draw itself leaves 0 at
            // once.
            if (level().messageBoxState == 255) level().messageBoxState = 0;
            level().drawMessageBox();
        }
    }
    // Pixels of the text's band that are neither box nor portrait.
    int textPixels(int x, int w) {
        int n = 0;
        // The band covers rows 25 to 64. portraitPixels searches rows 64 to 93, so the two share
        // row 64, which is why portrait pixels have to be excluded here.
        for (int j = 25; j < 25 + kBoxHeight; j++)
            for (int i = x; i < x + w; i++) n += at(i, j) != 0 && at(i, j) != kBoxPixel && at(i, j) != kPortraitPixel;
        return n;
    }
    int portraitPixels(int x) { return count(x, kBoxHeight + 24, kPortraitWidth, 30, kPortraitPixel); }
};

TEST_F(MessageBoxTest, ShowLooksTheTextUpOrTakesTheBuffer) {
    // The low 16 bits choose the text, 5, and become the level's id, while the global keeps the
    // whole 0x10005.
    level().showMessage(0x10000 | 5, 1, 10, 0);
    EXPECT_EQ(level().messageBoxState, 1);
    EXPECT_EQ(level().messageTextId, 5);
    EXPECT_EQ(gMessageTextId, 0x10005);
    EXPECT_STREQ(level().messageSlots[0].text, getText(5));
    EXPECT_EQ(level().messageSlots[0].style, 1);
    EXPECT_EQ(level().messageSlots[0].speaker, 10);
    // A fresh message empties the other slot: null text, and -1 for nobody speaking.
    EXPECT_EQ(level().messageSlots[1].text, nullptr);
    EXPECT_EQ(level().messageSlots[1].speaker, -1);
    EXPECT_EQ(gGame->hud.speakerBanks[0], 40);
    EXPECT_EQ(gGame->hud.speakerBanks[1], -1);

    std::strcpy(level().messageBuffer, "GOT 5");
    level().showMessage(-1, 0, -1, 0);
    // The addresses are compared, not the letters: the slot points into the level's buffer, so
    // writing to the buffer again changes the text being shown.
    EXPECT_EQ(level().messageSlots[0].text, level().messageBuffer);
    EXPECT_EQ(level().messageTextId, 5) << "kept";
    EXPECT_EQ(gMessageTextId, -1);
    EXPECT_EQ(gGame->hud.speakerBanks[0], -1) << "no speaker, no portrait";

    // A null text given straight to openMessage also ends with the slot on the buffer.
    level().openMessage(nullptr, 0, 2, 0);
    EXPECT_EQ(level().messageSlots[0].text, level().messageBuffer);
}

// The last argument of openMessage is 1 for a line that continues a dialogue and 0 for a new
// message. A continuing line looks for its speaker among the two slots and clears the other slot's
// text, so one text shows at a time.
TEST_F(MessageBoxTest, DialogueGivesTheSecondSpeakerTheOtherSlot) {
    level().openMessage("FIRST", 1, 1, 0);
    // A leftover time limit, to show that the next line starts without it.
    level().messageFrames = 9;
    level().openMessage("SECOND", 0, 2, 1);
    EXPECT_EQ(level().messageFrames, 0);
    EXPECT_EQ(level().messageSlots[0].text, nullptr);
    EXPECT_EQ(level().messageSlots[0].speaker, 1) << "the first speaker stays";
    EXPECT_STREQ(level().messageSlots[1].text, "SECOND");
    EXPECT_EQ(level().messageSlots[1].speaker, 2);
    EXPECT_EQ(gGame->hud.speakerBanks[0], 31) << "dialogue leaves the portraits";
    // The first speaker again takes the first slot.
    level().openMessage("THIRD", 0, 1, 1);
    EXPECT_STREQ(level().messageSlots[0].text, "THIRD");
    EXPECT_EQ(level().messageSlots[1].text, nullptr);
}

TEST_F(MessageBoxTest, CloseAnswersOnlyForAnOpenBox) {
    EXPECT_EQ(level().closeMessage(), 0);
    level().openMessage("X", 0, 10, 0);
    level().messageFrames = 30;
    // Cleared first, so the 1 found below must come from the close.
    gGame->hud.hudRefresh = 0;
    EXPECT_EQ(level().closeMessage(), -1);
    EXPECT_EQ(level().messageBoxState, 255);
    EXPECT_EQ(level().messageFrames, 0);
    EXPECT_EQ(gGame->hud.hudRefresh, 1);
    // The state is still 255 here, yet a box that is closing no longer counts as open.
    EXPECT_EQ(level().closeMessage(), 0);
}

// With 3 frames set, two draws leave the box open and the third closes it. The state is then 0 and
// not 255, since the draw closes the box itself.
TEST_F(MessageBoxTest, TimerClosesTheBoxOnItsLastFrame) {
    level().openMessage("X", 0, 10, 0);
    level().messageFrames = 3;
    gGame->hud.hudRefresh = 0;
    drawBox(2);
    EXPECT_EQ(level().messageBoxState, 1);
    EXPECT_EQ(gGame->messageBoxDrawn, 1);
    drawBox();
    EXPECT_EQ(level().messageBoxState, 0);
    EXPECT_EQ(gGame->hud.hudRefresh, 1);
}

// The press is held down throughout. Draws 1 to 20 ignore it, the 21st makes the box closeable and
// turns the press into a request, and the 22nd acts on that request.
TEST_F(MessageBoxTest, ButtonClosesAfterTwentyOneFramesAtTheEarliest) {
    level().openMessage("X", 0, 10, 0);
    gGame->pressedButtons = Button::Action;
    drawBox(20);
    EXPECT_EQ(level().messageCloseable, 0);
    EXPECT_EQ(level().messageCloseRequest, 0);
    drawBox();  // the 21st
    EXPECT_EQ(level().messageOpenFrames, 21);
    EXPECT_EQ(level().messageCloseable, 1);
    EXPECT_EQ(level().messageCloseRequest, 1);
    EXPECT_EQ(hero->resumePauseCountdown, 5);
    drawBox();
    EXPECT_EQ(level().messageBoxState, 0);
    // By now 21 + 1 + 40 = 62 draws have run. The count went on after the box closed on the 22nd
    // and stopped at 50.
    drawBox(40);
    EXPECT_EQ(level().messageOpenFrames, 50) << "counted to 50 and no further";
}

// The frame's press is taken before the level runs when this frame's draw
// will let the button close the box: from the 21st frame on, not before,
// never in a cutscene. Taken, it still closes the box as the draw does.
TEST_F(MessageBoxTest, TheCloseButtonTakesItsPressBeforeTheLevelRuns) {
    level().openMessage("X", 0, 10, 0);
    // A frame as the gameplay frame runs it: the take, the level, the draw.
    auto frame = [&](ButtonMask pressed) {
        gGame->pressedButtons = pressed;
        gGame->heldButtons = pressed;
        level().takeMessageClosePress();
        // Pressed and held are joined, so a button taken from one mask but left in the other would
        // still show up.
        const ButtonMask seenByTheLevel = gGame->pressedButtons | gGame->heldButtons;
        drawBox();
        return seenByTheLevel;
    };
    for (int f = 1; f <= 20; f++) EXPECT_EQ(frame(Button::Digit5), Button::Digit5) << "frame " << f;
    EXPECT_EQ(level().messageCloseRequest, 0);
    // The open count is still 20 when the press is taken, so the take has to foresee that this
    // frame's draw will reach 21. Just Action is removed; Left reaches the level.
    EXPECT_EQ(frame(Button::Action | Button::Left), Button::Left) << "the 21st frame's press is the box's";
    EXPECT_EQ(level().messageCloseRequest, 1);
    EXPECT_EQ(hero->resumePauseCountdown, 5);
    EXPECT_EQ(level().messageBoxState, 1) << "it closes in the next frame's draw, as ever";
    frame(0);
    EXPECT_EQ(level().messageBoxState, 0);
    // Let go, the key is pressed again for whoever reads it.
    gGame->takenButtons = 0;

    level().cutscenePlayer.running = 1;
    level().openMessage("X", 0, 10, 0);
    // Made closeable by hand, so it is the running cutscene alone that keeps the press from being
    // taken.
    level().messageCloseable = 1;
    EXPECT_EQ(frame(Button::Action), Button::Action) << "a cutscene's text closes its own way";
}

TEST_F(MessageBoxTest, CutsceneTextsCannotBeClosedByTheButton) {
    level().cutscenePlayer.running = 1;
    level().openMessage("X", 0, 10, 0);
    gGame->pressedButtons = Button::Digit5;
    // Well past the 21 draws that would make a box closeable outside a cutscene.
    drawBox(30);
    EXPECT_EQ(level().messageCloseable, 0);
    // The cutscene makes a text without a limit closeable itself.
    level().messageCloseable = 1;
    drawBox();
    EXPECT_EQ(level().messageCloseRequest, 0);
    EXPECT_EQ(level().messageBoxState, 1);
}

TEST_F(MessageBoxTest, CloseRequestAfterDeathEndsTheGameOverWait) {
    level().openMessage("X", 0, 10, 0);
    hero->state = HeroDead;
    hero->stateTimer = 80;
    // Set directly, in place of the 21 draws and the press that normally raise it.
    level().messageCloseRequest = 1;
    drawBox();
    EXPECT_EQ(hero->stateTimer, 0);
    EXPECT_EQ(level().messageBoxState, 1) << "the reload follows instead";
}

// The cases sit on the edges of the touch area: x 120 and y 100 are inside, as are x 202 and y
// 156, while x 119 and y 157 are outside.
TEST_F(MessageBoxTest, PenOnTheButtonPressesFive) {
    level().openMessage("X", 0, 10, 0);
    level().messageCloseable = 1;
    const struct {
        int x, y;
        bool presses;
    } cases[] = {{120, 100, true}, {202, 156, true}, {160, 120, true}, {119, 120, false}, {160, 157, false}};
    for (const auto& c : cases) {
        // Both masks are emptied for each case, so an event from the case before cannot count.
        gGame->keyDownEvents = gGame->keyUpEvents = 0;
        gTouchSample.down = 1;
        gTouchSample.x = static_cast<int16_t>(c.x);
        gTouchSample.y = static_cast<int16_t>(c.y);
        drawBox();
        EXPECT_EQ(gGame->keyDownEvents, c.presses ? Button::Digit5 : 0u) << c.x << " " << c.y;
        // One draw sends both the key's press and its release, a complete tap.
        EXPECT_EQ(gGame->keyUpEvents, c.presses ? Button::Digit5 : 0u) << c.x << " " << c.y;
    }
}

// A portrait goes to the left edge with style 1 and, mirrored, to the right edge with style 0. If
// the speaker has no bank, the box is drawn but its text is not.
TEST_F(MessageBoxTest, SlotsDrawByTheirSpeaker) {
    struct Case {
        int speaker, style;
        bool banked;
        bool box, text, leftPortrait, rightPortrait;
    } cases[] = {
        {-1, 0, true, false, false, false, false},  // a slot needs a speaker
        {10, 0, true, true, true, false, false},    // the narrator, full width
        {1, 1, true, true, true, true, false},
        {1, 0, true, true, true, false, true},      // mirrored at the right edge
        {1, 0, false, true, false, false, false},   // the portrait is not among the speakers
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speaker << " " << c.style << " " << c.banked);
        // Without this the pixels of the previous case would be counted again.
        clearFrame();
        level().openMessage("ABCDEFGH", c.style, c.speaker, 0);
        // Has to follow openMessage, which fills in the speaker's bank.
        if (!c.banked) gGame->hud.speakerBanks[0] = -1;
        drawBox();
        EXPECT_EQ(count(0, 25, 200, kBoxHeight, kBoxPixel) > 0, c.box);
        EXPECT_EQ(textPixels(0, 400) > 0, c.text);
        EXPECT_EQ(portraitPixels(0) > 0, c.leftPortrait);
        EXPECT_EQ(portraitPixels(400 - kPortraitWidth) > 0, c.rightPortrait);
    }
    // The text is centred beside the portrait: to its right, or left of it.
    clearFrame();
    level().openMessage("AB", 1, 1, 0);
    drawBox();
    // With the portrait over columns 0 to 29, the middle of the rest is (30 + 400) / 2 = 215.
    EXPECT_GT(textPixels(215 - 10, 20), 0);
    EXPECT_EQ(textPixels(0, 200), 0);
    clearFrame();
    level().openMessage("AB", 0, 1, 0);
    drawBox();
    // With the portrait on the right, the text has columns 0 to 369 and its middle is 370 / 2 =
    // 185.
    EXPECT_GT(textPixels(185 - 10, 20), 0);
    EXPECT_EQ(textPixels(200, 200), 0);
}

}  // namespace
