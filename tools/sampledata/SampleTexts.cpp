// The six language packs. Every text the screens, the hero and level 1's
// first mission ask for is written in plain words that say what it is for;
// the packs differ only in the legal text, which names their language.
#include "tools/sampledata/GlyphArt.h"
#include "tools/sampledata/SampleData.h"
#include "tools/sampledata/SampleIds.h"
#include "tools/sampledata/SampleMissions.h"
#include "tools/sampledata/SampleTutorials.h"

#include "core/text/LanguagePack.h"
#include "tools/formats/LanguagePackWriter.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kSections = 45;
constexpr int kCreditsTitle = 44 * 1024;
constexpr int kLastCreditsLine = 44 * 1024 + 146;

const std::pair<int, const char*> kTexts[] = {
    // Start-up, questions and saving.
    {4, "Play with sound?"},
    {49, "Press 5 to go on"},
    {50, "The hero has fallen. He starts again at the last checkpoint."},
    // The title of the pause menu and of every question dialog alike.
    {51, "Question"},
    {68, "Saved"},
    {69, "Sample data"},
    {72, "The save file could not be written.\nThe game stops here."},
    {74, "Morvane"},
    {76, "A game is saved."},
    {77, "Start a new game over it?"},
    {78, "Easy"},
    {79, "Normal"},
    {80, "Hard"},
    {81, "Choose the difficulty"},
    {82, "Difficulty"},
    {83, "Change the difficulty"},
    {85, "Restart this mission from its start?"},
    {86, "Restart from the last checkpoint?"},
    {87, "All progress will be lost."},
    {88, "Erase all progress?"},
    {89, "The story is over. Well played!"},
    {90, "The end"},
    {91, "The story is over once more. Well played again!"},
    // The shop and the unlock pages.
    {6, "Unlocks"},
    {7, "More unlocks"},
    {8, "Shop"},
    {9, "You need %d more coins."},
    {10, "Price: %d"},
    {11, "This is not on sale now."},
    {28, "Coins"},
    {29, "Better health"},
    {30, "Better sword"},
    {47, "Finish more missions\nto unlock it."},
    {48, "Locked"},
    {164, "Welcome to the shop: spend your coins here."},
    {165, "Better health: one more part of the health bar, and the hero healed in full. It costs 100 coins, then 200, then 300."},
    {166, "A better sword: a longer blade that strikes harder. The first costs 100 coins, the second 200."},
    {179, "Choose an unlock to read about it."},
    {180, "Choose what to buy."},
    {181, "A new unlock waits on the other page."},
    // The hero's items, hints and tutorial banners.
    {141, "arrows"},
    {142, "knives"},
    {143, "bombs"},
    {144, "fireballs"},
    {145, "You cannot carry more of these."},
    {146, "Picked up"},
    {147, "Health pickup: it heals the hero. Press Enter to go on."},
    {148, "Coins: spend them in the shop, at the top right. Press Enter to go on."},
    {149, "The sword is yours: 6 draws it and strikes at once. Drawn, 6 strikes and 9 swings."},
    {152, "You blocked his blow! Strike back at once with 6 or 9."},
    {155, "Hide tutorial: stay out of the guards' sight."},
    {156, "Alarm tutorial: guards hunt you while the alarm runs."},
    {157, "A guard within the hook's reach: press 8 to throw the hook at him and pull him to you."},
    {160, "You have coins enough to buy something: tap the shop button at the top right with the pen. Press Enter to go on."},
    {168, "Item hint: 6 uses the item in your hand, and F2 does the same."},
    {171, "Fight tutorial: press 6 to draw the sword and strike."},
    {174, "The shop: tap the shop button at the top right of the screen with the pen (the mouse). No key opens it."},
    // Shown in place of 168, the item hint.
    {195, "Item hint: 6 uses the item in your hand, and F2 does the same."},
    {197, "Move with %c %c %c %c or the pad."},
    {198, "Jump with Enter."},
    {199, "A new unlock is ready: tap the unlocks button at the top left of the screen with the pen (the mouse) to see it."},
    {200, "Walk with %c %c %c %c while holding Shift."},
    // Language names and the mission stories.
    {182, "English"},
    {183, "Deutsch"},
    {184, "Francais"},
    {185, "Italiano"},
    {186, "Espanol"},
    {187, "Portugues"},
    {188, "Home to Brenvik at dusk. Walk, run and jump across the square, climb the steps at the terrace's "
          "west end and, with Shift and the right arrow held, follow the painted arrows across the beam."},
    // Shown before level 2's first and second missions.
    {189, "Night falls over Brenvik and a guard is on watch. Cross the town once more, up the steps and "
          "over the terrace with the hook (8) at hand: north of the terrace lies the way to the end of the story."},
    // The stories of levels the sample set has no town for, numbered as
    // the loading screen numbers them.
    {190, "The last of the night: the way on lies by the north wall."},
    {191, "Down to the harbour, where Brenvik's boats tie up under the guards' eyes."},
    {192, "The fish market is loud by day and watched by night."},
    {193, "The guild hall's high roofs stand over every street of Brenvik."},
    {194, "The castle walls: the last climb above the town."},
    // Mini-games: the interrogation, then the search (its second text is
    // shown as text 197, which says how to move). The texts shown in the
    // middle keep their lines short, clear of the pad in the lower left.
    {92, "A circle shrinks around\neach mark. Press 5 or\ntap when it is small\nand turns green."},
    {93, "Here is the first mark. Watch its circle shrink, and wait."},
    {94, "Now! Press 5."},
    {95, "Too early: wait until the circle is small. Try again."},
    {96, "Too late: press before the circle is gone. Try again."},
    {97, "Well done! Now a few marks in a row: press 5 as each circle gets small."},
    {98, "Good. Between two rows\nof marks, hold 5 down,\nor keep the pen on the\nscreen, until they return."},
    {99, "Hold 5, or keep the pen down, while this mark shows."},
    {101, "You let go too often: keep 5 held the whole time."},
    {102, "Well held!"},
    {103, "The bar at the top is\nthe time left. Every\nmistake costs time: win\nbefore it runs out."},
    {104, "That is all. Now the\nreal questioning: hit\nevery mark and hold\nthrough the breaks."},
    {106, "A search: the purse hides under the black cover. Move the brush to wipe the cover away and find it."},
    {110, "Found it! In a real\nsearch the purse flees\nunder the cover, but\nonly in the top left."},
    {111, "The bar is the time left.\nBumping the purse into\nthings costs time."},
    {112, "Wipe the top left bare\nso that it cannot hide,\nor press 5 on it and drag\nit to the gold corner."},
    {167, "Tap or press 5 to go on"},
    // Menus.
    {1024, "Press 5 or tap to start"},
    {1025, "New game"},
    {1026, "Continue"},
    {1027, "Level select"},
    {1028, "Options"},
    {1029, "Credits"},
    {1030, "Language"},
    {1031, "Controls"},
    {1032, "Sound"},
    {1033, "Back"},
    {1035, "Sound"},
    {1036, ": on"},
    {1037, ": off"},
    {1045, "Loading"},
    {1046, "Options"},
    {1047, "Level select"},
    {1049, "Save and quit the game?"},
    {1050, "Leave the level for the main menu?"},
    {1051, "Yes"},
    {1052, "No"},
    {1055, "Erase progress"},
    {1058, "Help"},
    {1062, "Resume"},
    {1063, "Restart mission"},
    {1064, "Restart from checkpoint"},
    {1066, "Main menu"},
    {1067, "Quit"},
    {1083, "The training ground"},
    {1084, "Brenvik town"},
    {1085, "Brenvik by night"},
    {1086, "The harbour"},
    {1087, "The watch house"},
    {1088, "The fish market"},
    {1089, "The rooftops"},
    {1090, "The guild hall"},
    {1091, "The bell tower"},
    {1092, "The castle walls"},
    {1093, "The castle yard"},
    {1094, "The keep"},
    {1095, "The old gate"},
    {1096, "Dawn over Brenvik"},
    {1097, "The questioning"},
    {1098, "mission"},
    {1099, "Level"},
    {1130, "Press %c %c %c %c to move."},
    {1143, "Help"},
    {1144, "All progress is erased."},
    // The lookup shows 1158 and 1153 in place of the help's first two
    // pages, 1146 and 1147 (they are written below).
    {1146, "Help, page 1: the arrow keys move the hero; Enter jumps."},
    {1147, "Help, page 2: F1 pauses the game."},
    {1148, "Help, page 3\n\nJump at a ledge with\nEnter to hang from it;\nEnter again climbs up.\nHold Shift to walk\nacross a beam.\n8 throws the hook\nat a ring in reach.\n\nF1: the next page."},
    {1149, "Help, page 4\n\n6 or 9 draws the sword.\nDrawn, 6 strikes and\n9 swings; it goes away\nwhen all is calm.\nGuards see and hear you.\n\nF1: the next page."},
    {1150, "Help, page 5\n\nCoins buy health\nand a better sword:\ntap the shop button\nat the top right.\n\nF1: the next page."},
    {1151, "Help, page 6\n\nIn play F2 does\nwhat 6 does.\nCheckpoints save.\n\nF1 or F2 closes\nthe help."},
    {1152, "Hold Shift to walk slowly."},
    {1159, "Keys: %c %c %c %c move left, up, right and down."},
    {1160, "Keys: hold %c %c %c %c to run, and Shift with them to walk."},
    {1161, "Keys: %c %c %c %c move the hero, as the arrow keys do."},
    // Level 1, mission 0.
    {kMissionText + 3, "Enter, or the button at the bottom right, jumps."},
    {kMissionText + 4, "Jump at a ledge with Enter to hang from it."},
    {kMissionText + 5, "The arrow keys, or the pad at the bottom left, move the hero."},
    {kMissionText + 6, "Press Enter to jump."},
    {kMissionText + 7, "Hanging from a ledge, press Enter to climb up."},
    // The sword tutorial, in level 1 mission 2's section, and the texts
    // beside the pictures of the buttons (level 1 mission 1's).
    {5 * 1024 + 8, "Sword drawn: 6 strikes, 9 swings; hold Shift to aim a throw. Press Shift to go on."},
    {4 * 1024 + 8, "9, or the upper button, swings the sword; 6, or the lower one, uses the item in hand."},
    // The closing section.
    {43 * 1024, "Spare texts of the front end."},
    {kCreditsTitle, "Credits"},
};

// The sixteen unlocks by their bit: the name (text 12 + n) and what the
// unlock gives (31 + n). Bits 1 to 5 come with the hero's grade: the first
// sums up the sword's plain chains, the others name what each grade opens
// (three longer chains and a counter). The rest come as the hero reaches
// a place: the hook's page with the end of level 1, else a page of the
// place's story.
struct Unlock {
    const char* name;
    const char* gives;
};
constexpr int kUnlockCount = 16;
constexpr Unlock kUnlocks[kUnlockCount] = {
    {"Home to Brenvik", "Level 1 done. The square, the steps, the terrace and the north wall are the hero's town again."},
    {"Sword basics", "Sword drawn: 6 strikes, and 6 again strikes on, three blows in all. 9 swings, and 9 again swings on. A blow blocked, 6 or 9 strikes back."},
    {"The third blow", "Sword drawn: 6, 6, then 9. That third blow cannot be blocked."},
    {"The long chain", "Sword drawn: 6, then 9, then 9 again. The last cut cannot be blocked."},
    {"The last blow", "Sword drawn: 9, 9, then 6. The last blow cannot be blocked."},
    {"Heavy counter", "A guard's blow blocked, press Enter or 5 at once: the hero answers with a heavy counter."},
    {"The fish market", "A page of Brenvik's story, for reaching the fish market: the boats bring the catch in at dawn."},
    {"The rooftops", "A page of Brenvik's story, for reaching the rooftops: from up here the hero sees the whole town."},
    {"The castle walls", "A page of Brenvik's story, for reaching the castle walls: the oldest stones of the town."},
    {"Night watch", "A page of Brenvik's story, for the second mission of level 2: by night a guard keeps the square."},
    {"The hook", "For finishing level 1: 8 throws the hook at a ring in reach, to swing across on it or to pull a hung crate down."},
    {"The harbour", "A page of Brenvik's story, for reaching the harbour, where the boats tie up under the guards' eyes."},
    {"The guild hall", "A page of Brenvik's story, for the guild hall's second mission: its roofs stand over every street."},
    {"The castle watch", "A page of Brenvik's story, for reaching the castle: every guard of the town answers to its watch."},
    {"The wall walk", "A page of Brenvik's story, for going on along the castle walls, with the whole town below."},
    {"The view home", "A page of Brenvik's story: from the castle walls the hero sees the square where his way home began."},
};

// Width of a line in the help's font: a glyph is its art and a pixel of
// shadow wide, a space 4; "%c" becomes a key letter.
int helpLineWidth(const std::string& line) {
    int w = 0;
    for (size_t i = 0; i < line.size(); i++) {
        char c = line[i];
        if (c == '%' && i + 1 < line.size() && line[i + 1] == 'c') {
            c = 'W';
            i++;
        }
        const char* const* art = glyphArt(c);
        w += art ? static_cast<int>(std::char_traits<char>::length(art[0])) + 1 : 4;
    }
    return w;
}

// A help page whose lines stand left of the window's middle, where the
// pictures of its keys are: the page is centred, so every line of words is
// filled with spaces up to twice the widest line's width, and the words
// line up on the left.
std::string helpPage(const std::vector<std::string>& lines) {
    int widest = 0;
    for (const std::string& line : lines) widest = std::max(widest, helpLineWidth(line));
    std::string page;
    for (size_t i = 0; i < lines.size(); i++) {
        if (i > 0) page += '\n';
        if (lines[i].empty()) continue;
        page += lines[i] + std::string(static_cast<size_t>((2 * widest + 8 - helpLineWidth(lines[i]) + 3) / 4), ' ');
    }
    return page;
}

// The credits below the name and the version (the lines 45057 and 45058):
// every line of words takes two blank lines after it, and "" one more. The
// roll rises through the lines and starts over at the first.
const char* const kCredits[] = {
    "", "A game of roofs, guards and", "the town of Brenvik", "", "",
    "GAME DESIGN", "", "The Morvane team", "", "", "STORY AND TEXTS", "", "The Morvane team", "", "",
    "PROGRAMMING", "", "Window, loop and screens", "Files, archives and saves", "Texts and fonts", "Sounds",
    "The software renderer", "Models and animation", "Effects and weather", "Levels and scripts",
    "Cutscenes and the camera", "Collision", "The hero", "Guards and townsfolk", "Props, ropes and traps",
    "Menus and loading", "The shop and the unlocks", "The interrogation", "The search game", "", "",
    "SAMPLE DATA", "", "Pictures, sounds, texts and town", "made by the game's own tools.", "", "",
    "THANK YOU FOR PLAYING",
};

std::vector<std::vector<std::string>> sampleSections(const std::string& legal) {
    std::vector<std::vector<std::string>> sections(kSections);
    auto put = [&](int id, const std::string& text) {
        std::vector<std::string>& section = sections[static_cast<size_t>(id / 1024)];
        const size_t index = static_cast<size_t>(id % 1024);
        // Ids no screen asks for stay empty strings.
        if (section.size() <= index) section.resize(index + 1);
        section[index] = text;
    };
    put(0, legal);
    for (const auto& [id, text] : kTexts) put(id, text);
    for (const auto& [id, text] : sampleMissionTexts()) put(id, text);
    for (const auto& [id, text] : sampleTutorialTexts()) put(id, text);
    for (int n = 0; n < kUnlockCount; n++) {
        put(12 + n, kUnlocks[n].name);
        put(31 + n, kUnlocks[n].gives);
    }
    // The help's first two pages leave room on the right for their pictures,
    // each line of words level with the key it speaks of: page 1 shows Up,
    // Left, Right, Down, 5 and the jump button of the screen; page 2 F1, the
    // pause, playing on, Shift and 0.
    put(1158, helpPage({"Help, page 1", "", "Up or Z: up,", "Left or Q: left,", "Right or D: right,", "", "Down or W: down.",
                        "5 or Enter jumps;", "", "so does this button.", "F1: the next page."}));
    put(1153, helpPage({"Help, page 2", "", "F1 pauses play;", "", "in the pause menu", "Resume plays on.", "",
                        "Shift held walks,", "0 held crouches.", "", "F1: the next page."}));
    // The credits, then blank lines up to the last line of the roll.
    put(kCreditsTitle + 1, "Morvane");
    put(kCreditsTitle + 2, "Version X.X.X");
    int id = kCreditsTitle + 3;
    for (const char* line : kCredits) {
        if (*line) {
            put(id++, line);
            put(id++, " ");
        }
        put(id++, " ");
    }
    while (id <= kLastCreditsLine) put(id++, " ");
    return sections;
}

}  // namespace

std::vector<SampleFile> sampleLanguagePacks() {
    const char* const languages[kLanguageCount] = {"English", "Deutsch", "Francais", "Italiano", "Espanol", "Portugues"};
    std::vector<SampleFile> packs;
    for (int i = 0; i < kLanguageCount; i++) {
        const std::string legal = std::string("Legal notice: Morvane runs on sample data that its own tools made. ") +
                                  "No part of it comes from elsewhere. These texts come from the " + languages[i] + " language pack.";
        packs.push_back({LanguageFileNames[i], languagePackFile(sampleSections(legal))});
    }
    return packs;
}
