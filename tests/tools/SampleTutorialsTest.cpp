// Level 1 teaches the two mini-games before level 2's doors lead to their
// rounds: a townsman to search and a man to question stand in its first
// mission, a notice round each says how to start his game, 8 beside him
// starts it on its tutorial, and a player taught by it wins; the doors'
// rounds are then won the same way, with time to spare for mistakes.
#include "tests/tools/MiniGamePlayFixture.h"

#include "tools/sampledata/SampleTutorials.h"

#include "actors/npc/Npc.h"
#include "core/drawing/SpriteBank.h"
#include "core/text/LanguagePack.h"
#include "frontend/Progress.h"
#include "frontend/gameplay/InLevelQuestionScreens.h"
#include "frontend/gameplay/PauseMenuScreen.h"

#include <cctype>

namespace {

constexpr uint32_t kSearchableFlag = 0x2000000;
constexpr int32_t kSecondCivilian = 4;
constexpr int32_t kQuestioningBank = 21, kSearchBank = 22;

class SampleTutorialsTest : public MiniGamePlayFixture {
protected:
    void startLevelOne() {
        newGameToLevelOne();
        ASSERT_FALSE(HasFatalFailure());
        expectPlaying(1, 0);
    }
    // Out of a mini-game level's round by the pause menu's main menu row.
    void quitToMainMenuFromRound() {
        tapKey(kLeftSoftKey, 12);
        ASSERT_TRUE(onTop<PauseMenuScreen>());
        for (int i = 0; i < 5; i++) tapKey(kDownKey);
        tapKey(kEnterKey, 10);
        ASSERT_TRUE(onTop<MainMenuQuestionScreen>());
        tapKey(kLeftKey);
        tapKey(kEnterKey);
        runUntil<MainMenuScreen>(60);
    }
    // The text the level's message box shows now, or -1.
    int32_t shownText() { return level().messageBoxState == 1 ? level().messageTextId : -1; }
};

TEST_F(SampleTutorialsTest, LevelOneHasATownsmanToSearchAndAManToQuestion) {
    startLevelOne();
    ASSERT_FALSE(HasFatalFailure());
    Npc* townsman = npcPlacedAt(kSearchedTownsmanX, kSearchedTownsmanY);
    Npc* man = npcPlacedAt(kQuestionedManX, kQuestionedManY);
    ASSERT_NE(townsman, nullptr);
    ASSERT_NE(man, nullptr);
    EXPECT_NE(townsman->flags & kSearchableFlag, 0u) << "the start's script marks him";
    EXPECT_NE(townsman->eventId, -1);
    EXPECT_EQ(man->classMask, kSecondCivilian);
    EXPECT_NE(man->eventId, -1);
    EXPECT_EQ(level().hero->isTargetUnwitnessed(man), 1) << "alone in his corner";
    // The mission's loading brings both games' pictures.
    for (int32_t bank : {kQuestioningBank, kSearchBank}) EXPECT_NE(loadedSpriteBank(gGame, bank), nullptr) << bank;
}

// Up to each, his notice shows; 8 beside him opens his game on its
// tutorial, the player taught by it wins, and the won game's news shows.
TEST_F(SampleTutorialsTest, EightBesideThemStartsTheTutorialsThatAPlayerWins) {
    startLevelOne();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(gGame->progress->puzzleIndex, 0);
    ASSERT_EQ(gGame->progress->interrogationTutorialDone, 0);

    walkUpAndPressEight(kSearchedTownsmanX, kSearchedTownsmanY);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(level().messageTextId, kSearchNoticeText);
    runUntil<UncoverScreen>(20);
    ASSERT_FALSE(HasFatalFailure());
    UncoverScreen* search = static_cast<UncoverScreen*>(top());
    EXPECT_EQ(search->tutorial, 1);
    EXPECT_EQ(search->searchedCharacter, npcPlacedAt(kSearchedTownsmanX, kSearchedTownsmanY));
    const Outcome searched = playSearch(1);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(searched.met(UncoverScreen::TutorialPlay));
    EXPECT_TRUE(searched.met(UncoverScreen::TutorialText5));
    EXPECT_EQ(searched.won, 1);
    runUntil<GameplayScreen>(20);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(shownText(), kSearchWonText);
    EXPECT_EQ(gGame->progress->puzzleIndex, 1) << "the tutorial's puzzle is behind him";
    EXPECT_EQ(npcPlacedAt(kSearchedTownsmanX, kSearchedTownsmanY)->flags & kSearchableFlag, 0u) << "searched once";

    walkUpAndPressEight(kQuestionedManX, kQuestionedManY);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(level().messageTextId, kQuestionNoticeText);
    runUntil<InterrogationScreen>(60);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(static_cast<InterrogationScreen*>(top())->tutorial, 1);
    const Outcome questioned = playQuestioning(1);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(questioned.met(6)) << "the gauge";
    EXPECT_TRUE(questioned.met(14)) << "the hold";
    EXPECT_TRUE(questioned.met(1)) << "the real round";
    EXPECT_EQ(questioned.won, 1);
    runUntil<GameplayScreen>(20);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(gGame->progress->interrogationTutorialDone, 1);
    EXPECT_EQ(shownText(), kQuestionWonText);
}

// As his notice says, from 4 m south of him, where it has not shown yet, the
// up arrow held runs (or with Shift walks) the hero up to the man's back
// and stops him there; let go a moment after the sign shows, he still faces
// him, the sign stays, and 8 starts the questioning on its tutorial, the
// notice still open. A little off his line too, as a player lines up.
struct Approach {
    int32_t offsetX;  // off his line, toward +x
    bool walk;        // Shift held
};
class SampleTutorialsApproachTest : public SampleTutorialsTest, public testing::WithParamInterface<Approach> {};

TEST_P(SampleTutorialsApproachTest, WalkingUpBehindTheManAsHisNoticeSaysShowsTheSignAndEightQuestionsHim) {
    // A player's reaction to the sign: about half a second of play.
    constexpr int kReactionFrames = 8;
    const Approach a = GetParam();
    startLevelOne();
    ASSERT_FALSE(HasFatalFailure());
    teleportHero(kQuestionedManX + a.offsetX, kQuestionedManY - 400, 0);
    ASSERT_FALSE(HasFatalFailure());
    playFrame();
    ASSERT_NE(shownText(), kQuestionNoticeText);
    if (a.walk) keyDown(kWalkKey);
    holdPad(kPadUp);
    int noticeAt = -1, signAt = -1;
    for (int f = 0; f < 120 && (signAt < 0 || f < signAt + kReactionFrames); f++) {
        playFrame();
        if (noticeAt < 0 && shownText() == kQuestionNoticeText) noticeAt = f;
        if (signAt < 0 && level().promptIconShown >= 0) signAt = f;
    }
    holdPad(0);
    if (a.walk) keyUp(kWalkKey);
    EXPECT_GE(noticeAt, 0) << "his notice shows on the way";
    ASSERT_GE(signAt, noticeAt) << "the sign shows once the notice has";
    for (int i = 0; i < 15; i++) playFrame();
    EXPECT_EQ(level().hero->state, HeroStand);
    EXPECT_GE(level().promptIconShown, 0) << "the sign stays where he stopped";
    EXPECT_EQ(shownText(), kQuestionNoticeText) << "the notice is still up";
    tapKey(kContextKey, 1);
    runUntil<InterrogationScreen>(60);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(static_cast<InterrogationScreen*>(top())->tutorial, 1);
}
INSTANTIATE_TEST_SUITE_P(UpArrowHeld, SampleTutorialsApproachTest,
                         testing::Values(Approach{0, false}, Approach{0, true}, Approach{-40, false}, Approach{50, true}));

// The questioning won by a player who walked up behind the man as his
// notice says leaves the hero at the man's back. The 5 that reads the
// result ends the game and the 5 that closes the news of it closes the
// notice, and neither does anything more, let go at once or held a moment
// as a finger does: no jump. Each arrow then moves him at once, the up
// arrow into the man's back, where he stops as he did on the way up.
enum class Arrow { Left, Right, Down, Up };
struct AfterQuestioning {
    Arrow arrow;
    int fiveFrames;  // ticks each 5 stays down
};
class SampleTutorialsAfterQuestioningTest : public SampleTutorialsTest,
                                            public testing::WithParamInterface<AfterQuestioning> {
protected:
    bool offTheGround() {
        const int32_t s = level().hero->state;
        return s == HeroJumpWindUp || s == HeroJump || s == HeroFall || s == HeroHardLanding;
    }
};

TEST_P(SampleTutorialsAfterQuestioningTest, EachArrowMovesHimAtOnce) {
    constexpr int kReactionFrames = 8;
    // A quarter of a second.
    constexpr int kAtOnceFrames = 4;
    constexpr int32_t kMoved = 10;
    const AfterQuestioning a = GetParam();
    startLevelOne();
    ASSERT_FALSE(HasFatalFailure());
    teleportHero(kQuestionedManX, kQuestionedManY - 400, 0);
    ASSERT_FALSE(HasFatalFailure());
    playFrame();
    holdPad(kPadUp);
    int signAt = -1;
    for (int f = 0; f < 120 && (signAt < 0 || f < signAt + kReactionFrames); f++) {
        playFrame();
        if (signAt < 0 && level().promptIconShown >= 0) signAt = f;
    }
    holdPad(0);
    ASSERT_GE(signAt, 0);
    for (int i = 0; i < 15; i++) playFrame();
    tapKey(kContextKey, 1);
    runUntil<InterrogationScreen>(60);
    ASSERT_FALSE(HasFatalFailure());
    resultFrames = a.fiveFrames;
    const Outcome questioned = playQuestioning(1);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(questioned.won, 1);
    ASSERT_TRUE(onTop<GameplayScreen>());
    ASSERT_EQ(shownText(), kQuestionWonText);
    EXPECT_FALSE(offTheGround()) << "the 5 that read the result, held on into play, state " << level().hero->state;

    const Hero* hero = level().hero;
    const Npc* man = npcPlacedAt(kQuestionedManX, kQuestionedManY);
    ASSERT_NE(man, nullptr);
    for (int f = 0; f < 30 && !level().messageCloseable; f++) playFrame();
    holdFive(true);
    for (int f = 0; f <= a.fiveFrames; f++) {
        if (f == a.fiveFrames) holdFive(false);
        playFrame();
        EXPECT_FALSE(offTheGround()) << "the 5 that closed the notice, frame " << f << ", state " << hero->state;
    }
    EXPECT_NE(shownText(), kQuestionWonText) << "the 5 closed the notice";
    ASSERT_EQ(hero->state, HeroStand);

    const int32_t x0 = hero->x, y0 = hero->y;
    auto away = [&](int32_t x, int32_t y) {
        const int64_t dx = x - man->x, dy = y - man->y;
        return dx * dx + dy * dy;
    };
    static constexpr uint32_t kPads[] = {kPadLeft, kPadRight, kPadDown, kPadUp};
    holdPad(kPads[static_cast<int>(a.arrow)]);
    for (int f = 0; f < kAtOnceFrames; f++) {
        playFrame();
        EXPECT_FALSE(offTheGround()) << f;
    }
    holdPad(0);
    const int64_t dx = hero->x - x0, dy = hero->y - y0;
    if (a.arrow == Arrow::Up) {
        EXPECT_LT(hero->y, man->y) << "stopped at his back";
        EXPECT_LE(dx * dx + dy * dy, int64_t{kMoved} * kMoved);
    } else {
        EXPECT_GE(dx * dx + dy * dy, int64_t{kMoved} * kMoved) << "moved from (" << x0 << ", " << y0 << ") to ("
                                                               << hero->x << ", " << hero->y << "), state "
                                                               << hero->state;
        EXPECT_GT(away(hero->x, hero->y), away(x0, y0)) << "away from the man";
    }
}
INSTANTIATE_TEST_SUITE_P(FromBehindHim, SampleTutorialsAfterQuestioningTest,
                         testing::Values(AfterQuestioning{Arrow::Left, 1}, AfterQuestioning{Arrow::Left, 3},
                                         AfterQuestioning{Arrow::Right, 3}, AfterQuestioning{Arrow::Down, 3},
                                         AfterQuestioning{Arrow::Up, 3}));

// The 5 that reads the search's result, held a moment as a finger does,
// ends the search and does nothing in play: no jump.
TEST_F(SampleTutorialsTest, TheFiveThatReadsTheSearchsResultDoesNotJump) {
    startLevelOne();
    ASSERT_FALSE(HasFatalFailure());
    walkUpAndPressEight(kSearchedTownsmanX, kSearchedTownsmanY);
    ASSERT_FALSE(HasFatalFailure());
    runUntil<UncoverScreen>(20);
    ASSERT_FALSE(HasFatalFailure());
    resultFrames = 3;
    const Outcome searched = playSearch(1);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(searched.won, 1);
    ASSERT_TRUE(onTop<GameplayScreen>());
    for (int f = 0; f < 6; f++) {
        EXPECT_EQ(level().hero->state, HeroStand) << f;
        playFrame();
    }
}

// Every round of the doors' levels is won by a player who learned the
// games, with time left for mistakes: each of the questioning's rounds (the
// 6 key chooses the next) with three misses' worth, each search with a
// third of its time.
TEST_F(SampleTutorialsTest, APlayerWhoLearnedTheGamesWinsEveryRoundWithTimeToSpare) {
    constexpr int32_t kMissCost = 50, kUncoverTime = 292;
    constexpr uint32_t kSixKey = 0x36;
    startLevel(kSampleInterrogationLevel);
    ASSERT_FALSE(HasFatalFailure());
    for (int32_t config = 1; config <= 5; config++) {
        SCOPED_TRACE(testing::Message() << "questioning " << config);
        runUntil<InterrogationScreen>(80);
        ASSERT_FALSE(HasFatalFailure());
        InterrogationScreen* round = static_cast<InterrogationScreen*>(top());
        ASSERT_EQ(round->configIndex, config);
        tapKey(kSixKey, 1);
        const Outcome played = playQuestioning(1);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(played.won, 1);
        EXPECT_GE(played.leastTimeLeft, 3 * kMissCost);
        for (int f = 0; f < 5 && top() == round; f++) playFrame();
    }
    quitToMainMenuFromRound();
    ASSERT_FALSE(HasFatalFailure());
    startMission(kSampleUncoverLevel, 0);
    for (uint8_t puzzle = 0; puzzle <= 2; puzzle++) {
        SCOPED_TRACE(testing::Message() << "search " << int{puzzle});
        gGame->progress->puzzleIndex = puzzle;
        runUntil<UncoverScreen>(80);
        ASSERT_FALSE(HasFatalFailure());
        UncoverScreen* round = static_cast<UncoverScreen*>(top());
        const Outcome played = playSearch(1);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(played.won, 1);
        EXPECT_GE(played.leastTimeLeft, kUncoverTime / 3);
        for (int f = 0; f < 5 && top() == round; f++) playFrame();
    }
}

// The tutorials' texts and the notices read as sentences a newcomer
// follows: each begins with a capital and ends a sentence, and the
// notices name the key that starts the game and the one that plays it.
TEST_F(SampleTutorialsTest, TheTutorialsTextsReadAsSentences) {
    startLevelOne();
    ASSERT_FALSE(HasFatalFailure());
    const int32_t ids[] = {92, 93, 94, 95, 96, 97, 98, 99, 101, 102, 103, 104, 106, 107, 110, 111, 112,
                           kSearchNoticeText, kSearchWonText, kQuestionNoticeText, kQuestionWonText};
    for (int32_t id : ids) {
        const std::string text = getText(id);
        SCOPED_TRACE(testing::Message() << "text " << id << ": " << text);
        ASSERT_FALSE(text.empty());
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(text.front())));
        const char last = text.back();
        EXPECT_TRUE(last == '.' || last == '!' || last == '?');
    }
    for (int32_t id : {kSearchNoticeText, kQuestionNoticeText}) {
        const std::string text = getText(id);
        EXPECT_NE(text.find("press 8"), std::string::npos) << text;
        EXPECT_NE(text.find(id == kSearchNoticeText ? "arrow keys" : "press 5"), std::string::npos) << text;
    }
}

}  // namespace
