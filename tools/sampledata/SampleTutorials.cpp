#include "tools/sampledata/SampleTutorials.h"

#include "level/data/LevelItem.h"
#include "level/scripts/ScriptOp.h"

namespace {

constexpr int16_t kZoneBand = 300;
// The start's zone, which the hero stands in at the first tick.
constexpr int16_t kStartX = 1800, kStartY = 1300, kStartRadius = 300;
// The notices stay up long enough to read twice; the news of a won game
// a little less.
constexpr int16_t kTutorialNoticeFrames = 150, kWonFrames = 90;
// The hiding zone's flag: a partner inside it may be taken aside.
constexpr int16_t kHidingZone = 0x4;
// A character's own command that makes him stand his ground: walked into,
// he is neither pushed aside nor knocked over, and the hero stops against
// him.
constexpr int16_t kCharStandsFirm = 219;

LevelDataFile::Command message(int32_t text, int16_t frames) {
    return {kOpShowMessage, {static_cast<int16_t>(text), 0, 10, frames}, {}};
}

int16_t addCharacter(LevelDataFile& data, int16_t type, int16_t variant, int16_t x, int16_t y) {
    LevelDataFile::Item item;
    item.id = static_cast<int16_t>(data.items.size());
    item.type = type;
    item.x = x;
    item.y = y;
    item.listA = {0, variant};
    item.waypoints = {{kWaypointSpawn, 0, 0, 0}};
    data.items.push_back(item);
    return item.id;
}

// A script of its own that shows a text: what a won game runs.
int16_t addMessageScript(LevelDataFile& data, int32_t text, std::vector<LevelDataFile::Command> more = {}) {
    LevelDataFile::Script script;
    script.id = static_cast<int16_t>(data.scripts.size());
    script.weight = 1;
    script.commands = {message(text, kWonFrames)};
    script.commands.insert(script.commands.end(), more.begin(), more.end());
    data.scripts.push_back(script);
    return script.id;
}

int16_t addNotice(LevelDataFile& data, int16_t x, int16_t y, int32_t text) {
    const int16_t zone = addOneShotZone(data, x, y, kTutorialNoticeRadius, kZoneBand, {message(text, kTutorialNoticeFrames)});
    data.items[static_cast<size_t>(zone)].id = zone;
    return zone;
}

}  // namespace

void addMiniGameTutorials(LevelDataFile& data) {
    const int16_t townsman =
        addCharacter(data, kSearchedTownsmanType, kSearchedTownsmanVariant, kSearchedTownsmanX, kSearchedTownsmanY);
    const int16_t man = addCharacter(data, kQuestionedManType, kQuestionedManVariant, kQuestionedManX, kQuestionedManY);
    LevelDataFile::Item& corner = data.items[static_cast<size_t>(man)];
    corner.flags = kHidingZone;
    corner.shape = kItemShapeCircle;
    corner.size1 = kQuietCornerRadius;
    // Searched once he is found out: no more to search.
    const int16_t searched = addMessageScript(data, kSearchWonText, {{kOpCharScriptMark, {townsman, 0}, {}}});
    const int16_t questioned = addMessageScript(data, kQuestionWonText);
    LevelDataFile::Script firm;
    firm.id = static_cast<int16_t>(data.scripts.size());
    firm.commands = {{kCharStandsFirm, {1}, {}}};
    data.scripts.push_back(firm);
    const int16_t start = addOneShotZone(data, kStartX, kStartY, kStartRadius, kZoneBand,
                                         {{kOpCharScriptMark, {townsman, 1}, {}},
                                          {kOpCharEventScript, {townsman, searched}, {}},
                                          {kOpCharEventScript, {man, questioned}, {}},
                                          // He watches the terrace, his back to the way from the start, so
                                          // that the hero walking up to him stops behind him, facing him.
                                          {kOpCharHeading, {man, kQuestionedManFacing}, {}},
                                          {kOpCharsAtSpotScript, {man, 0, firm.id}, {}}});
    data.items[static_cast<size_t>(start)].id = start;
    addNotice(data, kSearchedTownsmanX, kSearchedTownsmanY, kSearchNoticeText);
    addNotice(data, kQuestionedManX, kQuestionedManY, kQuestionNoticeText);
}

std::vector<std::pair<int32_t, std::string>> sampleTutorialTexts() {
    return {
        {kSearchNoticeText,
         "This townsman hides a purse. Walk up to him and, once the sign shows at the foot of the screen, press 8 "
         "to search him: the arrow keys, or the pen held near an edge of the screen, move a brush that wipes the "
         "black cover away until the purse shows."},
        {kSearchWonText, "You found his purse, and he tells you the way on: across the terrace to the north."},
        {kQuestionNoticeText,
         "This man watching the terrace knows the town's secrets. Walk up behind him with the up arrow until you "
         "stop at his back, and once the sign shows at the foot of the screen press 8 to question him: press 5, or "
         "tap the screen, each time a ring has shrunk small round its mark, and hold 5 down between the rows."},
        {kQuestionWonText, "He talks: the guards watch the beam, and the hook (8) pulls the hung crate down."},
    };
}
