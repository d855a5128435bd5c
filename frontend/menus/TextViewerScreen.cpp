/*
 * Shows a range of texts as single pages or as an endless roll, depending on scrolling. index
 * counts from firstId and names the page on show or, in the roll, the current line, whose y inside
 * the window is offset. update and the taps change these two, and draw reads them, filling the
 * window downwards and upwards from the current line. In the roll the Up and Down zones set the
 * same key bits that update tests, so touch and keys take one path.
 */
#include "frontend/menus/TextViewerScreen.h"

#include "core/Game.h"
#include "core/Shell.h"
#include "core/drawing/SpriteBank.h"
#include "core/sound/SoundPlayer.h"
#include "core/text/LanguagePack.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t kTextFont = 4;
constexpr int32_t kTitleFont = 20;
constexpr int32_t kMenuBank = 6;
constexpr int32_t kPadBank = 66;
constexpr int32_t kLineSpacing = 4;
constexpr SoundId kTitleMusic = 35;
constexpr int32_t kItemCount = 4;
// The roll of the credits every second update, and a push of Up or Down.
constexpr int32_t kRollStep = 10;
constexpr int32_t kKeyStep = 25;
// The page arrows of bank 6.
constexpr int32_t kPreviousPageFrame = 19;
constexpr int32_t kNextPageFrame = 21;

// The credits line that carries the version, and what it shows.
constexpr int32_t kVersionText = 45058;
constexpr char kVersionMark[] = "X.X.X";
constexpr char kVersion[] = "1.0.0";

// The help's illustrations from bank 66.
using Illustration = TextViewerScreen::Illustration;
constexpr Illustration kFirstPage[] = {{23, 220, 75}, {26, 215, 94},  {25, 225, 111},
                                       {24, 218, 130}, {32, 230, 150}, {31, 235, 166}};
constexpr Illustration kSecondPage[] = {{30, 240, 85}, {29, 240, 104}, {25, 245, 121}, {27, 245, 141}, {38, 250, 160}};

// Sets the window's line spacing on the font for as long as it lives.
class WindowSpacing {
public:
    // Objects may be nested: lineHeight, called within drawLines, finds the spacing at 4 and puts
    // back 4, and the outer object restores the font's own value last.
    explicit WindowSpacing(SpriteBank* font) : font_(font), old_(font ? font->lineSpacing : 0) {
        if (font_) font_->lineSpacing = kLineSpacing;
    }
    ~WindowSpacing() {
        if (font_) font_->lineSpacing = old_;
    }
    // A copy would put the old spacing back when it died, perhaps while the window is still being
    // drawn.
    WindowSpacing(const WindowSpacing&) = delete;
    WindowSpacing& operator=(const WindowSpacing&) = delete;

private:
    SpriteBank* font_;
    int32_t old_;
};

// Writes the version into the loaded credits line itself, so that every
// later showing finds it written.
void writeVersion() {
    LanguagePack* pack = gGame ? gGame->languagePack : nullptr;
    // A text id holds the section above its low ten bits and the string's place within them: 45058
    // is string 2 of section 44.
    const int32_t section = kVersionText >> 10;
    if (!pack || !pack->sections || section >= pack->sectionSlots) return;
    // The string lies in the section's own text buffer.
    char* text = const_cast<char*>(pack->sections[section].string(kVersionText & 1023));
    if (!text) return;
    // Mark and version are both five characters long, so the copy fits exactly; leaving out the
    // terminator keeps the rest of the line. Once written, the mark is no longer found and later
    // calls change nothing.
    if (char* mark = std::strstr(text, kVersionMark)) std::memcpy(mark, kVersion, sizeof kVersion - 1);
}

}  // namespace

TextViewerScreen::TextViewerScreen(Game* g, int32_t title, int32_t first, int32_t end, int32_t scroll, int32_t q)
    : MenuScreen(g), titleId(title), firstId(first), endId(end), scrolling(scroll), quiet(q) {
    menuFlags |= 1;
}

int32_t TextViewerScreen::enter() {
    const int32_t tables = allocateTables(kItemCount);
    if (tables == -1) return -11;
    if (tables != 0) return -1;
    const int32_t w = gLogicalWidth;
    if (!addTouchZone(kLeftHalfZone, 0, 0, 200, 240) || !addTouchZone(kRightHalfZone, 200, 0, 200, 240) ||
        !addTouchZone(kUpZone, 0, 30, 400, 100) || !addTouchZone(kDownZone, w / 2, 220, 50, 50))
        return -22;
    return 0;
}

// On a screen 240 high the window starts at row 48.
int32_t TextViewerScreen::windowTop() const { return (gLogicalHeight - kWindowHeight) / 2; }

int32_t TextViewerScreen::lineHeight(int32_t i) {
    SpriteBank* font = loadedSpriteBank(game, kTextFont);
    if (!font) return 0;
    WindowSpacing spacing(font);
    int32_t h = 0;
    font->measureText(getText(firstId + i), nullptr, &h, 0, 0x7fffffff);
    return h;
}

void TextViewerScreen::lineStep() {
    const int32_t h = lineHeight(index);
    if (offset + h >= 0) return;
    index = firstId + index + 1 >= endId ? 0 : index + 1;
    offset += h;
}

void TextViewerScreen::update() {
    if (scrolling) {
        // ticks alternates between 0 and 1, so the roll moves 10 pixels on every second update,
        // besides whatever the keys add.
        if (ticks == 0) {
            ticks = 1;
        } else {
            ticks = 0;
            offset -= kRollStep;
            lineStep();
        }
    }
    const ButtonMask pressedKeys = game->pressedButtons;
    // Held keys count as well as fresh presses, so the roll keeps moving while the key is down.
    const ButtonMask keys = pressedKeys | game->heldButtons;
    if (!scrolling && (pressedKeys & Button::LeftSoftKey)) {
        nextPage();
    } else if (scrolling && (keys & Button::Down)) {
        offset -= kKeyStep;
        lineStep();
    } else if (scrolling && (keys & Button::Up)) {
        offset += kKeyStep;
        if (offset > kWindowHeight && lineCount() > 0) {
            index = index - 1 < 0 ? lineCount() - 1 : index - 1;
            offset -= lineHeight(index);
        }
    } else {
        MenuScreen::update();
    }
}

void TextViewerScreen::nextPage() {
    // With firstId 100 and endId 106, page 5 is the last and closes the viewer.
    if (firstId + index + 1 >= endId) {
        back();
        return;
    }
    index++;
}

uint32_t TextViewerScreen::zoneKey(int32_t id) const {
    if (!scrolling) return 0;
    if (id == kUpZone) return Button::Up;
    if (id == kDownZone) return Button::Down;
    return 0;
}

void TextViewerScreen::onZonePressed(int32_t id, int32_t) { pressZoneKeys(zoneKey(id)); }

void TextViewerScreen::onZoneLeft(int32_t id) { releaseZoneKeys(zoneKey(id)); }

void TextViewerScreen::onZoneClicked(int32_t id, TouchZone*) {
    if (scrolling) {
        // In the roll a click just releases the key that the press of the zone set; page turning
        // belongs to the paged mode.
        releaseZoneKeys(zoneKey(id));
        return;
    }
    if (id == kLeftHalfZone) {
        // Page 4 is left out of the taps: only the left soft key shows it.
        index = index == 5 ? 3 : std::max(index - 1, 0);
    } else if (id == kRightHalfZone) {
        // From page 3 the tap tries page 5 first. On another page whose successor would reach
        // endId it does nothing, unlike the soft key, which closes the viewer there.
        const int32_t next = index == 3 ? 5 : index + 1;
        if (firstId + next < endId)
            index = next;
        else if (index == 3)
            index = 4;
    }
}

void TextViewerScreen::draw() {
    // Asked again whenever the music has stopped, which keeps it going while the viewer is drawn.
    if (!quiet && !isSoundPlaying(kTitleMusic)) requestSound(kTitleMusic);
    game->drawSoftKeys();
    SpriteBank* font = loadedSpriteBank(game, kTextFont);
    if (font) font->usePalette(0);
    if (SpriteBank* title = loadedSpriteBank(game, kTitleFont))
        title->drawText(getText(titleId), gLogicalWidth / 2, 15, TextAlign::Centre | TextAlign::Middle, 0);
    // Must come before the texts are drawn, so that the first showing already has the version.
    writeVersion();
    if (scrolling)
        drawLines();
    else
        drawPage();
    drawSoftKeys();
}

void TextViewerScreen::drawLines() {
    SpriteBank* font = loadedSpriteBank(game, kTextFont);
    const int32_t count = lineCount();
    if (!font || count <= 0) return;
    WindowSpacing spacing(font);
    const int32_t top = windowTop(), x = gLogicalWidth / 2, left = (gLogicalWidth - kWindowWidth) / 2;
    // The clip rectangle belongs to the shared font. It is saved here and restored at the end, or
    // later clipped drawing with this font would be cut to the window.
    const int32_t oldClip[4] = {font->clipLeft, font->clipTop, font->clipRight, font->clipBottom};
    font->clipLeft = left - 5;
    font->clipTop = top;
    font->clipRight = left + kWindowWidth;
    font->clipBottom = top + kWindowHeight;
    auto drawLine = [&](int32_t i, int32_t y) {
        font->drawText(getText(firstId + i), x, top + y, TextAlign::Centre, DrawFlag::Clipped);
    };
    // May lie partly or wholly outside the window; the clipping cuts it off. At the start offset
    // is 144, and the upward loop below fills the window with the end of the list.
    drawLine(index, offset);
    // Below the current line the following ones, the first again after the
    // last, while they start inside the window.
    int32_t line = index, y = offset + lineHeight(index);
    while (y < kWindowHeight) {
        line = line + 1 >= count ? 0 : line + 1;
        const int32_t h = lineHeight(line);
        // A height of 0 would leave y where it is and the loop would not end; the upward loop has
        // the same guard.
        if (h <= 0) break;
        drawLine(line, y);
        y += h;
    }
    // Above it the preceding ones, the last again before the first, while
    // there is room up to the window's top.
    line = index;
    y = offset;
    while (y > 0) {
        line = line - 1 < 0 ? count - 1 : line - 1;
        const int32_t h = lineHeight(line);
        if (h <= 0) break;
        y -= h;
        drawLine(line, y);
    }
    font->clipLeft = oldClip[0];
    font->clipTop = oldClip[1];
    font->clipRight = oldClip[2];
    font->clipBottom = oldClip[3];
}

void TextViewerScreen::drawPage() {
    const int32_t w = gLogicalWidth, h = gLogicalHeight;
    if (SpriteBank* font = loadedSpriteBank(game, kTextFont)) {
        WindowSpacing spacing(font);
        // Expanded before it is measured, so the height is that of the text really drawn. A page
        // 100 high starts 22 rows below the window's top.
        const char* page = expandMarkup(getText(firstId + index), 0, 0);
        int32_t pageHeight = 0;
        font->measureText(page, nullptr, &pageHeight, 0, 0x7fffffff);
        font->drawText(page, w / 2, windowTop() + (kWindowHeight - pageHeight) / 2, TextAlign::Centre, 0);
    }
    if (SpriteBank* menu = loadedSpriteBank(game, kMenuBank)) {
        menu->drawFrame(kPreviousPageFrame, w / 2 - 100, h / 2 - 13, 0);
        menu->drawFrame(kNextPageFrame, w / 2 + 100, h / 2 - 13, 0);
    }
    SpriteBank* pad = loadedSpriteBank(game, kPadBank);
    if (!pad) return;
    for (const Illustration& i : illustrations(index)) pad->drawFrame(i.frame, i.x, i.y, 0);
}

// The spans point at constant tables that live as long as the program. An empty span makes
// drawPage's loop draw nothing.
std::span<const TextViewerScreen::Illustration> TextViewerScreen::illustrations(int32_t page) {
    if (page == 0) return kFirstPage;
    if (page == 1) return kSecondPage;
    return {};
}

void TextViewerScreen::drawSoftKeys() { drawSoftKeyIcon(0, 1); }
