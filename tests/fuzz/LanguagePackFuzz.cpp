#include "core/Game.h"
#include "core/text/LanguagePack.h"
#include "tests/fuzz/FuzzGame.h"
#include "tests/fuzz/FuzzTargets.h"

#include <cstring>
#include <initializer_list>

namespace {

// Strings looked up per section at most.
constexpr int32_t kLookups = 6;

void lookUpTexts(LanguagePack* pack) {
    for (int32_t k = 0; k < kLanguageSections; k++) {
        const int32_t count = pack->sections ? pack->sections[k].count : 0;
        for (int32_t i = 0; i <= count && i < kLookups; i++) {
            const char* text = getText(1024 * k + i);
            expandMarkup(text, 0, 0);
            expandMarkup(text, 1, 0);
            expandMarkup(text, 0, 1);
        }
        getText(1024 * k + count);
        getText(1024 * k + 1023);
    }
    // The texts with key letters, and ids outside the sections.
    for (int32_t id : {197, 198, 200, 1130, 1158, 1159, 1160, 1161, 107, -1, 45 * 1024}) getText(id);
}

}  // namespace

int fuzzLanguagePack(const uint8_t* data, size_t size) {
    Game* game = fuzz::game();
    if (!game || !game->languagePack) return 0;
    LanguagePack* pack = game->languagePack;
    int32_t saved[kLanguageSections];
    std::memcpy(saved, pack->sectionFlags, sizeof saved);

    // The bytes as the unpacked content, every section loaded.
    for (int32_t& flag : pack->sectionFlags) flag = 1;
    bool accepted = pack->loadFromMemory(data, size) == 0;
    lookUpTexts(pack);

    // The same bytes as the pack file, every other section loaded.
    if (fuzz::putFile(LanguageFileNames[0], data, size)) {
        for (int32_t k = 0; k < kLanguageSections; k++) pack->sectionFlags[k] = k & 1;
        pack->language = 0;
        if (pack->load() == 0) accepted = true;
        lookUpTexts(pack);
    }

    // The next input starts from no texts.
    std::memcpy(pack->sectionFlags, saved, sizeof saved);
    if (pack->sections)
        for (int32_t k = 0; k < kLanguageSections; k++) pack->sections[k].clear();
    return accepted ? 1 : 0;
}
