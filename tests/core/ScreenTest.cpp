#include "DrawFixture.h"
#include "GameFixture.h"

#include <algorithm>
#include "core/screens/Input.h"
#include "core/screens/MenuScreen.h"
#include "core/screens/OutOfMemoryScreen.h"
#include "platform/Headless.h"
#include "tests/support/Numbered.h"

class ScreenTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        start();
        gGame->screenStack.popAll(gGame);
        log.lines.clear();
    }
    // One tick's pen sample at (x, y), then the pen call the tick would make.
    void penAt(Screen* s, int x, int y, bool isDown) {
        gGame->penDown = isDown ? 1 : 0;
        gGame->penX = static_cast<int16_t>(x);
        gGame->penY = static_cast<int16_t>(y);
        stepPenState();
        if (gPenState == PenWentDown) s->onPenDown();
        if (gPenState == PenHeld) s->onPenMove();
        if (gPenState == PenWentUp) s->onPenUp();
    }
    Screen* oom() const { return gGame->outOfMemoryScreen; }
};

TEST_F(ScreenTest, SlideFromZoneToZone) {
    RecordingScreen* s = makeScreen(log, "s");
    ASSERT_EQ(s->allocateZoneTable(4), 1);
    ASSERT_EQ(s->addTouchZone(10, 0, 0, 50, 50), 1);   // A
    ASSERT_EQ(s->addTouchZone(20, 100, 0, 50, 50), 1);  // B
    penAt(s, 10, 10, true);
    penAt(s, 20, 10, true);  // still inside A
    penAt(s, 120, 10, true);
    penAt(s, 120, 10, false);
    EXPECT_EQ(log.joined(), "s.penDown pressed(10,1) s.penMove s.penMove left(10) pressed(20,0) s.penUp clicked(20)");
    destroyZeroed(s);
}

// A drag started on zone A: each move reports the step since the last one
// (at least 1 ms), leaving A is told, the zones the drag crosses are not,
// and lifting the pen clicks the drag's id.
TEST_F(ScreenTest, DragReportsItsStepsAndOnlyItsOwnZone) {
    namespace hl = platform::headless;
    RecordingScreen* s = makeScreen(log, "s");
    ASSERT_EQ(s->allocateZoneTable(2), 1);
    ASSERT_EQ(s->addTouchZone(10, 0, 0, 50, 50), 1);   // A
    ASSERT_EQ(s->addTouchZone(20, 100, 0, 50, 50), 1);  // B
    penAt(s, 10, 10, true);
    s->dragging = 1;
    s->dragId = 10;
    s->lastPenX = 10;
    s->lastPenY = 10;
    s->lastPenTick = platform::tickCount();
    log.lines.clear();
    penAt(s, 20, 12, true);  // no time passed: counted as 1 ms
    EXPECT_EQ(log.joined(), "s.penMove drag(10,10,2,1)");
    log.lines.clear();
    hl::advanceClock(30);
    penAt(s, 120, 10, true);  // into B: A is left, B not pressed
    EXPECT_EQ(log.joined(), "s.penMove drag(10,100,-2,30) left(10)");
    log.lines.clear();
    hl::advanceClock(5);
    penAt(s, 300, 200, true);  // out of B onto no zone: neither is told
    EXPECT_EQ(log.joined(), "s.penMove drag(10,180,190,5)");
    EXPECT_EQ(s->lastPenX, 300);
    EXPECT_EQ(s->lastPenY, 200);
    log.lines.clear();
    penAt(s, 300, 200, false);
    EXPECT_EQ(log.joined(), "s.penUp clicked(10)");
    EXPECT_EQ(s->dragging, 0);
    EXPECT_EQ(s->currentZone, nullptr);

    // A move with no zone under the pen yet takes the zone there, pressed
    // unless a drag of another id runs.
    struct Case {
        uint8_t dragging;
        int32_t dragId;
        const char* log;
    } cases[] = {{0, 0, "s.penMove pressed(20,0)"}, {1, 20, "s.penMove drag(20,0,0,1) pressed(20,0)"},
                 {1, 10, "s.penMove drag(10,0,0,1)"}};
    for (const Case& c : cases) {
        penAt(s, 120, 10, true);
        s->currentZone = nullptr;
        s->dragging = c.dragging;
        s->dragId = c.dragId;
        s->lastPenX = 121;
        s->lastPenY = 10;
        s->lastPenTick = platform::tickCount();
        log.lines.clear();
        penAt(s, 121, 10, true);
        EXPECT_EQ(log.joined(), c.log) << c.dragId;
        EXPECT_EQ(s->currentZone->id, 20);
        penAt(s, 121, 10, false);
    }
    destroyZeroed(s);
}

// A table made anew while the pen presses one of its zones: the pen keeps
// that zone, so lifting it still clicks it. A zone of the same id added
// again takes the pen back (moving on it is no change); without one, the
// pen leaves the old zone when it moves onto another.
TEST_F(ScreenTest, ThePenKeepsItsZoneWhenTheTableIsMadeAnew) {
    struct Case {
        int32_t newId;
        bool moves;
        const char* log;
    } cases[] = {
        {10, false, "s.penUp clicked(10)"},
        {10, true, "s.penMove s.penUp clicked(10)"},
        {20, false, "s.penUp clicked(10)"},
        {20, true, "s.penMove left(10) pressed(20,0) s.penUp clicked(20)"},
    };
    RecordingScreen* s = makeScreen(log, "s");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.newId << " " << c.moves);
        ASSERT_EQ(s->allocateZoneTable(1), 1);
        ASSERT_EQ(s->addTouchZone(10, 0, 0, 50, 50), 1);
        penAt(s, 10, 10, true);
        ASSERT_EQ(s->allocateZoneTable(2), 1);
        ASSERT_EQ(s->addTouchZone(5, 100, 100, 10, 10), 1);
        ASSERT_EQ(s->addTouchZone(c.newId, 0, 0, 50, 50), 1);
        log.lines.clear();
        if (c.moves) penAt(s, 12, 10, true);
        penAt(s, 12, 10, false);
        EXPECT_EQ(log.joined(), c.log);
        EXPECT_EQ(s->currentZone, nullptr);
    }
    // A tap after the table went without the pen on it is an ordinary one.
    s->freeZoneTable();
    ASSERT_EQ(s->allocateZoneTable(1), 1);
    ASSERT_EQ(s->addTouchZone(10, 0, 0, 50, 50), 1);
    log.lines.clear();
    penAt(s, 10, 10, true);
    penAt(s, 10, 10, false);
    EXPECT_EQ(log.joined(), "s.penDown pressed(10,1) s.penUp clicked(10)");
    destroyZeroed(s);
}

TEST_F(ScreenTest, TapOutsideEveryZoneReportsTheDefaultZone) {
    RecordingScreen* s = makeScreen(log, "s");
    ASSERT_EQ(s->allocateZoneTable(1), 1);
    ASSERT_EQ(s->addTouchZone(10, 0, 0, 50, 50), 1);
    penAt(s, 200, 200, true);
    penAt(s, 200, 200, false);
    EXPECT_EQ(log.joined(), "s.penDown pressed(-1,1) s.penUp clicked(-1)");
    destroyZeroed(s);
}

TEST_F(ScreenTest, HitTestBoundsAndOrder) {
    RecordingScreen* s = makeScreen(log, "s");
    ASSERT_EQ(s->allocateZoneTable(2), 1);
    ASSERT_EQ(s->addTouchZone(1, 10, 10, 20, 10), 1);  // 10..29 x 10..19
    ASSERT_EQ(s->addTouchZone(2, 0, 0, 100, 100), 1);
    EXPECT_EQ(s->addTouchZone(3, 0, 0, 1, 1), 0);  // table full
    EXPECT_EQ(s->zoneCount, 2u);
    struct Case {
        int x, y, id;
    } cases[] = {{10, 10, 1}, {29, 19, 1}, {30, 19, 2}, {29, 20, 2}, {9, 10, 2}, {100, 0, -1}, {-1, 5, -1}};
    for (const Case& c : cases) EXPECT_EQ(s->findTouchZone(c.x, c.y)->id, c.id) << c.x << "," << c.y;

    EXPECT_EQ(s->moveTouchZone(2, 200, 200, 10, 10), 1);
    EXPECT_EQ(s->findTouchZone(50, 50)->id, -1);
    EXPECT_EQ(s->findTouchZone(209, 209)->id, 2);
    EXPECT_EQ(s->moveTouchZone(7, 0, 0, 1, 1), 0);
    destroyZeroed(s);
}

class TestMenu : public MenuScreen {
public:
    TestMenu(Game* g, ScreenLog* log) : MenuScreen(g), log_(log) {}
    void update() override { MenuScreen::update(); }
    void onItemActivated(int32_t id, int32_t flags) override {
        log_->add("activated(" + std::to_string(id) + "," + std::to_string(flags) + ")");
    }
    ScreenLog* log_;
};

class ScreenMenuTest : public ScreenTest {
protected:
    TestMenu* makeMenu(int n, std::initializer_list<int> disabled) {
        TestMenu* m = createZeroed<TestMenu>(gGame, &log);
        EXPECT_EQ(m->allocateTables(n), 0);
        for (int i = 0; i < n; i++) m->items[i].id = 100 + i;
        for (int i : disabled) m->items[i].flags |= MenuItem::Hidden;
        return m;
    }
};

TEST_F(ScreenMenuTest, SelectionSkipsDisabledItemsAndWraps) {
    TestMenu* m = makeMenu(5, {1, 2});
    m->selected = 0;
    m->selectNext();
    EXPECT_EQ(m->selected, 3);
    m->selected = 4;
    m->selectNext();
    EXPECT_EQ(m->selected, 0);
    m->selectPrevious();
    EXPECT_EQ(m->selected, 4);
    m->selected = 3;
    m->selectPrevious();
    EXPECT_EQ(m->selected, 0);
    destroyZeroed(m);

    TestMenu* all = makeMenu(4, {0, 1, 2, 3});
    all->selected = 2;
    all->selectNext();
    EXPECT_EQ(all->selected, 2);  // count steps, back where it started
    destroyZeroed(all);

    TestMenu* empty = createZeroed<TestMenu>(gGame, &log);
    empty->selectNext();
    EXPECT_EQ(empty->selected, 0);
    destroyZeroed(empty);
}

TEST_F(ScreenMenuTest, FirstTapSelectsSecondActivates) {
    TestMenu* m = makeMenu(3, {2});
    m->onZonePressed(101, 1);
    m->onZoneClicked(101, nullptr);
    EXPECT_EQ(m->selected, 1);
    EXPECT_TRUE(log.lines.empty());
    m->onZonePressed(101, 1);
    m->onZoneClicked(101, nullptr);
    EXPECT_EQ(log.joined(), "activated(101,16384)");
    EXPECT_EQ(m->pressed, -1);
    log.lines.clear();
    m->onZonePressed(102, 1);  // disabled: not pressed
    m->onZoneClicked(102, nullptr);
    EXPECT_EQ(m->selected, 1);
    EXPECT_TRUE(log.lines.empty());
    destroyZeroed(m);
}

TEST_F(ScreenMenuTest, ItemOneCannotBeTappedWhileSixIsSelected) {
    TestMenu* m = makeMenu(7, {});
    m->selected = 6;
    m->onZonePressed(101, 1);
    m->onZoneClicked(101, nullptr);
    EXPECT_EQ(m->selected, 6);
    destroyZeroed(m);
}

TEST_F(ScreenMenuTest, KeysMoveAndActivate) {
    struct Case {
        int32_t flags;
        ButtonMask pressed;
        int32_t selected;
        const char* log;
    } cases[] = {
        {1, Button::Down, 1, ""},
        {1, Button::Up, 3, ""},
        {1, Button::Right, 0, ""},  // a vertical menu ignores left and right
        {0, Button::Right, 1, ""},
        {0, Button::Left, 3, ""},
        {0, Button::Action, 0, "activated(100,0)"},
        {0, Button::Digit5, 0, "activated(100,0)"},
        {1, Button::LeftSoftKey | Button::Down, 1, "activated(101,0)"},
    };
    for (const Case& c : cases) {
        TestMenu* m = makeMenu(4, {});
        m->menuFlags = c.flags;
        gGame->pressedButtons = c.pressed;
        log.lines.clear();
        m->update();
        EXPECT_EQ(m->selected, c.selected) << std::hex << c.pressed;
        EXPECT_EQ(log.joined(), c.log);
        destroyZeroed(m);
    }
}

TEST_F(ScreenMenuTest, RightSoftKeyGoesBack) {
    RecordingScreen* under = makeScreen(log, "under");
    gGame->screenStack.push(gGame, under);
    TestMenu* m = makeMenu(2, {});
    gGame->screenStack.push(gGame, m);
    log.lines.clear();
    gGame->keyDownEvents = Button::RightSoftKey | Button::Action;
    gGame->tick();  // the menu pops itself from its own update
    EXPECT_EQ(gGame->screenStack.top(), under);
    EXPECT_EQ(log.joined(), "under.refresh");
}

TEST_F(ScreenMenuTest, AllocateTablesKeepsTheCountTrueAndLeaksNothing) {
    TestMenu* m = makeMenu(4, {});
    EXPECT_EQ(m->allocateTables(3), 0);  // smaller than the zone table
    EXPECT_EQ(m->itemCount, 3);
    EXPECT_EQ(m->allocateTables(8), -1);  // larger than the zone table
    EXPECT_EQ(m->itemCount, 3);
    setAllocationFailureAfter(0);
    EXPECT_EQ(m->allocateTables(2), -2);
    EXPECT_EQ(m->itemCount, 3);
    EXPECT_NE(m->items, nullptr);
    EXPECT_EQ(m->allocateTables(0), 0);
    EXPECT_EQ(m->zoneCapacity, 0u);
    EXPECT_EQ(m->allocateTables(-1), -1);
    destroyZeroed(m);
}

// A screen whose zone 1, the top-left 100 x 100 pixels, is the action key
// while the pen presses it.
class ActionZoneScreen : public RecordingScreen {
public:
    ActionZoneScreen(Game* g, ScreenLog* log, std::string name) : RecordingScreen(g, log, std::move(name)) {}
    int32_t enter() override {
        RecordingScreen::enter();
        if (!zones && allocateZoneTable(1)) addTouchZone(1, 0, 0, 100, 100);
        return 0;
    }
    void onZonePressed(int32_t id, int32_t byPenDown) override {
        RecordingScreen::onZonePressed(id, byPenDown);
        if (id == 1) pressZoneKeys(Button::Action);
    }
    void onZoneLeft(int32_t id) override {
        RecordingScreen::onZoneLeft(id);
        if (id == 1) releaseZoneKeys(Button::Action);
    }
    void onZoneClicked(int32_t id, TouchZone* zone) override {
        RecordingScreen::onZoneClicked(id, zone);
        if (id == 1) releaseZoneKeys(Button::Action);
    }
};

// A zone's press that changes the stack in the same tick (its screen
// covered by a push or by the error screen, replaced, or popped): the key
// goes up in the next tick though the pen is still down, and the pen's
// lift, which that screen never sees, leaves nothing held. A screen that
// leaves takes the press with it: the rest of the tick no longer sees it
// pressed. A covered screen uncovered under a pen that moves takes it as a
// new press.
TEST_F(ScreenTest, EveryPressGetsItsReleaseWhenTheStackChanges) {
    enum Change { Push, ErrorScreen, Replace, Pop };
    ScreenStack& st = gGame->screenStack;
    auto pen = [](bool down, int x) {
        gGame->penDown = down ? 1 : 0;
        gGame->penX = static_cast<int16_t>(x);
        gGame->penY = 10;
        gGame->tick();
    };
    for (Change change : {Push, ErrorScreen, Replace, Pop}) {
        SCOPED_TRACE(change);
        st.popAll(gGame);
        st.push(gGame, makeScreen(log, "below"));
        auto* s = createZeroed<ActionZoneScreen>(gGame, &log, "s");
        st.push(gGame, s);
        s->onUpdate = [this, &st, change] {
            if (!(gGame->pressedButtons & Button::Action)) return;
            switch (change) {
                case Push: st.push(gGame, createZeroed<ActionZoneScreen>(gGame, &log, "over")); break;
                case ErrorScreen: st.showOutOfMemory(gGame); break;
                case Replace: st.replaceTop(gGame, createZeroed<ActionZoneScreen>(gGame, &log, "over")); break;
                case Pop: st.pop(gGame); break;
            }
        };
        pen(true, 10);
        ASSERT_NE(st.top(), s);
        // A screen that leaves takes the tick's press with it; one that is
        // covered does not.
        const bool left = change == Replace || change == Pop;
        EXPECT_EQ((gGame->pressedButtons & Button::Action) != 0, !left);
        EXPECT_TRUE(gGame->heldButtons & Button::Action);
        pen(true, 10);
        EXPECT_TRUE(gGame->releasedButtons & Button::Action);
        EXPECT_FALSE(gGame->heldButtons & Button::Action);
        pen(false, 10);
        pen(false, 10);
        EXPECT_FALSE(gGame->heldButtons & Button::Action);
        EXPECT_FALSE(gGame->releasedButtons & Button::Action);
        if (change != Push) continue;

        // The pen goes down outside the zone of the screen over it, which
        // then leaves; moving it on the uncovered screen presses, lifting
        // it lets go.
        pen(true, 200);
        st.pop(gGame);
        ASSERT_EQ(st.top(), s);
        pen(true, 20);
        EXPECT_TRUE(gGame->pressedButtons & Button::Action);
        pen(false, 20);
        pen(false, 20);
        EXPECT_FALSE(gGame->heldButtons & Button::Action);
    }
    st.popAll(gGame);
}

// A menu closed by the pen on its back corner: the pen still down neither
// presses that corner's key again nor anything of the screen below, where
// it moves or slides, until it lifts; then it works as before.
TEST_F(ScreenTest, APenOnTheCornerThatClosedAScreenTouchesNothingUntilItLifts) {
    ScreenStack& st = gGame->screenStack;
    RecordingScreen* below = makeScreen(log, "below");
    st.push(gGame, below);
    ASSERT_EQ(below->allocateZoneTable(1), 1);
    ASSERT_EQ(below->addTouchZone(1, 0, 0, 400, 240), 1);
    RecordingScreen* s = makeScreen(log, "s");
    st.push(gGame, s);
    s->onUpdate = [&st] {
        if (gGame->pressedButtons & Button::RightSoftKey) st.pop(gGame);
    };
    auto pen = [](int x, int y) { handlePenDownOrMove(platform::packPosition(2 * x, 2 * y)); };
    pen(390, 235);
    gGame->tick();
    ASSERT_EQ(st.top(), below);
    log.lines.clear();
    for (int x : {389, 390, 200, 10}) {
        pen(x, 235);
        gGame->tick();
        gGame->tick();
        EXPECT_EQ(gGame->pressedButtons, 0u);
        EXPECT_EQ(gGame->heldButtons & Button::RightSoftKey, 0u);
        EXPECT_EQ(gGame->penDown, 0);
    }
    handlePenUp();
    gGame->tick();
    EXPECT_EQ(log.joined().find("pen"), std::string::npos) << log.joined();
    EXPECT_EQ(log.joined().find("pressed"), std::string::npos) << log.joined();
    pen(10, 10);
    gGame->tick();
    EXPECT_EQ(gGame->penDown, 1);
    EXPECT_NE(log.joined().find("below.penDown pressed(1,1)"), std::string::npos) << log.joined();
    handlePenUp();
    gGame->tick();
}

TEST_F(ScreenTest, PopRefreshesTheNewTopAndReplaceDoesNot) {
    ScreenStack& st = gGame->screenStack;
    st.push(gGame, makeScreen(log, "a"));
    st.push(gGame, makeScreen(log, "b"));
    st.pop(gGame);
    EXPECT_EQ(log.joined(), "a.enter b.enter b.leave b.deleted a.refresh");
    log.lines.clear();
    st.replaceTop(gGame, makeScreen(log, "c"));
    EXPECT_EQ(log.joined(), "a.leave a.deleted c.enter");
    log.lines.clear();
    st.push(gGame, makeScreen(log, "d"));
    st.popAll(gGame);
    EXPECT_EQ(log.joined(), "d.enter d.leave d.deleted c.refresh c.leave c.deleted");
    EXPECT_TRUE(st.empty());
    st.pop(gGame);  // empty: nothing
    EXPECT_TRUE(st.empty());
}

// One of a chain of screens, each replacing itself by the next from inside
// its enter; it notes from locals when its enter is over.
struct ChainScreen : RecordingScreen {
    ChainScreen(Game* g, ScreenLog* log, int index, int last)
        : RecordingScreen(g, log, numbered("c", index)), out(log), index(index), last(last) {}
    int32_t enter() override {
        ScreenLog* log = out;
        Game* g = game;
        const int i = index, end = last;
        RecordingScreen::enter();
        if (i < end) g->screenStack.replaceTop(g, createZeroed<ChainScreen>(g, log, i + 1, end));
        log->add(numbered("c", i, ".entered"));
        return 0;
    }
    ScreenLog* out;
    int index, last;
};

TEST_F(ScreenTest, LongReplaceChainsInEnterFreeEachScreenOnlyAfterItsEnter) {
    constexpr int kLast = 24;  // more screens in calls at once than the stack holds
    ScreenStack& st = gGame->screenStack;
    st.push(gGame, createZeroed<ChainScreen>(gGame, &log, 0, kLast));
    ASSERT_EQ(st.topIndex, 0);
    EXPECT_EQ(log.destroyed, kLast);
    auto where = [&](const std::string& line) {
        return std::find(log.lines.begin(), log.lines.end(), line) - log.lines.begin();
    };
    for (int i = 0; i < kLast; i++) {
        const std::string c = numbered("c", i);
        EXPECT_LT(where(c + ".entered"), where(c + ".deleted")) << c;
    }
    EXPECT_EQ(where(numbered("c", kLast, ".deleted")), static_cast<long>(log.lines.size()));
}

TEST_F(ScreenTest, OutOfMemoryScreenIsNeverDeleted) {
    ScreenStack& st = gGame->screenStack;
    st.push(gGame, makeScreen(log, "a"));
    st.push(gGame, nullptr);  // a screen that could not be made
    EXPECT_EQ(st.topIndex, 0);
    EXPECT_EQ(st.top(), oom());
    EXPECT_EQ(log.destroyed, 1);
    st.pop(gGame);
    EXPECT_TRUE(st.empty());
    st.push(gGame, makeScreen(log, "b"));
    st.push(gGame, oom());
    st.replaceTop(gGame, nullptr);
    EXPECT_EQ(st.topIndex, 0);
    EXPECT_EQ(st.top(), oom());
    st.popAll(gGame);
    // Still usable: it was never freed.
    EXPECT_EQ(gGame->outOfMemoryScreen->isKind(1), 0);
}

TEST_F(ScreenTest, FullStackTakesNoEleventhScreen) {
    ScreenStack& st = gGame->screenStack;
    for (int i = 0; i < kScreenStackSize; i++) st.push(gGame, makeScreen(log, numbered("s", i)));
    ASSERT_EQ(st.topIndex, 9);
    st.push(gGame, makeScreen(log, "extra"));
    EXPECT_EQ(st.topIndex, 9);
    EXPECT_EQ(st.top(), oom());
    EXPECT_EQ(log.destroyed, 2);  // the extra screen and the old top
}

TEST_F(ScreenTest, OutOfMemoryScreenDrawsBlack) {
    for (int i = 0; i < 400 * 240; i++) gGame->frameBuffer[i] = 0x1234;
    gGame->outOfMemoryScreen->update();
    EXPECT_EQ(gGame->frameBuffer[0], 0x8000);
    EXPECT_EQ(gGame->frameBuffer[400 * 240 - 1], 0x8000);
}

TEST_F(ScreenTest, BaseDrawOutlinesZonesInRed) {
    RecordingScreen* s = makeScreen(log, "s");
    ASSERT_EQ(s->allocateZoneTable(2), 1);
    ASSERT_EQ(s->addTouchZone(1, 10, 10, 5, 5), 1);
    ASSERT_EQ(s->addTouchZone(2, 50, 50, 1, 1), 1);  // a single pixel: no outline
    gGame->frameSurface.colour = 0x12345678;
    s->Screen::draw();
    EXPECT_EQ(gGame->frameBuffer[10 * 400 + 10], 0x801F);
    EXPECT_EQ(gGame->frameBuffer[14 * 400 + 14], 0x801F);
    EXPECT_EQ(gGame->frameBuffer[12 * 400 + 12], 0);
    EXPECT_EQ(gGame->frameBuffer[50 * 400 + 50], 0);
    EXPECT_EQ(gGame->frameSurface.colour, 0x12345678u);
    destroyZeroed(s);
}

// Bank 6 with the soft-key icons (frames 47 and 48, pixel values 1 and 2,
// hanging one row above the point they are drawn at) and the scroll arrows
// (frames 54 and 55, pixel values 31 and 30); every other frame is empty.
class ScreenIconTest : public DrawFixture {
protected:
    void SetUp() override {
        DrawFixture::SetUp();
        SpriteBankContents spec;
        const struct {
            int frame;
            uint8_t pixel;
            int16_t y;
        } icons[] = {{47, 1, -1}, {48, 2, -1}, {54, 31, 0}, {55, 30, 0}};
        spec.frames.resize(56);
        for (const auto& icon : icons) {
            const uint16_t m = static_cast<uint16_t>(spec.modules.size());
            spec.modules.push_back(solidModule(1, 1, icon.pixel));
            spec.frameModules.push_back({m, 0, icon.y, 0});
            spec.frames[icon.frame] = {1, m, {}};
        }
        spec.palettes.push_back(identityPalette());
        installBank(6, load(spec));
        screen = makeScreen(log, "s");
    }
    void TearDown() override {
        destroyZeroed(screen);
        DrawFixture::TearDown();
    }
    RecordingScreen* screen = nullptr;
};

TEST_F(ScreenIconTest, SoftKeyIconForASoftKeyZoneOrWhenAskedAndPressedWhileHeld) {
    struct Case {
        bool zone;
        int32_t show;
        ButtonMask pressed;
        uint16_t pixel;  // at (365, 239); 0 when nothing is drawn
    } cases[] = {
        {false, 0, 0, 0},
        {false, 1, 0, 1},
        {true, 0, 0, 1},
        {true, 0, Button::RightSoftKey, 2},
        {false, 1, Button::LeftSoftKey, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zone << " " << c.show << " " << c.pressed);
        clearFrame(0);
        ASSERT_EQ(screen->allocateZoneTable(1), 1);
        if (c.zone) {
            ASSERT_EQ(screen->addTouchZone(0x70000000, 300, 200, 100, 40), 1);
        }
        gGame->pressedButtons = c.pressed;
        screen->drawSoftKeyIcon(0, c.show);
        EXPECT_EQ(at(365, 239), c.pixel);
        EXPECT_EQ(countSet(), c.pixel ? 1 : 0);
    }
}

// The arrows bob by (frame counter mod 12) / 3 and are drawn at level 32
// right after a highlight, else at level 11; a y of -1 leaves one out.
TEST_F(ScreenIconTest, ScrollArrowsBobAndShowTheirHighlightOnce) {
    gGame->frameCounter = 7;  // bob 2
    screen->upHighlight = 1;
    screen->drawScrollArrows(50, 100);
    EXPECT_EQ(at(200, 52), 0x001F);  // highlighted: the colour itself
    EXPECT_EQ(at(200, 98), 0x800A);  // 30 x 11 / 32 over black
    EXPECT_EQ(countSet(), 2);
    EXPECT_EQ(screen->upHighlight, 0);

    clearFrame(0);
    gGame->frameCounter = 13;  // bob 0
    screen->downHighlight = 1;
    screen->drawScrollArrows(-1, 100);
    EXPECT_EQ(at(200, 100), 0x001E);
    EXPECT_EQ(countSet(), 1);
    EXPECT_EQ(screen->downHighlight, 0);

    clearFrame(0);
    gGame->frameCounter = 11;  // bob 3
    screen->drawScrollArrows(50, -1);
    EXPECT_EQ(at(200, 53), 0x800A);  // 31 x 11 / 32
    EXPECT_EQ(countSet(), 1);
}
