// The whole sample game played headless as a player plays it: from the
// first tick through the start-up screens and a new game, every mission in
// the game's own order to the end-of-game screen and back to the main
// menu. On the way the hero saves at level 1's checkpoint, the player
// quits to the main menu and continues, the hero dies once and starts
// again at the checkpoint, the hero searches the townsman and questions the
// man in level 1's first mission, through both games' tutorials, both
// mini-game levels are visited through their doors in level 2's last
// mission, a round of each won there and left by the pause menu, and the
// level select takes the player back into the town. The hero gathers the
// coins along the missions' way: the first holds him for the shop's
// tutorial, met with a tap of the shop's button, and with the coins he
// gathers he buys the first health level in level 1 and the sword's first
// upgrade in level 2 through the shop with the pen. One frame of every
// mission is left as playthrough_level<L>_mission<M>.bmp, the end as
// playthrough_end_of_game.bmp.
//
// A mission's own visit goes into `visits` under its level and mission;
// then the hero walks with the pad to each goal of the mission in its
// order, as its mark shows it: in the first mission of each level he
// pulls the crate down by its ring, once, and throws the hook at the swing
// ring from a stand, from a jump and from a run, swings and lets go; the
// last goal, the end zone, leads on. On his way he answers what the game
// asks of him, as a player does.
#include "tests/tools/FigureAnimationRecorder.h"
#include "tests/tools/MiniGamePlayFixture.h"

#include "tools/sampledata/SampleProps.h"
#include "tools/sampledata/SampleTutorials.h"

#include "actors/objects/Prop.h"
#include "actors/objects/PropPool.h"
#include "characters/hero/Hero.h"
#include "characters/hero/HeroState.h"
#include "frontend/Progress.h"
#include "frontend/gameplay/InLevelQuestionScreens.h"
#include "frontend/gameplay/PauseMenuScreen.h"
#include "frontend/menus/EndOfGameScreen.h"
#include "frontend/menus/LevelSelectScreen.h"
#include "frontend/menus/QuestionScreen.h"
#include "frontend/minigames/InterrogationScreen.h"
#include "frontend/minigames/UncoverScreen.h"
#include "level/messages/Objectives.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

namespace {

// The hook's throws, facing north: the run from 2.5 m south of the
// stand; the swing swung for a second before he lets go.
constexpr int16_t kRunUp = 250;
constexpr int16_t kFacingNorth = 180;
constexpr int kSwingFrames = 13;
// The mark stands this far over its goal's place.
constexpr int32_t kMarkLift = 220;

// The tutorial events he meets on the way: the first coin's hint, the
// hint that he can buy something, and the shop's tutorial.
constexpr int32_t kCoinsHint = 2, kShopAffordableHint = 0x800, kShopTutorial = 0x4000;

// The pause menu's rows from the top: main menu is the sixth.
constexpr int kPauseMainMenuRow = 5;
constexpr int32_t kLevelSelectRow = 1027;
constexpr int32_t kContinueRow = 1026;

// What the checkpoint keeps of the hero and of the mission.
struct Kept {
    int32_t x = 0, y = 0, health = 0;
    std::array<int32_t, kHeroItemCount> items{};
    uint16_t currency = 0, collected = 0;
    int32_t liveCollectibles = 0, laneCollectibles = 0;
    bool operator==(const Kept&) const = default;
};

class PlaythroughTest : public MiniGamePlayFixture {
protected:
    using Visit = std::function<void()>;

    void SetUp() override {
        MiniGamePlayFixture::SetUp();
        visits[{1, 0}] = [this] {
            checkpointContinueAndDeath();
            if (!HasFatalFailure()) learnTheMiniGames();
        };
        visits[{2, kSampleLevelMissions - 1}] = [this] { visitTheMiniGames(); };
    }

    static std::string pictureName(int32_t levelNumber, int32_t mission) {
        return "playthrough_level" + std::to_string(levelNumber) + "_mission" + std::to_string(mission) + ".bmp";
    }

    // The live props of the pool's collectibles, or those of the props'
    // lane.
    int32_t liveCollectibles(bool lane = false) {
        int32_t live = 0;
        for (int32_t i = kPoolCollectibleFirst; i < kPoolCollectibleFirst + kPoolCollectibleCount; i++) {
            const Prop& p = level().propPool->props[i];
            live += p.isLive() && (!lane || p.x == kPropLane);
        }
        return live;
    }
    Kept kept() {
        Kept k;
        const Hero& h = *level().hero;
        k.x = h.x;
        k.y = h.y;
        k.health = h.health;
        std::copy(h.itemCounts, h.itemCounts + kHeroItemCount, k.items.begin());
        k.currency = gGame->progress->currency;
        k.collected = gGame->progress->collectedTotal;
        k.liveCollectibles = liveCollectibles();
        k.laneCollectibles = liveCollectibles(true);
        return k;
    }
    Prop* checkpointMarker() {
        for (int32_t i = 0; i < level().listCounts[kListProps]; i++) {
            Prop* p = static_cast<Prop*>(level().lists[kListProps][i]);
            if (p->classMask == kPropCheckpoint) return p;
        }
        return nullptr;
    }

    // The pause menu's main menu row, answered yes.
    void quitToTheMainMenu() {
        tapKey(kLeftSoftKey, 12);
        ASSERT_TRUE(onTop<PauseMenuScreen>());
        for (int i = 0; i < kPauseMainMenuRow; i++) tapKey(kDownKey);
        tapKey(kEnterKey, 10);
        ASSERT_TRUE(onTop<MainMenuQuestionScreen>());
        tapKey(kLeftKey);
        tapKey(kEnterKey);
        runUntil<MainMenuScreen>(60);
    }
    // The main menu's row with this id, chosen with the pad.
    void chooseMainMenuRow(int32_t id) {
        // Once the menu has revealed its rows.
        run(10);
        MainMenuScreen* menu = dynamic_cast<MainMenuScreen*>(top());
        ASSERT_NE(menu, nullptr);
        for (int i = 0; i < 8 && menu->items[menu->selected].id != id; i++) tapKey(kDownKey);
        for (int i = 0; i < 8 && menu->items[menu->selected].id != id; i++) tapKey(kUpKey);
        ASSERT_EQ(menu->items[menu->selected].id, id);
        tapKey(kEnterKey, 10);
    }
    // From the main menu through the level select into a mission of
    // level 1 or 2, its cell reached with the pad.
    void selectMission(int32_t number, int32_t mission) {
        chooseMainMenuRow(kLevelSelectRow);
        LevelSelectScreen* select = dynamic_cast<LevelSelectScreen*>(top());
        ASSERT_NE(select, nullptr);
        auto chosen = [&] {
            // A card a level, from level 1 on.
            return select->selected + 1 == number &&
                   LevelSelectScreen::missionOf(select->selected, select->cell) == mission;
        };
        for (int i = 0; i < 8 && !chosen(); i++) tapKey(kRightKey, 4);
        ASSERT_TRUE(chosen()) << "card " << select->selected << " cell " << select->cell;
        tapKey(kEnterKey);
        runUntil<LoadingScreen>(20);
        expectPlaying(number, mission);
    }

    // Level 1 mission 0: the hero runs up the lane of props past the
    // checkpoint marker, which saves; the player quits to the main menu and
    // continues there with what he held; then he dies and starts again at
    // the checkpoint with the same.
    void checkpointContinueAndDeath() {
        keyDown(kUpKey);
        for (int f = 0; f < 20; f++) playFrame();
        keyUp(kUpKey);
        playFrame();
        teleportHero(kPropLane, kLaneStartY, 0);
        ASSERT_FALSE(HasFatalFailure());
        keyDown(kUpKey);
        Prop* marker = checkpointMarker();
        ASSERT_NE(marker, nullptr);
        for (int f = 0; f < 120 && marker->isLive(); f++) playFrame();
        keyUp(kUpKey);
        for (int f = 0; f < 10; f++) playFrame();
        ASSERT_FALSE(marker->isLive()) << "the hero ran past the checkpoint";
        ASSERT_EQ(gGame->progress->hasFullLevelSave(), 1);
        // The save holds the hero standing at the marker.
        Kept atCheckpoint = kept();
        atCheckpoint.x = kPropLane;
        atCheckpoint.y = kMarkerY;
        EXPECT_GT(atCheckpoint.collected, 0);
        EXPECT_LT(atCheckpoint.laneCollectibles, static_cast<int32_t>(std::size(kCollectibleRow)));

        quitToTheMainMenu();
        ASSERT_FALSE(HasFatalFailure());
        MainMenuScreen* menu = dynamic_cast<MainMenuScreen*>(top());
        EXPECT_EQ(menu->items[menu->selected].id, kContinueRow);
        chooseMainMenuRow(kContinueRow);
        runUntil<LoadingScreen>(20);
        expectPlaying(1, 0);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(kept(), atCheckpoint);
        ASSERT_NE(checkpointMarker(), nullptr);
        EXPECT_FALSE(checkpointMarker()->isLive());

        // Struck down with more than his health (a change of health, so
        // negative): the scripts' own hurt.
        int16_t blow[2] = {static_cast<int16_t>(-level().hero->health - 1), 0};
        ScriptCommand hurt{kOpHurtHero, 2, blow};
        ASSERT_TRUE(runHeroCommand(level(), kOpHurtHero, ScriptArgs{&hurt}));
        bool died = false;
        for (int f = 0; f < 400 && !onTop<LoadingScreen>(); f++) {
            died = died || isDyingOrAfter(level().hero->state);
            playFrame();
        }
        EXPECT_TRUE(died);
        ASSERT_TRUE(onTop<LoadingScreen>()) << typeid(*top()).name() << " " << level().hero->state << " " << level().hero->stateTimer;
        expectPlaying(1, 0);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(level().restartedAfterDeath, 1);
        EXPECT_FALSE(isDyingOrAfter(level().hero->state));
        EXPECT_EQ(kept(), atCheckpoint);
    }

    // What a player does when the game asks something of him on his way:
    // the first coin's hint closed with Enter; the shop's tutorial, which
    // holds the level until the shop's button is tapped, met with the pen;
    // the hint that he can buy something gone on from with Enter; and, while
    // he shops, the good that is due bought once he has the coins. True
    // when he acted.
    bool answerTheGame() {
        Level& l = level();
        if (!onTop<GameplayScreen>()) return false;
        if (l.tutorialEvent == kCoinsHint && l.messageBoxState == 1) {
            holdPad(0);
            if (l.messageCloseable) tapKey(kEnterKey);
            else playFrame();
            coinHints++;
            return true;
        }
        if (l.tutorialEvent == kShopTutorial) {
            holdPad(0);
            meetTheShopTutorial();
            return true;
        }
        if (l.tutorialEvent == kShopAffordableHint) {
            holdPad(0);
            saveDisplay("playthrough_shop_affordable.bmp");
            tapKey(kEnterKey);
            EXPECT_EQ(l.tutorialEvent, 0) << "Enter goes on";
            EXPECT_TRUE(shopButtonBlinks()) << "something can be bought";
            affordableHints++;
            return true;
        }
        if (!shopping || l.tutorialEvent != 0 || l.messageBoxState != 0 || gGame->fade.direction != 0 || l.levelEndCode != 0)
            return false;
        const int32_t currency = gGame->progress->currency;
        const int32_t healthPrice = healthUpgradePrice(), swordPrice = nextUpgradePrice();
        if (gGame->currentLevel == 1 && !boughtHealth && healthPrice >= 0 && currency >= healthPrice) {
            holdPad(0);
            buyThroughTheShop(ShopScreen::Health);
            boughtHealth = true;
            return true;
        }
        if (gGame->currentLevel == 2 && !boughtSword && swordPrice >= 0 && currency >= swordPrice) {
            holdPad(0);
            buyThroughTheShop(ShopScreen::Weapon);
            boughtSword = true;
            return true;
        }
        return false;
    }

    // The shop's button as the heads-up display draws it at a frame count,
    // over a frame cleared to a colour it never draws; the frame is put
    // back after.
    std::vector<uint16_t> shopButtonAt(int32_t frame) {
        Surface& s = gGame->frameSurface;
        const std::vector<uint16_t> kept(s.pixels, s.pixels + s.width * s.height);
        const auto counter = gGame->frameCounter;
        gGame->frameCounter = frame;
        std::fill(s.pixels, s.pixels + s.width * s.height, uint16_t{0x5A5A});
        gGame->drawHudIcons();
        std::vector<uint16_t> button;
        for (uint32_t i = 0; i < top()->zoneCount; i++) {
            const TouchZone& z = *top()->zones[i];
            if (z.id != GameplayZone::Shop) continue;
            for (int32_t y = std::max(z.top, 0); y <= std::min(z.bottom, s.height - 1); y++)
                for (int32_t x = std::max(z.left, 0); x <= std::min(z.right, s.width - 1); x++) button.push_back(s.pixels[y * s.width + x]);
        }
        gGame->frameCounter = counter;
        std::copy(kept.begin(), kept.end(), s.pixels);
        return button;
    }
    // Whether it blinks: drawn otherwise in the second half of its beat.
    bool shopButtonBlinks() {
        const std::vector<uint16_t> plain = shopButtonAt(0);
        EXPECT_TRUE(std::any_of(plain.begin(), plain.end(), [](uint16_t p) { return p != 0x5A5A; }))
            << "the shop's button is drawn";
        return plain != shopButtonAt(4);
    }

    // The shop's tutorial: the level holds, the shop's icon blinking,
    // until the shop's button is tapped; the shop then shows its three
    // pages, turned with the pen, and closes after the last.
    void meetTheShopTutorial() {
        Hero& h = *level().hero;
        const int32_t x = h.x, y = h.y;
        for (int f = 0; f < 10; f++) playFrame();
        EXPECT_EQ(level().tutorialEvent, kShopTutorial) << "held until the button is tapped";
        EXPECT_EQ(h.x, x);
        EXPECT_EQ(h.y, y);
        EXPECT_TRUE(shopButtonBlinks());
        saveDisplay("playthrough_shop_tutorial.bmp");
        tapZone(GameplayZone::Shop);
        ShopScreen* shop = dynamic_cast<ShopScreen*>(top());
        ASSERT_NE(shop, nullptr);
        EXPECT_GE(shop->introPage, 0) << "with its pages";
        saveDisplay("playthrough_shop_intro.bmp");
        for (int tap = 0; tap < 4 && onTop<ShopScreen>(); tap++) tapAt(200, 120);
        ASSERT_TRUE(onTop<GameplayScreen>()) << "the last page closes the shop";
        EXPECT_EQ(level().tutorialEvent, 0);
        shopTutorials++;
    }

    // A good bought as a player buys it: the shop's button tapped with the
    // pen, the good's row tapped to choose it and again to take it, yes
    // tapped on the question; the hero has it at once and the coins fall by
    // its price; the shop is left by its back button.
    void buyThroughTheShop(int32_t item) {
        if (level().newUnlockPending) {
            tapZone(GameplayZone::Unlocks);
            tapKey(kRightSoftKey);
        }
        tapZone(GameplayZone::Shop);
        ShopScreen* shop = dynamic_cast<ShopScreen*>(top());
        ASSERT_NE(shop, nullptr);
        EXPECT_EQ(shop->introPage, -1);
        Progress& p = *gGame->progress;
        const bool health = item == ShopScreen::Health;
        const int32_t price = health ? healthUpgradePrice() : nextUpgradePrice();
        const int32_t coins = p.currency, healthLevel = p.healthLevel, sword = p.weaponUpgrade;
        const int32_t most = level().hero->maxHealth();
        for (int tap = 0; tap < 2 && onTop<ShopScreen>(); tap++) tapZone(item);
        PurchaseScreen* question = dynamic_cast<PurchaseScreen*>(top());
        ASSERT_NE(question, nullptr) << "the purchase question";
        EXPECT_EQ(question->price(), price);
        EXPECT_EQ(health, onTop<HealthPurchaseScreen>());
        saveDisplay(health ? "playthrough_buy_health.bmp" : "playthrough_buy_sword.bmp");
        tapZone(kYesText);
        ASSERT_EQ(top(), shop) << "back in the shop";
        EXPECT_EQ(p.currency, coins - price);
        if (health) {
            EXPECT_EQ(p.healthLevel, healthLevel + 1);
            EXPECT_GT(level().hero->maxHealth(), most);
            EXPECT_EQ(level().hero->health, level().hero->maxHealth()) << "healed to the new level";
        } else {
            EXPECT_EQ(p.weaponUpgrade, sword + 1);
        }
        run(2, kFrameMs);
        saveDisplay(health ? "playthrough_shop_after_health.bmp" : "playthrough_shop_after_sword.bmp");
        tapZone(kBackZone);
        ASSERT_TRUE(onTop<GameplayScreen>());
        // With what is left nothing more can be bought: the button is still.
        if (p.currency < std::min<uint32_t>(healthUpgradePrice(), nextUpgradePrice())) {
            EXPECT_FALSE(shopButtonBlinks());
        }
    }

    // Level 1 mission 0's two tutorials: from the start the hero walks to
    // the townsman, whose notice shows, and searches him with 8; then to
    // the man in his corner, and questions him. Both games are won as
    // their tutorials teach.
    void learnTheMiniGames() {
        teleportHero(1800, 1300, 0);
        ASSERT_FALSE(HasFatalFailure());
        const std::pair<int16_t, int16_t> men[] = {{kSearchedTownsmanX, kSearchedTownsmanY}, {kQuestionedManX, kQuestionedManY}};
        for (const auto& [x, y] : men) {
            walkTo(x, y - 200);
            ASSERT_FALSE(HasFatalFailure());
            EXPECT_EQ(level().messageTextId, x == kSearchedTownsmanX ? kSearchNoticeText : kQuestionNoticeText);
            saveDisplay(x == kSearchedTownsmanX ? "playthrough_search_notice.bmp" : "playthrough_question_notice.bmp");
            walkTo(x, y - 100);
            ASSERT_FALSE(HasFatalFailure());
            saveDisplay(x == kSearchedTownsmanX ? "playthrough_search_beside.bmp" : "playthrough_question_beside.bmp");
            tapKey(kContextKey, 1);
            const bool search = x == kSearchedTownsmanX;
            for (int f = 0; f < 60 && onTop<GameplayScreen>(); f++) playFrame();
            ASSERT_TRUE(search ? onTop<UncoverScreen>() : onTop<InterrogationScreen>());
            const Outcome played = search ? playSearch(1, "playthrough_search") : playQuestioning(1, "playthrough_question");
            ASSERT_FALSE(HasFatalFailure());
            EXPECT_EQ(played.won, 1);
            EXPECT_TRUE(played.met(search ? UncoverScreen::TutorialPlay : 6)) << "the tutorial";
            runUntil<GameplayScreen>(20);
            ASSERT_FALSE(HasFatalFailure());
        }
        EXPECT_EQ(gGame->progress->interrogationTutorialDone, 1);
        EXPECT_EQ(gGame->progress->puzzleIndex, 1);
    }

    // Level 2's last mission: through each door into its mini-game level,
    // a round begun there, out by the pause menu, and back to the mission
    // by the level select. The mini-game levels open every unlock and the
    // sword's last upgrade: up to the doors the shop still sells the
    // sword's upgrades, as it has all through levels 1 and 2.
    void visitTheMiniGames() {
        constexpr int32_t kLevel = 2, kMission = kSampleLevelMissions - 1;
        const std::vector<SampleMiniGameDoor> doors = sampleMiniGameDoors(kLevel, kMission);
        ASSERT_FALSE(doors.empty());
        EXPECT_GE(nextUpgradePrice(), 0);
        for (size_t d = 0; d < doors.size(); d++) {
            const SampleMiniGameDoor& door = doors[d];
            SCOPED_TRACE(testing::Message() << "level " << door.level);
            // Through the door's mark, from the start.
            const SampleGoal goal = sampleGoals(kLevel, kMission)[d];
            teleportHero(goal.route.front().x, goal.route.front().y, 0);
            ASSERT_FALSE(HasFatalFailure());
            meetTheGoal(goal);
            ASSERT_FALSE(HasFatalFailure());
            playOutTheLevelEnd<LoadingScreen>();
            ASSERT_FALSE(HasFatalFailure());
            const bool interrogation = door.level == kSampleInterrogationLevel;
            if (interrogation)
                runUntil<InterrogationScreen>(80);
            else
                runUntil<UncoverScreen>(80);
            ASSERT_FALSE(HasFatalFailure());
            EXPECT_EQ(gGame->currentLevel, door.level);
            // A round won as the tutorials taught, and the next one begun.
            Screen* round = top();
            const std::string prefix = "playthrough_level" + std::to_string(door.level);
            const Outcome played = interrogation ? playQuestioning(1, prefix) : playSearch(1, prefix);
            ASSERT_FALSE(HasFatalFailure());
            EXPECT_EQ(played.won, 1);
            for (int f = 0; f < 10 && top() == round; f++) playFrame();
            EXPECT_NE(top(), round);
            EXPECT_TRUE(interrogation ? onTop<InterrogationScreen>() : onTop<UncoverScreen>());
            saveDisplay(pictureName(door.level, 0).c_str());
            quitToTheMainMenu();
            ASSERT_FALSE(HasFatalFailure());
            selectMission(kLevel, kMission);
            ASSERT_FALSE(HasFatalFailure());
        }
    }

    // The way the hook is thrown.
    enum class Throw { FromAStand, FromAJump, FromARun };

    // The hook thrown at an anchor: from its stand facing it, from a
    // jump there, or from a run at it from further south. A pull brings
    // the hero back to his feet; a swing is swung with the pad and let go
    // of with the jump key, and he lands.
    void throwTheHook(const SampleHookAnchor& anchor, Throw how) {
        SCOPED_TRACE(testing::Message() << (anchor.pull ? "pull" : "swing") << " throw " << static_cast<int>(how));
        // The run comes at the stand along the way it faces, north or east.
        const bool east = anchor.face != kFacingNorth;
        const int16_t runUp = how == Throw::FromARun ? kRunUp : 0;
        teleportHero(anchor.stand.x - (east ? runUp : 0), anchor.stand.y - (east ? 0 : runUp), 0);
        ASSERT_FALSE(HasFatalFailure());
        faceHero(anchor.face);
        ASSERT_FALSE(HasFatalFailure());
        for (int f = 0; f < 3; f++) playFrame();
        Hero& h = *level().hero;
        if (how == Throw::FromAJump) tapKey(kJumpKey, 1);
        const uint32_t runKey = east ? kRightKey : kUpKey;
        if (how == Throw::FromARun) keyDown(runKey);
        bool thrown = false;
        for (int f = 0; f < 60 && !thrown && !HasFatalFailure(); f++) {
            const bool ready = how == Throw::FromAStand || (how == Throw::FromAJump && h.state == HeroJump) ||
                               (how == Throw::FromARun && h.state == HeroRun && h.targetSlots[kHookAnchorSlot]);
            if (ready) {
                if (how == Throw::FromAStand) {
                    EXPECT_NE(h.targetSlots[kHookAnchorSlot], nullptr) << "the ring is in reach";
                }
                tapKey(kContextKey, 1);
                thrown = h.state == (anchor.pull ? HeroGrapple : HeroOnRope);
            } else {
                playFrame();
            }
        }
        keyUp(runKey);
        ASSERT_TRUE(thrown) << "state " << h.state;
        if (!anchor.pull) {
            // Swung across the ring's plane, then let go.
            EXPECT_EQ(h.heldRope, h.grapplingRope);
            keyDown(kLeftKey);
            for (int f = 0; f < kSwingFrames; f++) playFrame();
            keyUp(kLeftKey);
            EXPECT_EQ(h.state, HeroOnRope);
            tapKey(kJumpKey, 1);
            EXPECT_EQ(h.state, HeroJump) << "let go";
            EXPECT_EQ(h.heldRope, nullptr);
        }
        for (int f = 0; f < 60 && h.state != HeroStand && !HasFatalFailure(); f++) playFrame();
        EXPECT_EQ(h.state, HeroStand) << "back on his feet";
        ++hookThrows[{anchor.pull, static_cast<int>(how)}];
    }

    // A goal met through its mark: the mark stands over the goal's place,
    // the hero walks the route there with the pad, and on the way the mark
    // shows on the screen ahead of him. Walking into an end zone or a door
    // ends the mission.
    void meetTheGoal(const SampleGoal& goal) {
        SCOPED_TRACE(testing::Message() << "goal at " << goal.zone.x << ", " << goal.zone.y);
        const int32_t mark = markOver(goal.zone.x, goal.zone.y);
        ASSERT_GE(mark, 0) << "the goal is marked";
        EXPECT_EQ(level().objectiveTargetPoints[mark].z, goal.z + kMarkLift);
        EXPECT_EQ(level().objectiveTargetFlags[mark] & 0x7FFF, kSampleGoalIcon);
        // The route starts where the hero stood when the goal was marked.
        const SamplePoint& start = goal.route.front();
        if (std::abs(hero()->x - start.x) + std::abs(hero()->y - start.y) > 100) teleportHero(start.x, start.y, start.z);
        ASSERT_FALSE(HasFatalFailure());
        bool seen = false;
        for (const SamplePoint& p : goal.route) {
            for (int f = 0; f < 300 && onTop<GameplayScreen>() && level().levelEndCode == 0 && !HasFatalFailure(); f++) {
                if (answerTheGame()) continue;
                const int64_t dx = p.x - hero()->x, dy = p.y - hero()->y;
                if (dx * dx + dy * dy <= 60 * 60) break;
                holdPad(padToward(p.x, p.y));
                playFrame();
                const int32_t m = markOver(goal.zone.x, goal.zone.y);
                seen = seen || (m >= 0 && !(level().objectiveTargetFlags[m] & kObjectiveOffScreen));
            }
            if (!onTop<GameplayScreen>() || level().levelEndCode != 0) break;
            const int64_t dx = p.x - hero()->x, dy = p.y - hero()->y;
            ASSERT_LE(dx * dx + dy * dy, 60 * 60) << "the hero did not reach " << p.x << ", " << p.y << ": at " << hero()->x << ", "
                                                  << hero()->y << ", " << hero()->z << " in state " << level().hero->state;
        }
        holdPad(0);
        EXPECT_TRUE(seen) << "the mark showed on the screen";
        goalsMet++;
    }

    // The crate pulled down by its ring, thrown at as `how` says: the mark
    // moves on to the end zone, and thrown at again from its stand the hook
    // finds nothing, the ring gone with the crate.
    void pullOnce(const SampleHookAnchor& pull, Throw how) {
        throwTheHook(pull, how);
        ASSERT_FALSE(HasFatalFailure());
        const SampleEndZone end = sampleEndZone(gGame->currentLevel, gGame->currentMission);
        EXPECT_EQ(level().objectiveTargetCount, 1);
        EXPECT_GE(markOver(end.x, end.y), 0) << "the mark moved on to the end zone";
        teleportHero(pull.stand.x, pull.stand.y, 0);
        ASSERT_FALSE(HasFatalFailure());
        faceHero(pull.face);
        ASSERT_FALSE(HasFatalFailure());
        Hero& h = *level().hero;
        for (int f = 0; f < 30 && (f < 3 || h.state != HeroStand); f++) playFrame();
        ASSERT_EQ(h.state, HeroStand);
        EXPECT_EQ(h.findUsableObject(), nullptr) << "the pulled ring is gone";
        tapKey(kContextKey, 1);
        for (int f = 0; f < 30 && h.state != HeroStand; f++) {
            EXPECT_NE(h.state, HeroGrapple) << "the hook is thrown at nothing";
            playFrame();
        }
        EXPECT_EQ(h.state, HeroStand);
    }

    // Mission 0's pull: the hook thrown at the pull ring once, from a stand
    // in level 1 and from a run in level 2, and then at the swing ring
    // three ways; the crate is down, and the mark has moved on to the end
    // zone, which is open now. The ring came down with the crate: thrown at
    // again from its stand, the hook finds nothing.
    void pullAndSwing() {
        const std::vector<SampleHookAnchor> anchors = sampleHookAnchors(gGame->currentLevel);
        const SampleHookAnchor& pull = anchors[1];
        pullOnce(pull, gGame->currentLevel == 1 ? Throw::FromAStand : Throw::FromARun);
        ASSERT_FALSE(HasFatalFailure());
        for (const SampleHookAnchor& anchor : anchors) {
            if (anchor.pull) continue;
            for (Throw how : {Throw::FromAStand, Throw::FromAJump, Throw::FromARun}) {
                throwTheHook(anchor, how);
                ASSERT_FALSE(HasFatalFailure());
            }
        }
        // Back where the end zone's route starts.
        teleportHero(pull.stand.x, pull.stand.y, 0);
    }

    // The mission's goals in their order (its doors are the visit's), the
    // last of which, its end zone, leads on, through a story when the next
    // mission has one, until the next mission plays or the game ends.
    void onToTheNextMission() {
        const SampleNextMission next = sampleNextMission(gGame->currentLevel, gGame->currentMission);
        const bool hasDoors = !sampleMiniGameDoors(gGame->currentLevel, gGame->currentMission).empty();
        const std::vector<SampleGoal> goals = sampleGoals(gGame->currentLevel, gGame->currentMission);
        // On the mission's own way he shops; the doors' visit, whose coins the
        // level select takes back, he makes before.
        shopping = true;
        for (size_t g = hasDoors ? goals.size() - 1 : 0; g < goals.size(); g++) {
            meetTheGoal(goals[g]);
            ASSERT_FALSE(HasFatalFailure());
            if (g + 1 < goals.size()) pullAndSwing();
            ASSERT_FALSE(HasFatalFailure());
        }
        shopping = false;
        if (next.level == kGameOverLevel) {
            playOutTheLevelEnd<EndOfGameScreen>();
            return;
        }
        bool left = false;
        for (int f = 0; f < 400 && !(left && onTop<GameplayScreen>()) && !HasFatalFailure(); f++) {
            if (onTop<IntroTextScreen>()) pressAction();
            if (onTop<GameplayScreen>() && level().newUnlockPending) {
                tapZone(GameplayZone::Unlocks);
                tapKey(kRightSoftKey);
            }
            playFrame();
            left = left || !onTop<GameplayScreen>();
        }
        expectPlaying(next.level, next.mission);
    }

    int32_t goalsMet = 0;
    std::map<std::pair<bool, int>, int> hookThrows;
    bool shopping = false, boughtHealth = false, boughtSword = false;
    int32_t coinHints = 0, shopTutorials = 0, affordableHints = 0;
    std::map<std::pair<int32_t, int32_t>, Visit> visits;
};

TEST_F(PlaythroughTest, EveryMissionFromTheBootToTheEndOfTheGame) {
    const FigureAnimationRecorder animations;
    newGameToLevelOne();
    ASSERT_FALSE(HasFatalFailure());
    expectPlaying(1, 0);
    ASSERT_FALSE(HasFatalFailure());
    int32_t missions = 0;
    while (!HasFatalFailure()) {
        const int32_t levelNumber = gGame->currentLevel, mission = gGame->currentMission;
        SCOPED_TRACE(testing::Message() << "level " << levelNumber << " mission " << mission);
        missions++;
        // A few steps into the mission for its picture.
        keyDown(kUpKey);
        for (int f = 0; f < 8; f++) playFrame();
        keyUp(kUpKey);
        playFrame();
        saveDisplay(pictureName(levelNumber, mission).c_str());
        if (auto visit = visits.find({levelNumber, mission}); visit != visits.end()) visit->second();
        ASSERT_FALSE(HasFatalFailure());
        onToTheNextMission();
        if (levelNumber == 1 && gGame->currentLevel == 2) {
            EXPECT_TRUE(boughtHealth) << "the first health level, by the end of level 1";
        }
        if (onTop<EndOfGameScreen>()) break;
    }
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(missions, 2 * kSampleLevelMissions);
    // Every goal of every mission met, the hook thrown three ways at the
    // swing ring in both levels' first missions, and the pull ring pulled
    // once in each.
    int32_t goals = 0;
    for (int32_t l = 1; l <= 2; l++)
        for (int32_t m = 0; m < kSampleLevelMissions; m++) goals += static_cast<int32_t>(sampleGoals(l, m).size());
    EXPECT_EQ(goalsMet, goals);
    for (int how = 0; how < 3; how++) EXPECT_EQ((hookThrows[{false, how}]), 2) << how;
    // The coins gathered on the way paid for both goods, and the shop's
    // hints came once each.
    EXPECT_TRUE(boughtSword) << "the sword's first upgrade, in level 2";
    EXPECT_GE(coinHints, 1);
    EXPECT_EQ(shopTutorials, 1);
    EXPECT_EQ(affordableHints, 1);
    EXPECT_EQ((hookThrows[{true, static_cast<int>(Throw::FromAStand)}]), 1);
    EXPECT_EQ((hookThrows[{true, static_cast<int>(Throw::FromARun)}]), 1);
    run(5, kFrameMs);
    saveDisplay("playthrough_end_of_game.bmp");
    tapKey(kEnterKey, 4);
    runUntil<MainMenuScreen>(60);
    EXPECT_NE(gGame->progress->unlockBits & kProgressGameCompleted, 0u);
    animations.expectEveryOneHasAMotion();
}

// The one pull the playthrough leaves out, from a jump, in a mission of its
// own: the crate comes down, and only once.
TEST_F(PlaythroughTest, ThePullRingTakesTheHookFromAJumpOnce) {
    startLevel(1, 0);
    ASSERT_FALSE(HasFatalFailure());
    expectPlaying(1, 0);
    ASSERT_FALSE(HasFatalFailure());
    pullOnce(sampleHookAnchors(1)[1], Throw::FromAJump);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ((hookThrows[{true, static_cast<int>(Throw::FromAJump)}]), 1);
}

}  // namespace
