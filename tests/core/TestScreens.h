// Screens that write what happens to them into a shared log.
#pragma once

#include "core/Game.h"
#include "core/screens/Input.h"
#include "core/Memory.h"
#include "core/screens/MenuScreen.h"
#include "core/screens/Screen.h"

#include <functional>
#include <string>
#include <vector>

// Collects, as short words in one shared log, the calls that test screens receive, so that a test
// can compare a whole sequence with one string. Screens write through a plain pointer, even from
// their destructor, so the log has to outlive them. Joined lines read like "top.update top.draw",
// and deletions are counted as well.
struct ScreenLog {
    std::vector<std::string> lines;
    int destroyed = 0;
    void add(const std::string& s) { lines.push_back(s); }
    std::string joined() const {
        std::string out;
        for (const auto& l : lines) out += (out.empty() ? "" : " ") + l;
        return out;
    }
};

// Handlers log before they do anything else, so whatever the base class or a hook sets off stands
// after the screen's own entry, as in "top.penDown pressed(-1,1)".
class RecordingScreen : public Screen {
public:
    RecordingScreen(Game* game, ScreenLog* log, std::string name, int32_t kind = 0)
        : Screen(game), log_(log), name_(std::move(name)), kind_(kind) {}
    ~RecordingScreen() override {
        log_->add(name_ + ".deleted");
        log_->destroyed++;
    }
    // A screen of kind 0 answers no to every kind, even to 0 itself.
    int32_t isKind(int32_t kind) override { return kind_ != 0 && kind == kind_; }
    int32_t enter() override {
        log_->add(name_ + ".enter");
        return 0;
    }
    void leave() override { log_->add(name_ + ".leave"); }
    void refresh() override { log_->add(name_ + ".refresh"); }
    void update() override {
        log_->add(name_ + ".update");
        if (onUpdate) onUpdate();
    }
    void draw() override {
        log_->add(name_ + ".draw");
        if (onDraw) onDraw();
    }
    void onPenDown() override {
        log_->add(name_ + ".penDown");
        Screen::onPenDown();
    }
    void onPenMove() override {
        log_->add(name_ + ".penMove");
        Screen::onPenMove();
    }
    void onPenUp() override {
        log_->add(name_ + ".penUp");
        Screen::onPenUp();
    }
    void onZonePressed(int32_t id, int32_t byPenDown) override {
        log_->add("pressed(" + std::to_string(id) + "," + std::to_string(byPenDown) + ")");
    }
    void onZoneLeft(int32_t id) override { log_->add("left(" + std::to_string(id) + ")"); }
    void onZoneClicked(int32_t id, TouchZone*) override { log_->add("clicked(" + std::to_string(id) + ")"); }
    void onDrag(int32_t id, int32_t dx, int32_t dy, uint32_t ms) override {
        log_->add("drag(" + std::to_string(id) + "," + std::to_string(dx) + "," + std::to_string(dy) + "," +
                  std::to_string(ms) + ")");
    }

    // Optional hooks; an empty one is skipped. They live inside the screen, so deleting the screen
    // while one runs would destroy the running function too.
    std::function<void()> onUpdate;
    std::function<void()> onDraw;

private:
    ScreenLog* log_;
    std::string name_;
    int32_t kind_;
};

// Needs gGame to be set. The new screen is not on the stack yet and has logged nothing.
inline RecordingScreen* makeScreen(ScreenLog& log, const std::string& name, int32_t kind = 0) {
    return createZeroed<RecordingScreen>(gGame, &log, name, kind);
}
