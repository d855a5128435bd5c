// The texts that name a key, held to what the key does. Each row of the
// table names a text, a key it names, the place it speaks of and what it
// says the key does there: the game is put in that place, the key is
// pressed as a player presses it, and what it did is read from the game.
// Every text of the English pack that names a key has its rows.
#include "tests/tools/SamplePlayFixture.h"

#include "tools/sampledata/SampleIds.h"
#include "tools/sampledata/SampleMissions.h"
#include "tools/sampledata/SampleObjects.h"
#include "tools/sampledata/SampleTutorials.h"

#include "actors/npc/Npc.h"
#include "actors/objects/Rope.h"
#include "characters/hero/Hero.h"
#include "characters/hero/HeroState.h"
#include "core/drawing/SpriteBank.h"
#include "core/text/LanguagePack.h"
#include "frontend/Progress.h"
#include "frontend/gameplay/PauseMenuScreen.h"
#include "frontend/gameplay/ShopScreens.h"
#include "frontend/menus/MainMenuScreen.h"
#include "frontend/menus/TextViewerScreen.h"
#include "frontend/minigames/InterrogationScreen.h"
#include "frontend/minigames/UncoverScreen.h"

#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// The places a text speaks of.
enum class Context {
    Standing,        // in play, the sword away, nothing near
    SwordDrawn,      // in play, the sword out, nothing near
    Grade2, Grade3, Grade4,  // the sword out, the hero of that grade
    BlockedBlow,     // the sword out, a guard beside him reeling from a block
    RingAhead,       // facing the pull ring, in the hook's reach
    GuardInReach,    // a guard within the hook's reach in a hook area
    LedgeAhead,      // running at the ledge wall
    Hanging,         // hanging from its ledge
    BeamAhead,       // on the top step of the steps in the beam's line, facing along it
    RopeAhead,       // running at the hanging rope
    OnRope,          // hanging on it
    MessageBox,      // a hint in the level's message box
    Paused,          // in play, the pause menu over the level
    ShopHint,        // the banner of coins enough for the shop
    SwordTutorial,   // the banner of the sword drawn the first time
    FightHint,       // the fight tutorial's banner, the sword away
    HelpFirstPage,   // the help on its first page
    HelpLastPage,    // the help on its last page
    Story,           // a level's story before it loads
    Title,           // the title screen
    ShopIntro,       // the shop's first intro page
    QuestionMark,    // the questioning, a mark's circle small
    QuestionBreak,   // the questioning, between two rows of marks
    SearchOnPurse,   // the search, the cursor on the purse
    Search,          // the search under way
    BesideTownsman,  // level 1's townsman to search just ahead
    BesideMan,       // level 1's man to question just ahead, alone in his corner
};

// What the text says the key does.
enum class Effect {
    DrawsAndStrikes,  // the sword comes out with the first strike
    DrawsAndSwings,   // the sword comes out with the first swing
    Strikes, Swings,  // the first strike or swing of the drawn sword
    Chain,            // the steps of `chain`, one a press
    Jumps, Walks, Crouches, Aims, Hangs, ClimbsUp,
    MovesLeft, MovesUp, MovesRight, MovesDown,
    ThrowsTheHookAtTheRing, PullsTheGuard,
    CounterStrike, CounterSwing, HeavyCounter,
    Pauses, Resumes, NextPage, ClosesTheHelp,
    GoesOn,           // the message, banner, story, title or intro page goes
    MarkHit, Holds, Grabs,
    MovesTheCursor,   // the search's cursor, the way of the key (Q Z D W: left, up, right, down)
    CrossesTheBeam,   // held with the arrow along it, from the steps over the terrace and the beam to the pillar
    CatchesTheRope, ClimbsTheRope, SlidesOffTheRope, SwingsTheRope, JumpsOffTheRope,
    StartsTheSearch, StartsTheQuestioning,
};

struct Row {
    int32_t text;
    const char* key;  // as the text names it; a chain's keys apart by spaces
    const char* says;  // the words of the text that say what the key does
    Context context;
    Effect effect;
    std::vector<int32_t> chain = {};
};

// The mission texts that name the hook's key: mission 0's notice and goal.
const int32_t kNotice = sampleMissionSection(1, 0) * 1024;
const int32_t kLevelTwoNotice = sampleMissionSection(2, 0) * 1024;
// The notice by the hanging rope, in every mission's section.
const int32_t kRopeNotice = sampleMissionSection(1, 0) * 1024 + kRopeText % 1024;
constexpr int32_t kSwordTutorialText = 5 * 1024 + 8;
constexpr int32_t kButtonsText = 4 * 1024 + 8;
// The hero's target slots of a character to search and of one to question.
constexpr int kSearchSlot = 5, kPartnerSlot = 6;

const Row kRows[] = {
    // The sword.
    {149, "6", "6 draws it and strikes at once", Context::Standing, Effect::DrawsAndStrikes},
    {149, "6", "Drawn, 6 strikes", Context::SwordDrawn, Effect::Strikes},
    {149, "9", "9 swings", Context::SwordDrawn, Effect::Swings},
    {171, "6", "press 6 to draw the sword and strike", Context::FightHint, Effect::DrawsAndStrikes},
    {168, "6", "6 uses the item in your hand", Context::Standing, Effect::DrawsAndStrikes},
    {168, "F2", "F2 does the same", Context::Standing, Effect::DrawsAndStrikes},
    {1151, "F2", "In play F2 does", Context::Standing, Effect::DrawsAndStrikes},
    {1151, "6", "what 6 does", Context::Standing, Effect::DrawsAndStrikes},
    {1149, "6", "6 or 9 draws the sword", Context::Standing, Effect::DrawsAndStrikes},
    {1149, "9", "6 or 9 draws the sword", Context::Standing, Effect::DrawsAndSwings},
    {1149, "6", "Drawn, 6 strikes", Context::SwordDrawn, Effect::Strikes},
    {1149, "9", "9 swings", Context::SwordDrawn, Effect::Swings},
    {kButtonsText, "9", "9, or the upper button, swings the sword", Context::Standing, Effect::DrawsAndSwings},
    {kButtonsText, "6", "6, or the lower one, uses the item in hand", Context::Standing, Effect::DrawsAndStrikes},
    {kSwordTutorialText, "6", "6 strikes", Context::SwordDrawn, Effect::Strikes},
    {kSwordTutorialText, "9", "9 swings", Context::SwordDrawn, Effect::Swings},
    {kSwordTutorialText, "Shift", "hold Shift to aim a throw", Context::SwordDrawn, Effect::Aims},
    {kSwordTutorialText, "Shift", "Press Shift to go on", Context::SwordTutorial, Effect::GoesOn},
    // The sword's unlocks: its chains and counters.
    {32, "6 6 6", "6 strikes, and 6 again strikes on, three blows in all", Context::SwordDrawn, Effect::Chain, {1, 2, 3}},
    {32, "9 9", "9 swings, and 9 again swings on", Context::SwordDrawn, Effect::Chain, {4, 5}},
    {32, "6", "A blow blocked, 6 or 9 strikes back", Context::BlockedBlow, Effect::CounterStrike},
    {32, "9", "A blow blocked, 6 or 9 strikes back", Context::BlockedBlow, Effect::CounterSwing},
    {33, "6 6 9", "6, 6, then 9", Context::Grade2, Effect::Chain, {1, 2, 7}},
    {34, "6 9 9", "6, then 9, then 9 again", Context::Grade3, Effect::Chain, {1, 6, 8}},
    {35, "9 9 6", "9, 9, then 6", Context::Grade4, Effect::Chain, {4, 5, 9}},
    {36, "Enter", "blocked, press Enter or 5 at once: the hero answers with a heavy counter", Context::BlockedBlow, Effect::HeavyCounter},
    {36, "5", "blocked, press Enter or 5 at once: the hero answers with a heavy counter", Context::BlockedBlow, Effect::HeavyCounter},
    {152, "6", "Strike back at once with 6 or 9", Context::BlockedBlow, Effect::CounterStrike},
    {152, "9", "Strike back at once with 6 or 9", Context::BlockedBlow, Effect::CounterSwing},
    // The hook.
    {41, "8", "8 throws the hook at a ring in reach", Context::RingAhead, Effect::ThrowsTheHookAtTheRing},
    {189, "8", "the hook (8)", Context::RingAhead, Effect::ThrowsTheHookAtTheRing},
    {1148, "8", "8 throws the hook", Context::RingAhead, Effect::ThrowsTheHookAtTheRing},
    {kNotice, "8", "press 8 to pull it down with the hook", Context::RingAhead, Effect::ThrowsTheHookAtTheRing},
    {kNotice + 1, "8", "with the hook (8)", Context::RingAhead, Effect::ThrowsTheHookAtTheRing},
    {kLevelTwoNotice, "8", "press 8 to pull it down with the hook", Context::RingAhead, Effect::ThrowsTheHookAtTheRing},
    {kLevelTwoNotice + 1, "8", "with the hook (8)", Context::RingAhead, Effect::ThrowsTheHookAtTheRing},
    {157, "8", "press 8 to throw the hook at him and pull him to you", Context::GuardInReach, Effect::PullsTheGuard},
    // Moving, jumping and climbing.
    {1158, "Enter", "5 or Enter jumps", Context::Standing, Effect::Jumps},
    {198, "Enter", "Jump with Enter.", Context::Standing, Effect::Jumps},
    {kMissionText + 3, "Enter", "Enter, or the button at the bottom right, jumps.", Context::Standing, Effect::Jumps},
    {kMissionText + 6, "Enter", "Press Enter to jump.", Context::Standing, Effect::Jumps},
    {kMissionText + 4, "Enter", "Jump at a ledge with Enter to hang from it.", Context::LedgeAhead, Effect::Hangs},
    {1148, "Enter", "Enter to hang from it", Context::LedgeAhead, Effect::Hangs},
    {1148, "Enter", "Enter again climbs up.", Context::Hanging, Effect::ClimbsUp},
    {kMissionText + 7, "Enter", "Hanging from a ledge, press Enter to climb up.", Context::Hanging, Effect::ClimbsUp},
    {1148, "Shift", "Hold Shift to walk", Context::BeamAhead, Effect::CrossesTheBeam},
    {188, "Shift", "with Shift and the right arrow held", Context::BeamAhead, Effect::CrossesTheBeam},
    {kRopeNotice, "Enter", "jump with Enter to catch it", Context::RopeAhead, Effect::CatchesTheRope},
    {kRopeNotice, "Z", "Q Z D W: Z climbs", Context::OnRope, Effect::ClimbsTheRope},
    {kRopeNotice, "W", "W slides down and lets go off its end", Context::OnRope, Effect::SlidesOffTheRope},
    {kRopeNotice, "Q", "Q and D swing it", Context::OnRope, Effect::SwingsTheRope},
    {kRopeNotice, "D", "Q and D swing it", Context::OnRope, Effect::SwingsTheRope},
    {kRopeNotice, "Enter", "Enter jumps off", Context::OnRope, Effect::JumpsOffTheRope},
    {1152, "Shift", "Hold Shift to walk", Context::Standing, Effect::Walks},
    {200, "Shift", "while holding Shift", Context::Standing, Effect::Walks},
    {1160, "Shift", "and Shift with them to walk", Context::Standing, Effect::Walks},
    {1130, "Q", "Press Q Z D W to move", Context::Standing, Effect::MovesLeft},
    {1130, "Z", "Press Q Z D W to move", Context::Standing, Effect::MovesUp},
    {1130, "D", "Press Q Z D W to move", Context::Standing, Effect::MovesRight},
    {1130, "W", "Press Q Z D W to move", Context::Standing, Effect::MovesDown},
    {1159, "Q", "Q Z D W move left, up, right and down", Context::Standing, Effect::MovesLeft},
    {1159, "Z", "Q Z D W move left, up, right and down", Context::Standing, Effect::MovesUp},
    {1159, "D", "Q Z D W move left, up, right and down", Context::Standing, Effect::MovesRight},
    {1159, "W", "Q Z D W move left, up, right and down", Context::Standing, Effect::MovesDown},
    {1160, "Q", "hold Q Z D W to run", Context::Standing, Effect::MovesLeft},
    {1160, "Z", "hold Q Z D W to run", Context::Standing, Effect::MovesUp},
    {1160, "D", "hold Q Z D W to run", Context::Standing, Effect::MovesRight},
    {1160, "W", "hold Q Z D W to run", Context::Standing, Effect::MovesDown},
    {1161, "Q", "Q Z D W move the hero", Context::Standing, Effect::MovesLeft},
    {1161, "Z", "Q Z D W move the hero", Context::Standing, Effect::MovesUp},
    {1161, "D", "Q Z D W move the hero", Context::Standing, Effect::MovesRight},
    {1161, "W", "Q Z D W move the hero", Context::Standing, Effect::MovesDown},
    {200, "Q", "Walk with Q Z D W", Context::Standing, Effect::MovesLeft},
    {200, "Z", "Walk with Q Z D W", Context::Standing, Effect::MovesUp},
    {200, "D", "Walk with Q Z D W", Context::Standing, Effect::MovesRight},
    {200, "W", "Walk with Q Z D W", Context::Standing, Effect::MovesDown},
    // The pause and the help's pages.
    {1158, "F1", "F1: the next page", Context::HelpFirstPage, Effect::NextPage},
    {1153, "F1", "F1: the next page", Context::HelpFirstPage, Effect::NextPage},
    {1148, "F1", "F1: the next page", Context::HelpFirstPage, Effect::NextPage},
    {1149, "F1", "F1: the next page", Context::HelpFirstPage, Effect::NextPage},
    {1150, "F1", "F1: the next page", Context::HelpFirstPage, Effect::NextPage},
    {1151, "F1", "F1 or F2 closes", Context::HelpLastPage, Effect::ClosesTheHelp},
    {1151, "F2", "F1 or F2 closes", Context::HelpLastPage, Effect::ClosesTheHelp},
    // Going on.
    {147, "Enter", "Press Enter to go on", Context::MessageBox, Effect::GoesOn},
    {148, "Enter", "Press Enter to go on", Context::MessageBox, Effect::GoesOn},
    {kNotice, "Enter", "Enter or 5, or a tap on the red button, closes this message", Context::MessageBox, Effect::GoesOn},
    {kNotice, "5", "Enter or 5, or a tap on the red button, closes this message", Context::MessageBox, Effect::GoesOn},
    {160, "Enter", "Press Enter to go on", Context::ShopHint, Effect::GoesOn},
    {49, "5", "Press 5 to go on", Context::Story, Effect::GoesOn},
    {1024, "5", "Press 5 or tap to start", Context::Title, Effect::GoesOn},
    {167, "5", "press 5 to go on", Context::ShopIntro, Effect::GoesOn},
    // The mini-games.
    {92, "5", "Press 5 or", Context::QuestionMark, Effect::MarkHit},
    {98, "5", "hold 5", Context::QuestionBreak, Effect::Holds},
    {99, "5", "Hold 5", Context::QuestionBreak, Effect::Holds},
    {94, "5", "Press 5.", Context::QuestionMark, Effect::MarkHit},
    {97, "5", "press 5 as each circle gets small", Context::QuestionMark, Effect::MarkHit},
    {101, "5", "keep 5 held the whole time", Context::QuestionBreak, Effect::Holds},
    // Level 1's two men and the games they start.
    {kSearchNoticeText, "8", "press 8 to search him", Context::BesideTownsman, Effect::StartsTheSearch},
    {kQuestionNoticeText, "8", "press 8 to question him", Context::BesideMan, Effect::StartsTheQuestioning},
    {kQuestionNoticeText, "5", "press 5, or tap the screen, each time a ring has shrunk small", Context::QuestionMark,
     Effect::MarkHit},
    {kQuestionNoticeText, "5", "hold 5 down between the rows", Context::QuestionBreak, Effect::Holds},
    {kQuestionWonText, "8", "the hook (8)", Context::RingAhead, Effect::ThrowsTheHookAtTheRing},
    {112, "5", "press 5 on it and drag", Context::SearchOnPurse, Effect::Grabs},
    {197, "Q", "Move with Q Z D W", Context::Search, Effect::MovesTheCursor},
    {197, "Z", "Move with Q Z D W", Context::Search, Effect::MovesTheCursor},
    {197, "D", "Move with Q Z D W", Context::Search, Effect::MovesTheCursor},
    {197, "W", "Move with Q Z D W", Context::Search, Effect::MovesTheCursor},
};

// The lines of the help's first two pages that stand beside a picture of
// a key: the page, the picture (a frame of the touch pad's bank), and a row
// that holds the line to what the key does. A picture may have several. The
// keys these lines name need no rows of their own in the table above.
struct PictureLine {
    int32_t page;
    int32_t frame;
    Row row;
};
constexpr int32_t kHelpPageTexts[2] = {1158, 1153};
// The screen's own jump button, tapped with the pen.
constexpr char kJumpButton[] = "the jump button";

const PictureLine kPictureLines[] = {
    {0, 23, {1158, "Up", "Up or Z: up", Context::Standing, Effect::MovesUp}},
    {0, 23, {1158, "Z", "Up or Z: up", Context::Standing, Effect::MovesUp}},
    {0, 26, {1158, "Left", "Left or Q: left", Context::Standing, Effect::MovesLeft}},
    {0, 26, {1158, "Q", "Left or Q: left", Context::Standing, Effect::MovesLeft}},
    {0, 25, {1158, "Right", "Right or D: right", Context::Standing, Effect::MovesRight}},
    {0, 25, {1158, "D", "Right or D: right", Context::Standing, Effect::MovesRight}},
    {0, 24, {1158, "Down", "Down or W: down", Context::Standing, Effect::MovesDown}},
    {0, 24, {1158, "W", "Down or W: down", Context::Standing, Effect::MovesDown}},
    {0, 32, {1158, "5", "5 or Enter jumps", Context::Standing, Effect::Jumps}},
    {0, 31, {1158, kJumpButton, "so does this button", Context::Standing, Effect::Jumps}},
    {1, 30, {1153, "F1", "F1 pauses play", Context::Standing, Effect::Pauses}},
    {1, 29, {1153, "F1", "in the pause menu", Context::Standing, Effect::Pauses}},
    {1, 25, {1153, "Enter", "Resume plays on", Context::Paused, Effect::Resumes}},
    {1, 27, {1153, "Shift", "Shift held walks", Context::Standing, Effect::Walks}},
    {1, 38, {1153, "0", "0 held crouches", Context::Standing, Effect::Crouches}},
};

// The rows of the texts and those of the help's pictures.
std::vector<const Row*> everyRow() {
    std::vector<const Row*> rows;
    for (const Row& row : kRows) rows.push_back(&row);
    for (const PictureLine& line : kPictureLines) rows.push_back(&line.row);
    return rows;
}

// The PC keys by the name a text gives them, as virtual keys of the key map.
const std::map<std::string, uint32_t> kKeys = {
    {"Enter", 0x0D}, {"Shift", 0x10}, {"F1", 0x70}, {"F2", 0x71}, {"0", 0x30}, {"5", 0x35},   {"6", 0x36},
    {"8", 0x38},     {"9", 0x39},     {"Q", 0x51},  {"Z", 0x5A},  {"D", 0x44}, {"W", 0x57},   {"Up", 0x26},
    {"Left", 0x25},  {"Right", 0x27}, {"Down", 0x28}};

// The keys a text names: the PC's named keys, the letters of the key
// markup, and a digit standing alone that counts nothing (not a level,
// mission, page or part's number, nor a price).
std::set<std::string> keysNamed(const std::string& text) {
    std::set<std::string> keys;
    static const std::regex named(R"(\b(Enter|Space|Shift|Ctrl|Control|F[0-9]+)\b)");
    for (std::sregex_iterator i(text.begin(), text.end(), named), end; i != end; ++i) keys.insert((*i)[1]);
    static const std::regex letters(R"(\bQ Z D W\b|\bQ, Z, D and W\b)");
    if (std::regex_search(text, letters)) keys.insert({"Q", "Z", "D", "W"});
    static const std::regex digit(R"((^|[^0-9A-Za-z.])([0-9])(?![0-9]|\.[0-9]))");
    for (std::sregex_iterator i(text.begin(), text.end(), digit), end; i != end; ++i) {
        const std::string before = text.substr(0, static_cast<size_t>(i->position(2)));
        static const std::regex counted(R"((level|Level|mission|page|part|grade) $)");
        if (!std::regex_search(before, counted)) keys.insert((*i)[2]);
    }
    return keys;
}

class KeyTextsTest : public SamplePlayFixture {
protected:
    Hero& hero() { return *level().hero; }
    // Every section of the English pack loaded, as the lookups find them.
    void loadEveryText() {
        LanguagePack* pack = gGame->languagePack;
        pack->language = 0;
        for (int32_t& flag : pack->sectionFlags) flag = 1;
        ASSERT_EQ(pack->load(), 0);
    }
    void press(const std::string& name) {
        if (name == kJumpButton) return tapZone(GameplayZone::ActionButton);
        const auto it = kKeys.find(name);
        ASSERT_NE(it, kKeys.end()) << name;
        tapKey(it->second, 1);
    }
    void hold(const std::string& name) { keyDown(kKeys.at(name)); }
    void release(const std::string& name) { keyUp(kKeys.at(name)); }
    // Level 1 mission 0 loaded afresh, the hero in the open square.
    void freshLevel() {
        loadAgain();
        ASSERT_FALSE(HasFatalFailure());
        for (int f = 0; f < 5; f++) playFrame();
        level().messageBoxState = 0;
        teleportHero(1000, 1000, 0);
        ASSERT_FALSE(HasFatalFailure());
        for (int f = 0; f < 5; f++) playFrame();
        ASSERT_EQ(hero().state, HeroStand);
    }
    void waitFor(const std::function<bool()>& done, int frames = 40) {
        for (int f = 0; f < frames && !done() && !HasFatalFailure(); f++) playFrame();
    }
    void drawTheSword() {
        press("6");
        waitFor([&] { return hero().state == HeroFightStand; });
        ASSERT_EQ(hero().state, HeroFightStand);
        ASSERT_TRUE(hero().weaponDrawn);
    }
    // Runs right at the low wall and the ledge wall beyond it, jumping
    // whenever he stands stopped, until he is on the ledge wall's foot.
    void runAtTheLedge(bool untilHanging) {
        teleportHero(150, 3875, 0);
        faceHero(90);
        for (int f = 0; f < 5; f++) playFrame();
        keyDown(kRightKey);
        int32_t lastX = hero().x;
        for (int f = 0; f < 150 && hero().state != HeroHang; f++) {
            const bool stopped = hero().state == HeroRun && hero().x == lastX;
            // Past the low wall, the jump is the row's own.
            if (stopped && (untilHanging || hero().x < 400)) tapKey(kJumpKey, 1);
            if (!untilHanging && stopped && hero().x >= 400) break;
            lastX = hero().x;
            playFrame();
        }
        keyUp(kRightKey);
    }

    // Runs west at the hanging rope from 2.5 m east of it, inside the
    // zone of its notice, the notice closed, until he is near enough to jump
    // at it; with `catchIt` the jump key catches it.
    void runAtTheRope(bool catchIt) {
        teleportHero(kSampleRopeX + 250, kSampleRopeY, 0);
        faceHero(270);
        for (int f = 0; f < 3; f++) playFrame();
        level().messageBoxState = 0;
        keyDown(kLeftKey);
        for (int f = 0; f < 40 && hero().x > kSampleRopeX + kRopeJumpFrom; f++) playFrame();
        if (catchIt) {
            tapKey(kJumpKey, 1);
            waitFor([&] { return hero().state == HeroOnRope; }, 40);
        }
        keyUp(kLeftKey);
    }
    // How far from the rope he jumps at it.
    static constexpr int32_t kRopeJumpFrom = 150;

    void enter(const Row& row);
    void check(const Row& row);
};

void KeyTextsTest::enter(const Row& row) {
    switch (row.context) {
        case Context::Standing: freshLevel(); break;
        case Context::SwordDrawn:
        case Context::Grade2:
        case Context::Grade3:
        case Context::Grade4:
            freshLevel();
            if (row.context == Context::Grade2) hero().abilityGrade = 2;
            if (row.context == Context::Grade3) hero().abilityGrade = 3;
            if (row.context == Context::Grade4) hero().abilityGrade = 4;
            drawTheSword();
            break;
        case Context::BlockedBlow: {
            freshLevel();
            Npc* guard = npcPlacedAt(3750, 1650);
            ASSERT_NE(guard, nullptr);
            teleportHero(3750, 1520, 0);
            faceHero(180);
            playFrame();
            drawTheSword();
            guard->state = kNpcCountered;
            guard->stateTimer = 30;
            break;
        }
        case Context::RingAhead: {
            freshLevel();
            const SampleHookAnchor pull = sampleHookAnchors(1)[1];
            teleportHero(pull.stand.x, pull.stand.y, 0);
            faceHero(pull.face);
            for (int f = 0; f < 3; f++) playFrame();
            ASSERT_NE(hero().targetSlots[kHookAnchorSlot], nullptr) << "the ring is in reach";
            break;
        }
        case Context::GuardInReach:
            freshLevel();
            hero().areaFlag = 1;
            teleportHero(kSampleGuardX, kSampleGuardY - 300, 0);
            faceHero(180);
            for (int f = 0; f < 3; f++) playFrame();
            level().tutorialEvent = 0;
            break;
        case Context::LedgeAhead:
            freshLevel();
            runAtTheLedge(false);
            break;
        case Context::Hanging:
            freshLevel();
            runAtTheLedge(true);
            ASSERT_EQ(hero().state, HeroHang);
            for (int f = 0; f < 5; f++) playFrame();
            break;
        case Context::Paused:
            freshLevel();
            press("F1");
            run(2, kFrameMs);
            ASSERT_TRUE(onTop<PauseMenuScreen>());
            // Its rows slide in, then it takes keys.
            run(10, kFrameMs);
            break;
        case Context::BeamAhead:
            freshLevel();
            teleportHero(kSampleBeamStepsTopX, kSampleBeamY, kSampleBeamZ);
            faceHero(90);
            for (int f = 0; f < 3; f++) playFrame();
            break;
        case Context::RopeAhead:
            freshLevel();
            runAtTheRope(false);
            break;
        case Context::OnRope:
            freshLevel();
            runAtTheRope(true);
            ASSERT_EQ(hero().state, HeroOnRope);
            // Halfway up, with rope above and below his hands, hanging still
            // as a player waits on it before the next key: caught high on a
            // short rope, he first slides down it, the pad held calming the
            // swing until he moves, and climbs back.
            keyDown(kDownKey);
            waitFor([&] { return !hero().heldRope || hero().heldRope->gripIndex >= 6; }, 120);
            keyUp(kDownKey);
            ASSERT_NE(hero().heldRope, nullptr);
            keyDown(kUpKey);
            waitFor([&] { return !hero().heldRope || hero().heldRope->gripIndex <= 4; }, 80);
            keyUp(kUpKey);
            ASSERT_NE(hero().heldRope, nullptr);
            ASSERT_LE(hero().heldRope->gripIndex, 4);
            waitFor([&] { return hero().currentAnimationId() == 130; }, 60);
            ASSERT_EQ(hero().currentAnimationId(), 130);
            break;
        case Context::MessageBox:
            freshLevel();
            level().showMessage(row.text, 1, 0, 0);
            for (int f = 0; f < 30; f++) playFrame();
            ASSERT_EQ(level().messageBoxState, 1);
            break;
        case Context::ShopHint:
        case Context::SwordTutorial:
            freshLevel();
            // The sword's banner shows as it is first drawn.
            if (row.context == Context::SwordTutorial) drawTheSword();
            ASSERT_FALSE(HasFatalFailure());
            level().tutorialEvent = row.context == Context::ShopHint ? 0x800 : 0x80;
            level().tutorialEventFrames = 0;
            for (int f = 0; f < 40; f++) playFrame();
            ASSERT_NE(level().tutorialEvent, 0);
            break;
        case Context::FightHint:
            freshLevel();
            level().raiseTutorialEvent(0x2000);
            for (int f = 0; f < 40; f++) playFrame();
            ASSERT_EQ(level().tutorialEvent, 0x2000) << "the banner holds the level";
            break;
        case Context::HelpFirstPage:
        case Context::HelpLastPage: {
            gGame->screenStack.push(gGame, createZeroed<TextViewerScreen>(gGame, 1143, 1146, 1152, 0));
            TextViewerScreen* help = dynamic_cast<TextViewerScreen*>(top());
            ASSERT_NE(help, nullptr);
            help->index = row.context == Context::HelpLastPage ? 5 : 0;
            run(2, kFrameMs);
            break;
        }
        case Context::Story:
            bootToTheFirstStory();
            run(5, kFrameMs);
            break;
        case Context::Title:
            runUntil<SoundQuestionScreen>();
            pressKey(kLeftKey);
            pressAction();
            runUntil<TitleScreen>();
            run(10, kFrameMs);
            break;
        case Context::ShopIntro:
            freshLevel();
            gGame->screenStack.push(gGame, createZeroed<ShopScreen>(gGame, 1));
            run(3, kFrameMs);
            ASSERT_TRUE(onTop<ShopScreen>());
            ASSERT_EQ(dynamic_cast<ShopScreen*>(top())->introPage, 0);
            break;
        case Context::BesideTownsman:
        case Context::BesideMan: {
            freshLevel();
            const bool townsman = row.context == Context::BesideTownsman;
            const int32_t x = townsman ? kSearchedTownsmanX : kQuestionedManX, y = townsman ? kSearchedTownsmanY : kQuestionedManY;
            teleportHero(x, y - 100, 0);
            faceHero(180);
            for (int f = 0; f < 3; f++) playFrame();
            ASSERT_NE(hero().targetSlots[townsman ? kSearchSlot : kPartnerSlot], nullptr) << "he is in reach";
            break;
        }
        case Context::QuestionMark:
        case Context::QuestionBreak: {
            startMission(14, 0);
            runUntil<InterrogationScreen>(80);
            InterrogationScreen* round = dynamic_cast<InterrogationScreen*>(top());
            tapKey(kEnterKey);
            if (row.context == Context::QuestionMark) {
                waitFor([&] {
                    const InterrogationStep* step = round->oldestStep();
                    return round->phase == 1 && !round->inBreak && step &&
                           round->ringMark[round->ringStart] == InterrogationScreen::Open && step->radius < 27;
                }, 400);
                ASSERT_EQ(round->ringMark[round->ringStart], InterrogationScreen::Open);
            } else {
                // Every mark of the first row hit, until the break.
                for (int t = 0; t < 600 && !round->inBreak; t++) {
                    const InterrogationStep* step = round->oldestStep();
                    if (step && round->ringMark[round->ringStart] == InterrogationScreen::Open && step->radius < 27)
                        tapKey(kEnterKey, 0);
                    playFrame();
                }
                ASSERT_TRUE(round->inBreak);
            }
            break;
        }
        case Context::SearchOnPurse:
        case Context::Search: {
            startMission(15, 0);
            runUntil<UncoverScreen>(80);
            UncoverScreen* search = dynamic_cast<UncoverScreen*>(top());
            tapKey(kEnterKey);
            waitFor([&] { return search->phase == UncoverScreen::Play; });
            ASSERT_EQ(search->phase, UncoverScreen::Play);
            if (row.context == Context::SearchOnPurse) {
                const UncoverBlock& purse = search->blocks[kUncoverTarget];
                int32_t cell = 0;
                while (!purse.shape[cell]) cell++;
                search->cursorX = (purse.x + cell % purse.w) * kCellPixels + 1;
                search->cursorY = (purse.y + cell / purse.w) * kCellPixels + 1;
            } else {
                search->cursorX = 200;
                search->cursorY = 120;
            }
            break;
        }
    }
}

void KeyTextsTest::check(const Row& row) {
    Hero* h = level().hero;
    const std::string key = row.key;
    switch (row.effect) {
        case Effect::DrawsAndStrikes:
        case Effect::DrawsAndSwings:
        case Effect::Strikes:
        case Effect::Swings: {
            const bool drawn = h->weaponDrawn;
            press(key);
            waitFor([&] { return h->state == HeroFightFirstMove; }, 5);
            EXPECT_EQ(h->state, HeroFightFirstMove);
            EXPECT_TRUE(h->weaponDrawn);
            const bool strike = row.effect == Effect::DrawsAndStrikes || row.effect == Effect::Strikes;
            EXPECT_EQ(h->pairedMove, strike ? 1 : 4) << "the strike is the chain's first step, the swing its fourth";
            EXPECT_EQ(drawn, row.effect == Effect::Strikes || row.effect == Effect::Swings);
            break;
        }
        case Effect::Chain: {
            std::vector<int32_t> steps;
            size_t from = 0;
            while (from < key.size()) {
                const size_t to = std::min(key.find(' ', from), key.size());
                const std::string next = key.substr(from, to - from);
                const int32_t before = h->pairedMove;
                const bool first = steps.empty();
                // As a player presses again during the blow, every few frames
                // until the next step takes over.
                for (int f = 0; f < 12 && !(h->state == HeroFightFirstMove && (first || h->pairedMove != before)); f++) {
                    press(next);
                    if (first) break;
                    playFrame();
                    playFrame();
                }
                waitFor([&] { return h->state == HeroFightFirstMove && (first || h->pairedMove != before); }, 5);
                steps.push_back(h->pairedMove);
                from = to + 1;
            }
            EXPECT_EQ(steps, row.chain);
            break;
        }
        case Effect::CounterStrike:
        case Effect::CounterSwing:
        case Effect::HeavyCounter:
            press(key);
            waitFor([&] { return h->state == HeroFightFirstMove; }, 5);
            EXPECT_EQ(h->pairedMove, row.effect == Effect::CounterStrike ? 12 : row.effect == Effect::CounterSwing ? 13 : 14)
                << "a blow back at the reeling guard";
            break;
        case Effect::Jumps:
            press(key);
            waitFor([&] { return h->state == HeroJumpWindUp || h->state == HeroJump; }, 5);
            EXPECT_TRUE(h->state == HeroJumpWindUp || h->state == HeroJump) << h->state;
            break;
        case Effect::Walks:
            hold(key);
            keyDown(kUpKey);
            for (int f = 0; f < 10; f++) playFrame();
            EXPECT_EQ(h->state, HeroWalk);
            keyUp(kUpKey);
            release(key);
            break;
        case Effect::Crouches:
            hold(key);
            for (int f = 0; f < 5; f++) playFrame();
            EXPECT_EQ(h->state, HeroCrouch);
            release(key);
            break;
        case Effect::Aims:
            hold(key);
            for (int f = 0; f < 5; f++) playFrame();
            EXPECT_EQ(h->state, HeroRangedAim);
            release(key);
            break;
        case Effect::Hangs:
            press(key);
            waitFor([&] { return h->state == HeroHang; }, 40);
            EXPECT_EQ(h->state, HeroHang);
            break;
        case Effect::ClimbsUp:
            press(key);
            waitFor([&] { return h->state == HeroVaultUp; }, 5);
            EXPECT_EQ(h->state, HeroVaultUp);
            break;
        case Effect::MovesLeft:
        case Effect::MovesUp:
        case Effect::MovesRight:
        case Effect::MovesDown: {
            const int32_t x = h->x, y = h->y;
            hold(key);
            for (int f = 0; f < 15; f++) playFrame();
            release(key);
            const int32_t dx = h->x - x, dy = h->y - y;
            const bool along = row.effect == Effect::MovesLeft || row.effect == Effect::MovesRight;
            const int32_t moved = along ? dx : dy, across = along ? dy : dx;
            const int32_t sign = row.effect == Effect::MovesLeft || row.effect == Effect::MovesDown ? -1 : 1;
            EXPECT_GT(sign * moved, 50) << dx << " " << dy;
            EXPECT_LT(std::abs(across), 20) << dx << " " << dy;
            break;
        }
        case Effect::StartsTheSearch:
            press(key);
            waitFor([&] { return onTop<UncoverScreen>(); }, 5);
            ASSERT_TRUE(onTop<UncoverScreen>());
            EXPECT_EQ(dynamic_cast<UncoverScreen*>(top())->searchedCharacter, npcPlacedAt(kSearchedTownsmanX, kSearchedTownsmanY));
            break;
        case Effect::StartsTheQuestioning:
            press(key);
            waitFor([&] { return onTop<InterrogationScreen>(); }, 60);
            EXPECT_TRUE(onTop<InterrogationScreen>());
            break;
        case Effect::ThrowsTheHookAtTheRing: {
            Entity* ring = h->targetSlots[kHookAnchorSlot];
            press(key);
            waitFor([&] { return h->state == HeroGrapple || h->state == HeroOnRope; }, 5);
            EXPECT_TRUE(h->state == HeroGrapple || h->state == HeroOnRope) << h->state;
            EXPECT_EQ(h->ropeAnchor, ring);
            break;
        }
        case Effect::CrossesTheBeam: {
            hold(key);
            keyDown(kRightKey);
            bool balanced = false;
            for (int f = 0; f < 160 && h->x < kSampleBeamX + kSampleBeamLength + 50; f++) {
                playFrame();
                balanced = balanced || h->state == HeroBalance;
            }
            keyUp(kRightKey);
            release(key);
            EXPECT_TRUE(balanced);
            EXPECT_GE(h->x, kSampleBeamX + kSampleBeamLength + 50) << "on the pillar at the beam's end";
            EXPECT_EQ(h->z, kSampleBeamZ);
            break;
        }
        case Effect::CatchesTheRope:
            press(key);
            waitFor([&] { return h->state == HeroOnRope; }, 40);
            EXPECT_EQ(h->state, HeroOnRope);
            EXPECT_NE(h->heldRope, nullptr);
            keyUp(kLeftKey);
            break;
        case Effect::ClimbsTheRope:
        case Effect::SlidesOffTheRope: {
            ASSERT_NE(h->heldRope, nullptr);
            const Rope& rope = *h->heldRope;
            const int32_t grip = rope.gripIndex;
            const int32_t z = h->z;
            int32_t highest = grip, lowest = grip;
            hold(key);
            for (int f = 0; f < 80 && h->state == HeroOnRope; f++) {
                playFrame();
                highest = std::min(highest, rope.gripIndex);
                lowest = std::max(lowest, rope.gripIndex);
            }
            release(key);
            if (row.effect == Effect::ClimbsTheRope) {
                EXPECT_EQ(h->state, HeroOnRope);
                EXPECT_LT(highest, grip) << "his hands go up the rope";
                EXPECT_GT(h->z, z);
            } else {
                EXPECT_GT(lowest, grip) << "his hands go down the rope";
                EXPECT_NE(h->state, HeroOnRope) << "off its end he lets go";
                EXPECT_EQ(h->heldRope, nullptr);
            }
            break;
        }
        case Effect::SwingsTheRope: {
            ASSERT_NE(h->heldRope, nullptr);
            const int32_t grip = h->heldRope->gripIndex;
            hold(key);
            int32_t pushed = 0;
            for (int f = 0; f < 10; f++) {
                playFrame();
                pushed += h->ropeSwing != 0;
            }
            release(key);
            EXPECT_EQ(h->state, HeroOnRope);
            EXPECT_EQ(pushed, 10) << "every frame held pushes the swing";
            ASSERT_NE(h->heldRope, nullptr);
            EXPECT_EQ(h->heldRope->gripIndex, grip);
            break;
        }
        case Effect::JumpsOffTheRope:
            press(key);
            EXPECT_EQ(h->state, HeroJump);
            EXPECT_EQ(h->heldRope, nullptr);
            break;
        case Effect::PullsTheGuard: {
            Npc* guard = npcPlacedAt(kSampleGuardX, kSampleGuardY);
            ASSERT_NE(guard, nullptr);
            const int32_t away = guard->y - h->y;
            press(key);
            EXPECT_EQ(h->state, HeroGrapple);
            EXPECT_EQ(h->grappleTarget, guard);
            for (int f = 0; f < 40; f++) playFrame();
            EXPECT_LT(guard->y - h->y, away - 100) << "pulled toward him";
            break;
        }
        case Effect::Pauses:
            press(key);
            run(2, kFrameMs);
            EXPECT_TRUE(onTop<PauseMenuScreen>());
            break;
        case Effect::Resumes:
            // The menu's rows slide out first.
            press(key);
            for (int f = 0; f < 30 && !onTop<GameplayScreen>(); f++) run(1, kFrameMs);
            EXPECT_TRUE(onTop<GameplayScreen>());
            break;
        case Effect::NextPage: {
            TextViewerScreen* help = dynamic_cast<TextViewerScreen*>(top());
            ASSERT_NE(help, nullptr);
            // Every page but the last turns to the next.
            for (int32_t page = 0; page < 5; page++) {
                help->index = page;
                press(key);
                playFrame();
                ASSERT_EQ(top(), help);
                EXPECT_EQ(help->index, page + 1);
            }
            break;
        }
        case Effect::ClosesTheHelp:
            press(key);
            run(1, kFrameMs);
            EXPECT_EQ(dynamic_cast<TextViewerScreen*>(top()), nullptr);
            break;
        case Effect::GoesOn:
            switch (row.context) {
                case Context::MessageBox:
                    press(key);
                    waitFor([&] { return level().messageBoxState != 1; }, 5);
                    EXPECT_NE(level().messageBoxState, 1) << "the box closes";
                    break;
                case Context::ShopHint:
                case Context::SwordTutorial: {
                    // It goes on and does nothing else: no jump, no throw aimed.
                    const int32_t before = hero().state;
                    press(key);
                    EXPECT_EQ(level().tutorialEvent, 0);
                    for (int f = 0; f < 5; f++) {
                        EXPECT_EQ(hero().state, before) << f;
                        playFrame();
                    }
                    break;
                }
                case Context::Story:
                    press(key);
                    run(2, kFrameMs);
                    EXPECT_TRUE(onTop<LoadingScreen>());
                    break;
                case Context::Title:
                    press(key);
                    runUntil<MainMenuScreen>(20);
                    break;
                case Context::ShopIntro:
                    press(key);
                    ASSERT_TRUE(onTop<ShopScreen>());
                    EXPECT_EQ(dynamic_cast<ShopScreen*>(top())->introPage, 1);
                    break;
                default: ADD_FAILURE() << "no going on here";
            }
            break;
        case Effect::MarkHit: {
            InterrogationScreen* round = dynamic_cast<InterrogationScreen*>(top());
            ASSERT_NE(round, nullptr);
            const uint8_t place = round->ringStart;
            tapKey(kKeys.at(key), 0);
            playFrame();
            EXPECT_EQ(round->ringMark[place], InterrogationScreen::Hit);
            break;
        }
        case Effect::Holds: {
            InterrogationScreen* round = dynamic_cast<InterrogationScreen*>(top());
            ASSERT_NE(round, nullptr);
            hold(key);
            bool held = true;
            for (int f = 0; f < 10 && round->inBreak; f++) {
                playFrame();
                held = held && !round->notHolding;
            }
            release(key);
            EXPECT_TRUE(held);
            waitFor([&] { return !round->inBreak || round->notHolding; }, 20);
            EXPECT_TRUE(round->notHolding) << "let go, it counts against him";
            break;
        }
        case Effect::Grabs: {
            UncoverScreen* search = dynamic_cast<UncoverScreen*>(top());
            ASSERT_NE(search, nullptr);
            press(key);
            EXPECT_EQ(search->dragging, 1);
            EXPECT_EQ(search->grabbedBlock, kUncoverTarget);
            break;
        }
        case Effect::MovesTheCursor: {
            UncoverScreen* search = dynamic_cast<UncoverScreen*>(top());
            ASSERT_NE(search, nullptr);
            const int32_t x = search->cursorX, y = search->cursorY;
            hold(key);
            for (int f = 0; f < 5; f++) playFrame();
            release(key);
            // The screen's y grows downwards.
            const int32_t dx = search->cursorX - x, dy = search->cursorY - y;
            const std::map<std::string, std::pair<int32_t, int32_t>> ways = {{"Q", {-1, 0}}, {"Z", {0, -1}}, {"D", {1, 0}}, {"W", {0, 1}}};
            const auto [wx, wy] = ways.at(key);
            EXPECT_GT(wx * dx + wy * dy, 0) << dx << " " << dy;
            EXPECT_EQ(wy * dx + wx * dy, 0) << dx << " " << dy;
            break;
        }
    }
}

}  // namespace

// Every text that names a key has rows, and every row's text names its key.
TEST_F(KeyTextsTest, EveryTextThatNamesAKeyHasItsRows) {
    loadEveryText();
    ASSERT_FALSE(HasFatalFailure());
    std::map<std::string, std::set<int32_t>> idsOf;
    const LanguagePack* pack = gGame->languagePack;
    for (int32_t id = 0; id < pack->sectionSlots * 1024; id++) {
        if (id % 1024 >= pack->sections[id / 1024].count) continue;
        const std::string text = getText(id);
        if (!text.empty() && !keysNamed(text).empty()) idsOf[text].insert(id);
    }
    EXPECT_GT(idsOf.size(), 30u);
    for (const auto& [text, ids] : idsOf)
        for (const std::string& key : keysNamed(text)) {
            bool covered = false;
            for (const Row* row : everyRow())
                covered = covered || (ids.count(row->text) && std::string(row->key).find(key) != std::string::npos);
            EXPECT_TRUE(covered) << *ids.begin() << " names " << key << ": " << text;
        }
    for (const Row& row : kRows) {
        EXPECT_NE(std::string(getText(row.text)).find(row.says), std::string::npos) << row.text << " says \"" << row.says << "\": " << getText(row.text);
        const std::set<std::string> named = keysNamed(getText(row.text));
        std::string keys = row.key;
        for (size_t from = 0; from < keys.size();) {
            const size_t to = std::min(keys.find(' ', from), keys.size());
            EXPECT_TRUE(named.count(keys.substr(from, to - from))) << row.text << " " << keys << ": " << getText(row.text);
            EXPECT_NE(std::string(row.says).find(keys.substr(from, to - from)), std::string::npos) << row.text << " " << row.says;
            from = to + 1;
        }
    }
}

namespace {

bool inPlay(const Row& row) {
    switch (row.context) {
        case Context::HelpFirstPage: case Context::HelpLastPage: case Context::Story: case Context::Title:
        case Context::QuestionMark: case Context::QuestionBreak: case Context::SearchOnPurse: case Context::Search:
            return false;
        default: return true;
    }
}

std::vector<size_t> rowsOutOfPlay() {
    std::vector<size_t> rows;
    for (size_t i = 0; i < std::size(kRows); i++)
        if (!inPlay(kRows[i])) rows.push_back(i);
    return rows;
}

}  // namespace

// The rows of play, one after the other in level 1's first mission, loaded
// afresh for each: its place set up, its key pressed, its effect read back.
TEST_F(KeyTextsTest, InPlayEveryKeyDoesWhatItsTextSays) {
    bootToTheMainMenu();
    startMission(1, 0);
    expectPlaying(1, 0);
    ASSERT_FALSE(HasFatalFailure());
    for (const Row* row : everyRow()) {
        if (!inPlay(*row)) continue;
        SCOPED_TRACE(std::to_string(row->text) + " key " + row->key);
        enter(*row);
        ASSERT_FALSE(HasFatalFailure());
        check(*row);
        ASSERT_FALSE(HasFatalFailure());
        // Whatever the row left on top goes, down to the level.
        while (!onTop<GameplayScreen>() && gGame->screenStack.topIndex > 0) gGame->screenStack.pop(gGame);
        ASSERT_TRUE(onTop<GameplayScreen>());
    }
}

namespace {

// The rows of a picture's ink in the frame, drawn alone on black.
struct Rows {
    int32_t top = -1, bottom = -1;
};

// The lines of a page that hold words, in their order.
std::vector<std::string> linesWithWords(const std::string& page) {
    std::vector<std::string> lines;
    size_t from = 0;
    while (from <= page.size()) {
        const size_t to = std::min(page.find('\n', from), page.size());
        const std::string line = page.substr(from, to - from);
        if (line.find_first_not_of(' ') != std::string::npos) lines.push_back(line);
        from = to + 1;
    }
    return lines;
}

}  // namespace

// Each picture of the help's first two pages stands level with a line of
// words that says what its key does: the line is read where the page
// draws it (the rows its words change on the screen), the picture where
// its frame draws, and the line's words are a row whose key is pressed in
// play (the test above).
TEST_F(KeyTextsTest, EveryHelpPictureStandsBesideTheLineOfItsKey) {
    bootToTheMainMenu();
    ASSERT_FALSE(HasFatalFailure());
    TextViewerScreen* help = createZeroed<TextViewerScreen>(gGame, 1143, 1146, 1152, 0);
    gGame->screenStack.push(gGame, help);
    run(2, kFrameMs);
    ASSERT_TRUE(onTop<TextViewerScreen>());
    SpriteBank* pad = loadedSpriteBank(gGame, 66);
    ASSERT_NE(pad, nullptr);
    // A text id with nothing in it, for the page drawn without its words.
    int32_t blank = 1146;
    while (blank < 2048 && (*getText(blank) || *getText(blank + 1))) blank++;
    ASSERT_LT(blank, 2048);
    const int32_t w = gLogicalWidth, h = gLogicalHeight;
    auto screen = [&] { return std::vector<uint16_t>(gGame->frameBuffer, gGame->frameBuffer + w * h); };

    for (int32_t page = 0; page < 2; page++) {
        SCOPED_TRACE(page);
        help->index = page;
        help->firstId = 1146;
        run(1, kFrameMs);
        const std::string text = getText(1146 + page);
        EXPECT_EQ(text, getText(kHelpPageTexts[page]));
        const std::vector<uint16_t> withWords = screen();
        help->firstId = blank - page;
        run(1, kFrameMs);
        const std::vector<uint16_t> without = screen();
        help->firstId = 1146;
        // The runs of rows the words change, one a line.
        std::vector<Rows> bands;
        for (int32_t y = 0; y < h; y++) {
            bool words = false;
            for (int32_t x = 0; x < w && !words; x++) words = withWords[static_cast<size_t>(y * w + x)] != without[static_cast<size_t>(y * w + x)];
            if (!words) continue;
            if (bands.empty() || bands.back().bottom != y - 1) bands.push_back({y, y});
            bands.back().bottom = y;
        }
        const std::vector<std::string> lines = linesWithWords(text);
        ASSERT_EQ(bands.size(), lines.size()) << text;

        std::set<size_t> used;
        for (const TextViewerScreen::Illustration& picture : TextViewerScreen::illustrations(page)) {
            SCOPED_TRACE(picture.frame);
            std::fill(gGame->frameBuffer, gGame->frameBuffer + w * h, uint16_t{0});
            pad->useFirstPalette();
            pad->drawFrame(picture.frame, picture.x, picture.y, 0);
            Rows ink;
            for (int32_t y = 0; y < h; y++)
                for (int32_t x = 0; x < w; x++)
                    if (gGame->frameBuffer[y * w + x] != 0) {
                        if (ink.top < 0) ink.top = y;
                        ink.bottom = y;
                    }
            ASSERT_GE(ink.top, 0) << "the picture shows";
            const int32_t middle = (ink.top + ink.bottom) / 2;
            size_t beside = lines.size();
            for (size_t i = 0; i < bands.size(); i++)
                if (bands[i].top <= middle && middle <= bands[i].bottom) beside = i;
            ASSERT_LT(beside, lines.size()) << "no line of words level with the picture's middle, row " << middle;
            EXPECT_TRUE(used.insert(beside).second) << "two pictures beside one line: " << lines[beside];
            int32_t rows = 0;
            for (const PictureLine& line : kPictureLines) {
                if (line.page != page || line.frame != picture.frame) continue;
                rows++;
                EXPECT_EQ(line.row.text, kHelpPageTexts[page]);
                EXPECT_NE(lines[beside].find(line.row.says), std::string::npos)
                    << "beside the picture of " << line.row.key << ": \"" << lines[beside] << "\"";
            }
            EXPECT_GT(rows, 0) << "a picture whose line no row holds";
        }
    }
}

// The rows out of play, each in a game of its own.
class KeyTextsRowTest : public KeyTextsTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(KeyTextsRowTest, TheKeyDoesWhatTheTextSays) {
    const Row& row = kRows[GetParam()];
    SCOPED_TRACE(std::to_string(row.text) + " key " + row.key);
    if (row.context != Context::Story && row.context != Context::Title) bootToTheMainMenu();
    ASSERT_FALSE(HasFatalFailure());
    enter(row);
    ASSERT_FALSE(HasFatalFailure());
    check(row);
}

INSTANTIATE_TEST_SUITE_P(OutOfPlay, KeyTextsRowTest, ::testing::ValuesIn(rowsOutOfPlay()));
