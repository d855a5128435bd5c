// The unlock pages, the shop, its purchase questions and the message box
// over the gameplay screen of level 1.
#include "frontend/gameplay/ShopScreens.h"

#include "core/screens/Input.h"
#include "frontend/Progress.h"
#include "level/Level.h"
#include "tests/frontend/GameplayFixture.h"
#include "tools/formats/SpriteBankWriter.h"

#include <string>

namespace {

using Spec = SpriteBankContents;

// Where bank 61's frame 2 (landscape) and 28 (portrait) put icon n.
constexpr int placeX(int n, bool portrait) { return portrait ? 5 + 40 * (n % 4) : 10 + 40 * (n % 5); }
constexpr int placeY(int n, bool portrait) { return portrait ? 60 + 40 * (n / 4) : 50 + 40 * (n / 5); }

// Bank 61: frame f draws one pixel of index 100 + f at its point; frames 2
// and 28 hold the icons' places (`places` of them); modules 45 and 46 are
// the health cells, 19 x 9 in one colour each.
Bytes shopArt(int places = 16) {
    Spec s;
    for (int m = 0; m < 47; m++)
        s.modules.push_back(m == 45 || m == 46 ? solidModule(19, 9, static_cast<uint8_t>(100 + m))
                                               : solidModule(1, 1, static_cast<uint8_t>(100 + m)));
    for (int f = 0; f < 40; f++) {
        Spec::Frame frame;
        frame.first = static_cast<uint16_t>(s.frameModules.size());
        frame.box[2] = frame.box[3] = 4;
        if (f == 2 || f == 28) {
            frame.parts = static_cast<uint8_t>(places);
            for (int n = 0; n < places; n++)
                s.frameModules.push_back({static_cast<uint16_t>(f), static_cast<int16_t>(placeX(n, f == 28)),
                                          static_cast<int16_t>(placeY(n, f == 28)), 0});
        } else {
            frame.parts = 1;
            s.frameModules.push_back({static_cast<uint16_t>(f), 0, 0, 0});
        }
        s.frames.push_back(frame);
    }
    s.palettes.assign(2, identityPalette());
    return writeSpriteBank(s);
}

// The pixel of bank 61's frame f.
constexpr uint16_t artPixel(int f) { return static_cast<uint16_t>(100 + f); }

class ShopScreensTest : public GameplayFixture {
protected:
    void SetUp() override {
        GameplayFixture::SetUp();
        startArt(shopArt());
    }
    void startArt(const Bytes& art) {
        FrontendFiles files;
        files.spriteBanks = gameplaySpriteBanks();
        files.spriteBanks[61] = art;
        startPlay(files);
        useTexts({{9, "Need %d more, 100%%"}, {10, "Price %d"}, {11, "Not on sale %d"}});
        gGame->setLayoutMode(0);
        ASSERT_NE(giveHero(), nullptr);
        play = openGameplay();
        ASSERT_NE(play, nullptr);
        // Play's draw starts no fade, which would keep the shop shut.
        play->firstDraw = 0;
        progress().difficulty = 0;
        progress().healthLevel = 5;
    }
    Progress& progress() { return *gGame->progress; }
    template <class T>
    T* open(int32_t zone) {
        play->onZoneClicked(zone, nullptr);
        return top<T>();
    }
    // Pixels of the frame that hold v.
    int countValue(uint16_t v) {
        int n = 0;
        for (int i = 0; i < frame().width * frame().height; i++) n += frame().pixels[i] == v;
        return n;
    }
    // The id of the zone whose top-left corner is (x, y), or 0.
    int32_t zoneAt(const Screen* s, int x, int y) {
        for (uint32_t i = 0; i < s->zoneCount; i++)
            if (s->zones[i]->left == x && s->zones[i]->top == y) return s->zones[i]->id;
        return 0;
    }
    GameplayScreen* play = nullptr;
};

// With no unlock bit the first page opens on entry 0, every entry locked,
// and shows the lock's texts, which end 37 pixels from the right edge (a
// name would end 55 from it).
TEST_F(ShopScreensTest, ThePagesOpenOnTheFirstUnlockedEntryOrOnEntryZero) {
    struct Case {
        uint32_t bits;
        int page;
        int selected;
        bool lockTexts;
    } cases[] = {
        {0, 0, 0, true},
        {0x8 | 0x100, 0, 3, false},
        {0x100, 0, 8, false},
        {0x3FF, 1, 0, true},
        {0x8000, 1, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        progress().unlockBits = c.bits;
        level()->newUnlockPending = static_cast<uint8_t>(c.page);
        UnlocksTabScreen* page = c.page == 0 ? open<UnlocksTabScreen>(GameplayZone::Unlocks)
                                             : open<UnlocksTabScreen>(GameplayZone::Shop);
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->itemCount, c.page == 0 ? 10 : 6);
        EXPECT_EQ(page->selected, c.selected);
        for (int i = 0; i < page->itemCount; i++)
            EXPECT_EQ(page->items[i].flags, (c.bits >> (page->firstEntry + i) & 1) ? 0 : MenuItem::Inactive) << i;
        clearFrame();
        page->draw();
        EXPECT_EQ(countOther(346, 7, 17, kGlyphHeight) > 0, c.lockTexts);
        if (c.lockTexts) {
            EXPECT_GT(countOther(346, 58, 17, kGlyphHeight), 0);
        }
        gGame->screenStack.pop(gGame);
    }
}

// Page A brings the unlocks up to date first: level 3 mission 0 opens
// entries 0, 1, 9, 10 and 11.
TEST_F(ShopScreensTest, TheFirstPageUpdatesTheUnlocks) {
    gGame->currentLevel = 3;
    progress().unlockBits = 0;
    UnlocksTabAScreen* page = open<UnlocksTabAScreen>(GameplayZone::Unlocks);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(progress().unlockBits & 0xFFFF, 0xE03u);
    EXPECT_EQ(page->items[9].flags, 0);
    EXPECT_EQ(page->items[2].flags, MenuItem::Inactive);
}

TEST_F(ShopScreensTest, LookingMarksAnEntrySeenAndBackTakesAllOnlyWhenOnePending) {
    struct Case {
        uint32_t bits, seen;
        int pending;
        int select;  // entry looked at (page A)
        uint32_t seenAfterLook, seenAfterBack;
    } cases[] = {
        {0x5, 0x0, 0, 2, 0x4, 0x4},   // looked at entry 2 only
        {0x5, 0x0, 1, 2, 0x4, 0x5},   // pending: everything unlocked is seen
        {0x5, 0x0, 0, 1, 0x0, 0x0},   // a locked entry marks nothing
        {0x7, 0x1, 1, 1, 0x3, 0x7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.select);
        progress().unlockBits = c.bits;
        progress().seenUnlockBits = c.seen;
        level()->newUnlockPending = static_cast<uint8_t>(c.pending);
        UnlocksTabAScreen* page = open<UnlocksTabAScreen>(GameplayZone::Unlocks);
        ASSERT_NE(page, nullptr);
        progress().seenUnlockBits = c.seen;
        page->selected = c.select;
        tick();
        EXPECT_EQ(progress().seenUnlockBits, c.seenAfterLook);
        press(Button::RightSoftKey);
        tick();
        EXPECT_EQ(gGame->screenStack.top(), play);
        EXPECT_EQ(progress().seenUnlockBits, c.seenAfterBack);
        EXPECT_EQ(level()->newUnlockPending, 0);
        EXPECT_EQ(level()->inputLockFrames, 5);
    }
}

TEST_F(ShopScreensTest, LeftAndRightVisitLockedEntriesAndWrap) {
    progress().unlockBits = 0x10;
    UnlocksTabAScreen* page = open<UnlocksTabAScreen>(GameplayZone::Unlocks);
    ASSERT_EQ(page->selected, 4);
    const struct {
        ButtonMask key;
        int selected;
    } steps[] = {{Button::Left, 3}, {Button::Left, 2}, {Button::Right, 3}, {Button::Right, 4}};
    for (const auto& s : steps) {
        key(s.key);
        EXPECT_EQ(page->selected, s.selected);
    }
    page->selected = 0;
    key(Button::Left);
    EXPECT_EQ(page->selected, 9);
    key(Button::Right);
    EXPECT_EQ(page->selected, 0);
}

// Both tabs of page A lead to page B; page B's next tab leads to page A
// while a new unlock waits, else to the shop; its previous tab to page A.
TEST_F(ShopScreensTest, TheTabsTurnThePages) {
    enum Page { A, B, Shop };
    struct Case {
        Page from;
        int pending;
        ButtonMask key;    // pressed, or 0 for the next-tab zone
        bool previous;     // previousTab called instead
        Page to;
    } cases[] = {
        {A, 0, Button::Digit1, false, B},      {A, 0, Button::Action, false, B},
        {A, 0, 0, false, B},                   {A, 0, 0, true, B},
        {B, 1, Button::Digit1, false, A},      {B, 0, Button::Digit5, false, Shop},
        {B, 0, 0, false, Shop},                {B, 0, 0, true, A},
        {Shop, 0, Button::Digit1, false, A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " " << c.pending << " " << c.key << " " << c.previous);
        progress().unlockBits = 0;
        progress().seenUnlockBits = 0;
        level()->newUnlockPending = static_cast<uint8_t>(c.from == B);
        Screen* s = c.from == Shop ? open<Screen>(GameplayZone::Shop) : open<Screen>(c.from == A ? GameplayZone::Unlocks
                                                                                                 : GameplayZone::Shop);
        ASSERT_NE(s, nullptr);
        level()->newUnlockPending = static_cast<uint8_t>(c.pending);
        if (c.previous) {
            static_cast<LevelMenuScreen*>(s)->previousTab();
        } else if (c.key) {
            press(c.key);
            tick();
        } else {
            s->onZoneClicked(LevelMenuZone::NextTab, nullptr);
        }
        Screen* now = gGame->screenStack.top();
        switch (c.to) {
            case A: EXPECT_NE(dynamic_cast<UnlocksTabAScreen*>(now), nullptr); break;
            case B: EXPECT_NE(dynamic_cast<UnlocksTabBScreen*>(now), nullptr); break;
            case Shop: EXPECT_NE(dynamic_cast<ShopScreen*>(now), nullptr); break;
        }
        // The tabs replace one another over play.
        EXPECT_EQ(gGame->screenStack.screens[gGame->screenStack.topIndex - 1], play);
        gGame->screenStack.pop(gGame);
    }
}

// A tap on an entry selects it (with the menus' sound), a tap on the
// selected one does not turn the page.
TEST_F(ShopScreensTest, TapsSelectEntries) {
    progress().unlockBits = 0x3;
    UnlocksTabAScreen* page = open<UnlocksTabAScreen>(GameplayZone::Unlocks);
    ASSERT_EQ(page->selected, 0);
    tap(placeX(6, false) + 5, placeY(6, false) + 5);
    EXPECT_EQ(page->selected, 6);
    tap(placeX(6, false) + 5, placeY(6, false) + 5);
    EXPECT_EQ(gGame->screenStack.top(), page);
    tap(395, 235);  // back
    EXPECT_EQ(gGame->screenStack.top(), play);
}

// The zones come from the places of frame 2 (frame 28 in portrait), each
// 30 x 30; places the bank lacks leave their entries without a zone.
TEST_F(ShopScreensTest, TheEntriesZonesComeFromTheBanksPlaces) {
    for (bool portrait : {false, true}) {
        SCOPED_TRACE(portrait);
        gGame->setLayoutMode(portrait ? 1 : 0);
        UnlocksTabAScreen* page = open<UnlocksTabAScreen>(GameplayZone::Unlocks);
        ASSERT_NE(page, nullptr);
        for (int n = 0; n < 10; n++) {
            const TouchZone& z = *page->zones[n];
            EXPECT_EQ(z.left, placeX(n, portrait)) << n;
            EXPECT_EQ(z.top, placeY(n, portrait)) << n;
            EXPECT_EQ(z.right, placeX(n, portrait) + 29) << n;
            EXPECT_EQ(z.bottom, placeY(n, portrait) + 29) << n;
            // Entries 7 and 8 trade their ids.
            EXPECT_EQ(z.id, n == 7 ? 8 : n == 8 ? 7 : n);
        }
        gGame->screenStack.pop(gGame);
    }
    gGame->setLayoutMode(0);
    stop();
    startArt(shopArt(12));
    level()->newUnlockPending = 1;
    UnlocksTabBScreen* page = open<UnlocksTabBScreen>(GameplayZone::Shop);
    ASSERT_NE(page, nullptr);
    for (int i = 0; i < 6; i++) EXPECT_EQ(page->zones[i]->right < page->zones[i]->left, i >= 2) << i;
    // Nothing is drawn for them: a lock for entry 1, the mark over entry 0's.
    clearFrame();
    page->draw();
    EXPECT_EQ(countValue(artPixel(9)), 1);
    EXPECT_EQ(countValue(artPixel(8)), 1);
}

TEST_F(ShopScreensTest, LocksAndTheBlinkingMarkOfUnseenEntries) {
    progress().unlockBits = 0x3;
    progress().seenUnlockBits = 0x1;
    UnlocksTabAScreen* page = open<UnlocksTabAScreen>(GameplayZone::Unlocks);
    page->selected = 5;
    for (int frame : {0, 4}) {
        SCOPED_TRACE(frame);
        gGame->frameCounter = frame;
        clearFrame();
        page->draw();
        EXPECT_EQ(at(placeX(0, false), placeY(0, false)), 0);  // seen
        EXPECT_EQ(at(placeX(1, false), placeY(1, false)), frame & 4 ? 0 : artPixel(8));
        EXPECT_EQ(at(placeX(2, false), placeY(2, false)), artPixel(9));
        EXPECT_EQ(at(placeX(5, false), placeY(5, false)), artPixel(8));  // selected, over its lock
    }
}

// The prices: 100, 200 and 300 for health levels 5, 6 and 7 whatever the
// difficulty, none beyond; 100 and 200 for the first two swords.
TEST_F(ShopScreensTest, ThePriceOpensTheQuestionOrTheBoxThatSaysWhyNot) {
    enum Opens { Health, Upgrade, Box };
    struct Case {
        int difficulty, healthLevel, weapon, currency;
        ShopScreen::Item item;
        Opens opens;
        int price;
        const char* message;
    } cases[] = {
        {0, 5, 0, 100, ShopScreen::Health, Health, 100, nullptr},
        {0, 8, 0, 999, ShopScreen::Health, Box, 0, "Not on sale 0"},
        {0, 6, 0, 150, ShopScreen::Health, Box, 0, "Need 50 more, 100%"},
        {1, 7, 0, 300, ShopScreen::Health, Health, 300, nullptr},
        {2, 6, 0, 200, ShopScreen::Health, Health, 200, nullptr},
        {0, 5, 0, 100, ShopScreen::Weapon, Upgrade, 100, nullptr},
        {0, 5, 1, 150, ShopScreen::Weapon, Box, 0, "Need 50 more, 100%"},
        {0, 5, 2, 999, ShopScreen::Weapon, Box, 0, "Not on sale 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.difficulty << " " << c.healthLevel << " " << c.weapon << " " << c.item);
        progress().difficulty = static_cast<uint8_t>(c.difficulty);
        progress().healthLevel = c.healthLevel;
        progress().weaponUpgrade = static_cast<uint8_t>(c.weapon);
        progress().currency = static_cast<uint16_t>(c.currency);
        ShopScreen* shop = open<ShopScreen>(GameplayZone::Shop);
        ASSERT_NE(shop, nullptr);
        shop->onItemActivated(c.item, 0);
        Screen* s = gGame->screenStack.top();
        switch (c.opens) {
            case Health:
                ASSERT_NE(dynamic_cast<HealthPurchaseScreen*>(s), nullptr);
                EXPECT_EQ(static_cast<PurchaseScreen*>(s)->price(), c.price);
                break;
            case Upgrade:
                ASSERT_NE(dynamic_cast<UpgradePurchaseScreen*>(s), nullptr);
                EXPECT_EQ(static_cast<PurchaseScreen*>(s)->price(), c.price);
                break;
            case Box:
                ASSERT_NE(dynamic_cast<MessageBoxScreen*>(s), nullptr);
                EXPECT_STREQ(static_cast<MessageBoxScreen*>(s)->message, c.message);
                break;
        }
        // A refusal or an open question changes nothing yet.
        EXPECT_EQ(progress().currency, c.currency);
        gGame->screenStack.pop(gGame);
        gGame->screenStack.pop(gGame);
    }
}

// The rows: the currency (hidden, never selected), the health level and
// the sword, 39 pixels apart; the selection starts on the health level;
// no price is drawn for what is not on sale.
TEST_F(ShopScreensTest, TheShopsRowsAndPrices) {
    progress().currency = 42;
    progress().healthLevel = 8;
    ShopScreen* shop = open<ShopScreen>(GameplayZone::Shop);
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->items[shop->selected].id, ShopScreen::Health);
    const int y0 = (240 - 3 * 39 + 6) >> 1;
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(shop->zones[i]->left, 25);
        EXPECT_EQ(shop->zones[i]->right, 400 - 26);
        EXPECT_EQ(shop->zones[i]->top, y0 + 39 * i);
        EXPECT_EQ(shop->zones[i]->bottom, y0 + 39 * i + 32);
    }
    press(Button::Up);
    tick();
    EXPECT_EQ(shop->items[shop->selected].id, ShopScreen::Weapon);
    clearFrame();
    shop->draw();
    // "x 42" and "(100)" end 5 pixels left of the rows' right edge; the
    // health level has none.
    const int numberLeft = 400 - 26 - 5 - 16;
    EXPECT_GT(countOther(numberLeft, y0 + 12, 15, kGlyphHeight), 0);
    EXPECT_EQ(countOther(numberLeft, y0 + 39 + 12, 15, kGlyphHeight), 0);
    EXPECT_GT(countOther(numberLeft, y0 + 78 + 12, 15, kGlyphHeight), 0);
}

TEST_F(ShopScreensTest, BuyingAHealthLevelHealsAndShowsThePurchase) {
    struct Case {
        int difficulty;
        int32_t state, stateAfter;
    } cases[] = {
        {0, HeroStand, HeroShopPose},
        {1, HeroFightStand, HeroShopPose},
        {2, HeroRun, HeroRun},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.difficulty);
        progress().difficulty = static_cast<uint8_t>(c.difficulty);
        progress().healthLevel = 5;
        progress().currency = 250;
        hero->state = c.state;
        hero->health = 10;
        ShopScreen* shop = open<ShopScreen>(GameplayZone::Shop);
        shop->onItemActivated(ShopScreen::Health, 0);
        PurchaseScreen* question = top<HealthPurchaseScreen>();
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->selected, QuestionScreen::Yes);
        key(Button::Action);
        EXPECT_EQ(gGame->screenStack.top(), shop);
        EXPECT_EQ(progress().healthLevel, 6);
        EXPECT_EQ(progress().currency, 150);
        EXPECT_EQ(hero->health, hero->maxHealth());
        EXPECT_EQ(hero->state, c.stateAfter);
        // Back on the health row.
        EXPECT_EQ(shop->items[shop->selected].id, ShopScreen::Health);
        gGame->screenStack.pop(gGame);
    }
}

// The next sword shows in the hand at once when one was drawn.
TEST_F(ShopScreensTest, BuyingTheSwordSwapsTheDrawnSword) {
    for (bool drawn : {true, false}) {
        SCOPED_TRACE(drawn);
        progress().weaponUpgrade = 0;
        progress().currency = 100;
        hero->sheatheWeapon();
        if (drawn) hero->drawWeapon();
        ASSERT_EQ(hero->isWeaponDrawn(), drawn);
        ShopScreen* shop = open<ShopScreen>(GameplayZone::Shop);
        shop->onItemActivated(ShopScreen::Weapon, 0);
        ASSERT_NE(top<UpgradePurchaseScreen>(), nullptr);
        key(Button::Action);
        EXPECT_EQ(progress().weaponUpgrade, 1);
        EXPECT_EQ(progress().currency, 0);
        EXPECT_EQ(hero->isWeaponDrawn(), drawn);
        const int32_t firstSword = 3;
        EXPECT_EQ(hero->attachmentBones[firstSword + 0] == hero->attachmentBones[firstSword + 1], !drawn);
        gGame->screenStack.pop(gGame);
    }
}

// A tap on yes buys at once, a tap on no goes back; the zones lie where
// the question's art has them, no at the left.
TEST_F(ShopScreensTest, ThePurchaseQuestionsZones) {
    progress().currency = 100;
    for (bool yes : {false, true}) {
        ShopScreen* shop = open<ShopScreen>(GameplayZone::Shop);
        shop->onItemActivated(ShopScreen::Health, 0);
        PurchaseScreen* question = top<PurchaseScreen>();
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(zoneAt(question, 0, 168), kNoText);
        EXPECT_EQ(zoneAt(question, 205, 168), kYesText);
        tap(yes ? 230 : 25, 180);
        EXPECT_EQ(gGame->screenStack.top(), shop);
        EXPECT_EQ(progress().healthLevel, yes ? 6 : 5);
        gGame->screenStack.pop(gGame);
    }
}

// The health question's eight cells: the levels had, the one to buy, the
// rest.
TEST_F(ShopScreensTest, TheHealthQuestionShowsTheLevelToBuy) {
    progress().healthLevel = 6;
    progress().currency = 200;
    ShopScreen* shop = open<ShopScreen>(GameplayZone::Shop);
    shop->onItemActivated(ShopScreen::Health, 0);
    PurchaseScreen* question = top<HealthPurchaseScreen>();
    ASSERT_NE(question, nullptr);
    clearFrame();
    question->draw();
    const int x0 = (400 - 91) / 2, y0 = (240 - 116) / 2 + 20;
    for (int k = 0; k < 8; k++) {
        const int x = x0 + 24 * (k % 4), y = y0 + 17 * (k / 4);
        const uint16_t expected = k < 6 ? 145 : k == 6 ? artPixel(21) : 146;
        EXPECT_EQ(at(x, y), expected) << k;
        if (k != 6) {
            EXPECT_EQ(at(x + 18, y + 8), expected) << k;
        }
    }
}

// The intro's three pages turn on a select key or every tick the stylus
// stays down, and the third turn closes the shop.
TEST_F(ShopScreensTest, ThreeStepsCloseTheIntroShop) {
    for (bool stylus : {false, true}) {
        SCOPED_TRACE(stylus);
        level()->tutorialEvent = 0x4000;
        ShopScreen* shop = open<ShopScreen>(GameplayZone::Shop);
        ASSERT_NE(shop, nullptr);
        EXPECT_EQ(shop->introPage, 0);
        EXPECT_EQ(shop->blinkRow, 0);
        EXPECT_EQ(shop->selected, 0);
        if (stylus) penDown(200, 120);
        for (int page = 1; page <= 3; page++) {
            if (!stylus) press(Button::Digit5);
            tick();
            // A key turns one page however long it is held.
            if (!stylus && page < 3) tick();
            if (page < 3) {
                ASSERT_EQ(gGame->screenStack.top(), shop);
                EXPECT_EQ(shop->introPage, page);
                EXPECT_EQ(shop->blinkRow, page);
            }
        }
        EXPECT_EQ(gGame->screenStack.top(), play);
        if (stylus) penUp();
        tick();
    }
}

TEST_F(ShopScreensTest, TheMessageBoxsSoftKeys) {
    MessageBoxScreen* box = createZeroed<MessageBoxScreen>(gGame, 9, 3);
    gGame->screenStack.push(gGame, box);
    ASSERT_EQ(top<MessageBoxScreen>(), box);
    EXPECT_STREQ(box->message, "Need 3 more, 100%");
    // The left key's zone presses Action and lights its icon for a draw.
    gGame->keyDownEvents = gGame->keyUpEvents = 0;
    box->onZonePressed(LevelMenuZone::NextTab, 1);
    EXPECT_EQ(gLeftSoftKeyFrame, 12);
    EXPECT_EQ(gGame->keyDownEvents & Button::Action, Button::Action);
    box->onZoneClicked(LevelMenuZone::NextTab, nullptr);
    EXPECT_EQ(gGame->keyUpEvents & Button::Action, Button::Action);
    clearFrame();
    box->draw();
    EXPECT_EQ(at(0, 240 - 26), artPixel(12));
    EXPECT_EQ(gLeftSoftKeyFrame, 11);
    gGame->keyDownEvents = gGame->keyUpEvents = 0;
    key(Button::Digit1);
    EXPECT_EQ(top<MessageBoxScreen>(), box);
    // OK's keys close it as back does.
    for (ButtonMask close : {Button::RightSoftKey, Button::LeftSoftKey, Button::Action, Button::Digit5}) {
        SCOPED_TRACE(close);
        if (!top<MessageBoxScreen>()) gGame->screenStack.push(gGame, createZeroed<MessageBoxScreen>(gGame, 9, 3));
        ASSERT_NE(top<MessageBoxScreen>(), nullptr);
        key(close);
        EXPECT_EQ(gGame->screenStack.top(), play);
    }
    // So does a tap on OK's zone, as soon as it presses Action.
    gGame->screenStack.push(gGame, createZeroed<MessageBoxScreen>(gGame, 9, 3));
    penDown(10, 230);
    tick();
    EXPECT_EQ(gGame->screenStack.top(), play);
    penUp();
    tick();
}

}  // namespace
