// A game started over a folder of writer-made data files (sprite banks, the
// first language pack, both library directories and, when asked, a save),
// with helpers to drive it tick by tick.
#pragma once

#include "core/Game.h"
#include "core/Shell.h"
#include "core/drawing/SpriteBank.h"
#include "core/files/SaveBuffer.h"
#include "core/screens/Input.h"
#include "core/sound/SoundPlayer.h"
#include "frontend/menus/MainMenuScreen.h"
#include "platform/Headless.h"
#include "tests/core/GameFixture.h"
#include "tools/formats/Bytes.h"
#include "tests/support/TempDir.h"

#include <cstring>
#include <string>
#include <vector>

// The size of the highlighted bar, frame 1 of sprite bank 6.
constexpr int kBarWidth = 160;
constexpr int kBarHeight = 25;
// Frame 4 of bank 7, which lifts the main menu's rows.
constexpr int kOverlayHeight = 60;
// Frame 1 of bank 10: the mission pictures.
constexpr int kPictureWidth = 100;
constexpr int kPictureHeight = 60;
// The bitmap fonts: 4-pixel glyphs, 8 high.
constexpr int kGlyphHeight = 8;

struct FrontendFiles {
    bool sprites = true;
    bool language = true;
    bool textures = true;
    bool objects = true;
    Bytes save;  // empty: no "data.sav"
    std::vector<std::string> stories;  // texts 188 to 194 when given
    std::vector<Bytes> spriteBanks;  // the 67 banks of "sprites.bar"; empty: the front end's
};

// No data files at all.
inline FrontendFiles noFiles() {
    FrontendFiles f;
    f.sprites = f.language = f.textures = f.objects = false;
    return f;
}

// The 67 banks the front end draws from, and "sprites.bar" made of them.
std::vector<Bytes> frontendSpriteBanks();
Bytes frontendSpritesBar();
// "UK_Brenvik.bar": texts n of section 0 read "T<n>", of section 1 "M<n>",
// with the named texts in between.
Bytes frontendLanguagePack(const std::vector<std::string>& stories);

class FrontendFixture : public GameFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the folder hold exactly these files (and no "data.sav" unless
    // asked for).
    void putFiles(const FrontendFiles& files);
    // The same, and starts the shell over the folder.
    void startWith(const FrontendFiles& files);
    void start() { startWith(FrontendFiles{}); }
    // Ends the game and the shell, for a test that starts again.
    void stop();
    // The program-wide words a run changes: sound on at volume 80, not yet
    // noticed by the options, no remembered main-menu selection.
    static void resetProgramWords();

    void tick(int n = 1) {
        for (int i = 0; i < n; i++) gGame->tick();
    }
    // Pressed (and held) for the next tick only.
    void press(ButtonMask m) {
        gGame->keyDownEvents |= m;
        gGame->keyUpEvents |= m;
    }
    // A key pressed in one tick and let go in the next.
    void key(ButtonMask m) {
        press(m);
        tick(2);
    }
    void hold(ButtonMask m) { gGame->keyDownEvents |= m; }
    void release(ButtonMask m) { gGame->keyUpEvents |= m; }
    // The pen as the window procedure leaves it, in logical pixels.
    void penDown(int x, int y) { handlePenDownOrMove(platform::packPosition(2 * x, 2 * y)); }
    void penUp() { handlePenUp(); }
    // A tap: down for one tick, up the next.
    void tap(int x, int y) {
        penDown(x, y);
        tick();
        penUp();
        tick();
    }

    template <class T>
    T* top() {
        return dynamic_cast<T*>(gGame->screenStack.top());
    }
    // Puts `body` behind the length word of the save buffer and commits
    // `committed` bytes of it (all of it for -1).
    void setBlock(const Bytes& body, int committed = -1);

    SpriteBank* bank(int i) { return loadedSpriteBank(gGame, i); }
    Surface& frame() { return gGame->frameSurface; }
    uint16_t at(int x, int y) { return frame().pixels[y * frame().width + x]; }
    void clearFrame() { std::memset(frame().pixels, 0, sizeof(uint16_t) * frame().width * frame().height); }
    // Pixels other than `background` in the rectangle.
    int countOther(int x, int y, int w, int h, uint16_t background = 0);

    void put(const std::string& name, const Bytes& bytes) { writeFileBytes(folder.file(name), bytes); }
    Bytes get(const std::string& name) { return readFileBytes(folder.file(name)); }

    TempDir folder;
};
