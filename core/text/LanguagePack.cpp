#include "core/text/LanguagePack.h"

#include "core/files/Archive.h"
#include "core/files/BoundedReader.h"
#include "core/files/FileStream.h"
#include "core/Game.h"
#include "core/Memory.h"
#include "core/SharedRuntime.h"
#include "core/drawing/SpriteBank.h"

#include <cstdio>
#include <cstring>
#include <new>

const char* const LanguageFileNames[kLanguageCount] = {"UK_Brenvik.bar", "DE.bar", "FR.bar", "IT.bar", "SP.bar", "PT.bar"};

char gFormattedText[kFormattedTextSize];
int32_t gFormattedTextId = -1;

namespace {

const char kStringError[] = "STRING ERROR";
const char kSectionError[] = "ERR!!";
const char kNotLoaded[] = "!!NOT LOADED!!";

// Old ids that now live elsewhere.
const int32_t kIdSubstitutions[][2] = {{107, 197},   {168, 195},   {1101, 1161},  {1109, 1160},  {1138, 1159},
                                       {1139, 1152}, {1146, 1158}, {1147, 1153}, {20515, 20518}, {30752, 30760}};

// Texts with key markup and the four key letters to fill in.
const int32_t kFormattedIds[] = {197, 198, 200, 1130, 1158, 1159, 1160, 1161};
const char kFormatArguments[] = {'Q', 'Z', 'D', 'W'};

// Key after the caret, and the character of its icon.
const char kMarkupKeyTable[12][2] = {{'0', '6'}, {'1', '2'}, {'2', '2'}, {'3', '0'}, {'4', '*'}, {'5', '5'},
                                     {'6', '0'}, {'7', '7'}, {'8', '8'}, {'9', '2'}, {'*', '9'}, {'#', '1'}};

}  // namespace

// ---------------------------------------------------------------------------
// Sections

StringSection::~StringSection() {
    clear();
    count = 0;
}

void StringSection::clear() {
    freeBlock(ends);
    freeBlock(text);
    ends = nullptr;
    text = nullptr;
    textLength = 0;
}

int32_t StringSection::readFrom(BoundedReader& r, int32_t length, int32_t load) {
    const int32_t n = r.u16();
    if (r.failed) return -3;
    count = n;
    const size_t body = 2 * static_cast<size_t>(n) + static_cast<size_t>(length > 0 ? length : 0);
    if (!(load == 1 && !text)) return r.skip(body) ? 0 : -3;
    if (n == 0) {
        // Without strings there is no text to keep; any bytes there are passed over.
        return r.skip(body) ? 0 : -3;
    }
    if (length < 0 || !r.has(body)) {
        r.failed = true;
        return -3;
    }
    ends = static_cast<uint16_t*>(allocZeroed(2 * static_cast<size_t>(n)));
    if (!ends) {
        r.skip(body);
        return -1;
    }
    for (int32_t i = 0; i < n; i++) ends[i] = r.u16();
    // Every string must start inside the text.
    for (int32_t i = 0; i < n; i++) {
        if (ends[i] > length) {
            clear();
            r.skip(static_cast<size_t>(length));
            return -3;
        }
    }
    if (length > 0) {
        // One byte more than the file gives: a NUL that ends the last string
        // even when the file left it out.
        text = static_cast<char*>(allocZeroed(static_cast<size_t>(length) + 1));
        if (!text) {
            clear();
            r.skip(static_cast<size_t>(length));
            return -2;
        }
        r.read(text, static_cast<size_t>(length));
        text[length] = 0;
        textLength = length;
    }
    return 0;
}

int32_t StringSection::read(Archive* archive, int32_t length, int32_t load) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (archive) archive->unreadBytes(&data, &size);
    BoundedReader r(data, size);
    int32_t result = readFrom(r, length, load);
    if (archive) archive->skip(static_cast<int32_t>(r.pos));
    return result;
}

const char* StringSection::string(int32_t index) const {
    if (!text || !ends || index < 0 || index >= count) return nullptr;
    int32_t start = index == 0 ? 0 : ends[index - 1];
    return start <= textLength ? text + start : nullptr;
}

// ---------------------------------------------------------------------------
// Pack

LanguagePack::~LanguagePack() {
    if (sections) {
        for (int32_t i = sectionSlots - 1; i >= 0; i--) sections[i].~StringSection();
        freeBlock(sections);
    }
    sections = nullptr;
    sectionSlots = 0;
}

int32_t LanguagePack::ensureSections() {
    if (sections) return 0;
    void* block = allocZeroed(sizeof(StringSection) * kLanguageSections);
    if (!block) return -1;
    sections = static_cast<StringSection*>(block);
    for (int32_t i = 0; i < kLanguageSections; i++) new (&sections[i]) StringSection;
    sectionSlots = kLanguageSections;
    return 0;
}

int32_t LanguagePack::loadFromMemory(const uint8_t* data, size_t size) {
    if (ensureSections() < 0) return -1;
    BoundedReader r(data, size);
    if (r.i16() != kPackOffsetCount || r.failed) return -3;
    uint32_t* offsets = static_cast<uint32_t*>(allocZeroed(sizeof(uint32_t) * kPackOffsetCount));
    if (!offsets) return -4;
    for (int32_t i = 0; i < kPackOffsetCount; i++) offsets[i] = r.u32();

    // The formatted text may come from the texts about to be replaced.
    gFormattedTextId = -1;
    // A damaged section reads as not loaded and the load goes on. Once the
    // data is out of step the later sections' positions are unknown, so
    // they read as not loaded too.
    bool inStep = !r.failed;
    for (int32_t k = 0; k < kLanguageSections; k++) {
        StringSection& section = sections[k];
        section.clear();
        uint32_t length = offsets[2 * k + 2] - offsets[2 * k + 1];
        if (inStep && length > r.remaining()) inStep = false;
        if (!inStep) {
            section.count = 0;
            continue;
        }
        if (sectionFlags[k]) {
            section.readFrom(r, static_cast<int32_t>(length), 1);
        } else {
            section.count = r.u16();
            r.skip(2 * static_cast<size_t>(section.count) + length);
        }
        if (r.failed) {
            section.clear();
            section.count = 0;
            inStep = false;
        }
    }
    freeBlock(offsets);
    return 0;
}

int32_t LanguagePack::load() {
    if (ensureSections() < 0) return -1;
    if (language < 0 || language >= kLanguageCount) return -2;
    Archive* archive = Archive::open(LanguageFileNames[language], -1, 0);
    if (!archive) return -2;
    // The whole file is one packed entry.
    archive->openEntry(static_cast<uint32_t>(archive->stream->size), 0, nullptr, 1);
    const uint8_t* data = nullptr;
    size_t size = 0;
    archive->unreadBytes(&data, &size);
    int32_t result = loadFromMemory(data, size);
    archive->setRaw();
    Archive::close(&archive);
    return result;
}

// ---------------------------------------------------------------------------
// Lookup

namespace {

// Copies `format` into `out` (size bytes, always NUL-terminated) with "%%"
// as '%' and each "%<conversion>" that `fill` takes (it returns false when
// it has nothing more) replaced by what `fill` puts; every other byte is
// copied as it stands.
template <class Fill>
void formatInto(char* out, size_t size, const char* format, char conversion, Fill fill) {
    if (!out || size == 0) return;
    size_t o = 0;
    auto put = [&](char c) {
        if (o + 1 < size) out[o++] = c;
    };
    for (const char* p = format ? format : ""; *p; p++) {
        if (*p == '%' && p[1] == '%') {
            put('%');
            p++;
        } else if (*p == '%' && p[1] == conversion && fill(put)) {
            p++;
        } else {
            put(*p);
        }
    }
    out[o] = 0;
}

}  // namespace

void formatCharacters(char* out, size_t size, const char* format, const char* args, int32_t argCount) {
    int32_t next = 0;
    formatInto(out, size, format, 'c', [&](auto& put) {
        if (next >= argCount) return false;
        put(args[next++]);
        return true;
    });
}

void formatNumber(char* out, size_t size, const char* format, int32_t number) {
    char digits[12];
    std::snprintf(digits, sizeof digits, "%d", number);
    bool used = false;
    formatInto(out, size, format, 'd', [&](auto& put) {
        if (used) return false;
        used = true;
        for (const char* d = digits; *d; d++) put(*d);
        return true;
    });
}

const char* expandMarkup(const char* text, int32_t iconMode, int32_t altIconMode) {
    if (!text || !gGame || !gGame->sharedRuntime) return text ? text : kStringError;
    char* buffer = gGame->sharedRuntime->markupBuffer;
    std::memset(buffer, 0, kMarkupBufferSize);
    if (!std::strchr(text, '^')) return text;
    size_t o = 0;
    // Room is left for the NUL; a two-byte icon goes in whole or not at all.
    auto room = [&](size_t n) { return o + n < static_cast<size_t>(kMarkupBufferSize); };
    for (const char* p = text; *p; p++) {
        if (*p != '^') {
            if (!room(1)) break;
            buffer[o++] = *p;
            continue;
        }
        const char key = p[1];
        if (!key) break;  // a caret at the very end stops there
        p++;
        const char* icon = nullptr;
        for (const auto& row : kMarkupKeyTable) {
            if (row[0] == key) {
                icon = &row[1];
                break;
            }
        }
        if (!icon) {
            if (!room(1)) break;
            buffer[o++] = key;
        } else if (altIconMode) {
            if (!room(2)) break;
            char g = *icon;
            buffer[o++] = 2;
            buffer[o++] = static_cast<char>(g == '#' ? 188 : g == '*' ? 189 : static_cast<uint8_t>(g - 126));
        } else if (iconMode) {
            if (!room(2)) break;
            int32_t g = static_cast<uint8_t>(*icon);
            int32_t v = g == '#' ? 174 : g == '*' ? 176 : 2 * g + 58;
            // The icon alternates between two glyphs every four frames.
            if (!(gGame->frameCounter & 4)) v++;
            buffer[o++] = 2;
            buffer[o++] = static_cast<char>(static_cast<uint8_t>(v));
        } else {
            if (!room(1)) break;
            buffer[o++] = *icon;
        }
    }
    buffer[o] = 0;
    return buffer;
}

const char* getText(int32_t id) {
    for (const auto& s : kIdSubstitutions) {
        if (id == s[0]) {
            id = s[1];
            break;
        }
    }
    LanguagePack* pack = gGame ? gGame->languagePack : nullptr;
    if (!pack || id < 0) return kStringError;
    const int32_t section = id >> 10;
    if (section >= kLanguageSections) return kSectionError;
    if (!pack->sections || !pack->sections[section].text) return kNotLoaded;
    const char* text = pack->sections[section].string(id - 1024 * section);
    if (!text) return kStringError;
    for (int32_t formatted : kFormattedIds) {
        if (id != formatted) continue;
        const char* expanded = expandMarkup(text, 0, 0);
        if (id != gFormattedTextId) {
            // Pack text is never a printf format: only the key letters are filled in.
            formatCharacters(gFormattedText, sizeof gFormattedText, expanded, kFormatArguments, 4);
            gFormattedTextId = id;
        }
        return gFormattedText;
    }
    return text;
}

int32_t Game::setLanguage(int32_t newLanguage) {
    if (languagePack) {
        languagePack->language = newLanguage;
        languagePack->load();
    }
    uint8_t* mask = sharedRuntime ? reinterpret_cast<uint8_t*>(sharedRuntime->glyphMask) : nullptr;
    if (mask) {
        static const int32_t kTitleTexts[] = {1045, 1058, 51,    1047, 1046, 81,   83,   74,  69,
                                              1025, 90,   45056, 1143, 1030, 1031, 1032, 1033};
        std::memset(mask, 0, kGlyphMaskBits / 8);
        if (SpriteBank* font = loadedSpriteBank(this, 20)) {
            for (int32_t id : kTitleTexts) font->markUsedGlyphs(mask, kGlyphMaskBits, getText(id));
            font->markUsedGlyphs(mask, kGlyphMaskBits, ".");
        } else {
            // Without the font its glyphs cannot be told apart: keep them all.
            std::memset(mask, 0xFF, kGlyphMaskBits / 8);
        }
    }
    needFlagsA[20] = needFlagsB[20] = 0;
    loadSpriteBanks();
    needFlagsA[20] = needFlagsB[20] = 1;
    loadSpriteBanks();
    return 1;
}
