// The in-level menus over the gameplay screen: the two unlock pages, the
// shop with its purchase questions, and the message box that says why a
// purchase is refused. Each stops the level while it shows.
#pragma once

#include "core/screens/MenuScreen.h"
#include "frontend/menus/QuestionScreen.h"

struct Level;

// Zones of the in-level menus besides back (kBackZone).
namespace LevelMenuZone {
constexpr int32_t NextTab = 0x70000003;
constexpr int32_t Unlocks = 0x70000004;
}  // namespace LevelMenuZone

// The frame of the message box's left soft-key icon: 12 while its zone is
// pressed, 11 again after the draw that shows it.
extern int32_t gLeftSoftKeyFrame;

// The base of the unlock pages and the shop; going back returns to play.
class LevelMenuScreen : public MenuScreen {
public:
    explicit LevelMenuScreen(Game* game);
    // The HUD is refreshed, the hero's jump keys rest for 5 frames, and the
    // unlocks that waited count as seen.
    void back() override;
    // Back, the next tab and the unlocks button; a tap on an item selects
    // it (sound 21) or, when selected, activates it.
    void onZoneClicked(int32_t id, TouchZone* zone) override;
    virtual void nextTab() = 0;
    virtual void previousTab() = 0;

    // The level the menu stops.
    Level* level;
};

// The two unlock pages: page A entries 0..9, page B entries 10..15; entry
// n stands for bit n of the unlock bits, locked while that bit is clear.
class UnlocksTabScreen : public LevelMenuScreen {
public:
    UnlocksTabScreen(Game* game, int32_t mode, int32_t firstEntry, int32_t entryCount);

    // 0, or -1 (zone table), -2 (items), -5 (a zone).
    int32_t enter() override;
    // The icons' places from bank 61; the first unlocked entry is selected.
    void refresh() override;
    // Looking at an unlocked entry marks it seen; Left and Right visit
    // locked entries too; Digit1 turns the page.
    void update() override;
    void draw() override;
    // A select key turns the page; a tap does nothing more.
    void onItemActivated(int32_t id, int32_t flags) override;

    // The unlock bit of the selected entry.
    int32_t selectedBit() const { return firstEntry + selected; }
    bool isUnlocked(int32_t entry) const;

    // 0 page A, 1 page B.
    uint8_t mode;
    const int32_t firstEntry;
    const int32_t entryCount;

protected:
    // A page of the tabs (0 A, 1 B) in place of this one.
    void replaceByPage(int32_t page);

private:
    // Page A brings the unlocks up to date before it lists them.
    virtual void prepareEntries() {}
};

class UnlocksTabAScreen : public UnlocksTabScreen {
public:
    UnlocksTabAScreen(Game* game, int32_t mode) : UnlocksTabScreen(game, mode, 0, 10) {}
    // Both tabs lead to page B.
    void nextTab() override { switchTab(); }
    void previousTab() override { switchTab(); }
    void switchTab() { replaceByPage(1); }

private:
    void prepareEntries() override;
};

class UnlocksTabBScreen : public UnlocksTabScreen {
public:
    explicit UnlocksTabBScreen(Game* game) : UnlocksTabScreen(game, 1, 10, 6) {}
    // Page A while a new unlock waits, else the shop.
    void nextTab() override;
    void previousTab() override { replaceByPage(0); }
};

// The shop: the currency row (hidden), one more health level and the next
// weapon upgrade. With its intro it first shows three pages of text.
class ShopScreen : public LevelMenuScreen {
public:
    // Items: the TextIds of their labels.
    enum Item : int32_t { Currency = 28, Health = 29, Weapon = 30 };

    // withIntro 1 shows the three intro pages first.
    ShopScreen(Game* game, int32_t withIntro);

    // 0, or -1 (zone table), -2 (items), -10 (a zone).
    int32_t enter() override;
    // The rows' zones; the selection lands on the health upgrade.
    void refresh() override;
    void update() override;
    void draw() override;
    // During the intro any tap turns its page.
    void onZoneClicked(int32_t id, TouchZone* zone) override;
    // A purchase question by its price, or the box that says why not.
    void onItemActivated(int32_t id, int32_t flags) override;
    void nextTab() override {}
    void previousTab() override {}

    // 0..2 while the intro pages show, -1 without.
    int32_t introPage;
    // The row whose icon blinks: 0 with the intro, -1 without.
    int32_t blinkRow;
    int32_t ticks = 0;

private:
    void turnIntroPage();
    void drawRows();
    void drawIntro();
};

// The yes/no question of a purchase; its countdown word holds the price.
// It opens on yes.
class PurchaseScreen : public QuestionScreen {
public:
    PurchaseScreen(Game* game, int32_t price);

    // 0, or -1.
    int32_t enter() override;
    // A tap on yes buys at once, a tap on no goes back.
    void onZoneClicked(int32_t id, TouchZone* zone) override;
    void back() override { MenuScreen::back(); }

    int32_t price() const { return countdown; }

protected:
    // The backdrop, the box and the price with the currency icon.
    void drawCommon();
    // Sound 21, and back to the shop.
    void close();
};

class HealthPurchaseScreen : public PurchaseScreen {
public:
    using PurchaseScreen::PurchaseScreen;
    // Eight cells: the levels the hero has, the one to buy, the rest.
    void draw() override;
    // One more health level, the hero healed to it.
    void answerYes() override;
};

class UpgradePurchaseScreen : public PurchaseScreen {
public:
    using PurchaseScreen::PurchaseScreen;
    // The two swords, the current upgrade's marked.
    void draw() override;
    // The next sword, in the hero's hand at once when it was drawn.
    void answerYes() override;
};

// A short message made of a text used as a format with one number.
class MessageBoxScreen : public Screen {
public:
    MessageBoxScreen(Game* game, int32_t formatText, int32_t number);

    // 0, or -1.
    int32_t enter() override;
    // OK and back close the box: the soft keys, the select keys, and a
    // tap on either zone.
    void update() override;
    void draw() override;
    void onZonePressed(int32_t id, int32_t byPenDown) override;
    void onZoneLeft(int32_t id) override;
    void onZoneClicked(int32_t id, TouchZone* zone) override;

    char message[256] = {};
};
