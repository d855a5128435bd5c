// Language packs: the texts of one language in 45 sections of NUL-terminated
// strings, looked up by text id (section x 1024 + index).
#pragma once

#include <cstddef>
#include <cstdint>

struct Archive;

constexpr int kLanguageSections = 45;
constexpr int kLanguageCount = 6;
constexpr int kPackOffsetCount = 91;
constexpr int kFormattedTextSize = 500;
constexpr int kMarkupBufferSize = 512;
constexpr int kGlyphMaskBits = 80;

extern const char* const LanguageFileNames[kLanguageCount];

class StringSection {
public:
    int32_t count = 0;            // strings in the file's section
    uint16_t* ends = nullptr;     // end offset of each string
    char* text = nullptr;         // null: not loaded
    int32_t textLength = 0;       // bytes of text, a NUL after them

    StringSection() = default;
    virtual ~StringSection();
    StringSection(const StringSection&) = delete;
    StringSection& operator=(const StringSection&) = delete;

    void clear();
    // Reads one section at the archive's position: 0, -1 (no memory for the
    // end offsets), -2 (no memory for the text), -3 (section damaged); with
    // load 0 it only moves past it.
    int32_t read(Archive* archive, int32_t textLength, int32_t load);
    int32_t readFrom(struct BoundedReader& reader, int32_t textLength, int32_t load);
    // String i, or null.
    const char* string(int32_t index) const;
};

struct LanguagePack {
    int32_t language = 0;
    int32_t sectionFlags[kLanguageSections] = {};
    StringSection* sections = nullptr;
    int32_t sectionSlots = 0;

    LanguagePack() = default;
    virtual ~LanguagePack();
    LanguagePack(const LanguagePack&) = delete;
    LanguagePack& operator=(const LanguagePack&) = delete;

    // Loads the flagged sections of the current language and frees the
    // others: 0, -1 (no memory for the sections), -2 (file missing), -3 (not a
    // pack of 91 offsets), -4 (no memory for the offsets). A damaged section
    // is left unloaded, and so is every later one it puts out of step.
    int32_t load();
    // The same over the unpacked content of a pack file.
    int32_t loadFromMemory(const uint8_t* data, size_t size);

private:
    int32_t ensureSections();
};

// The text of an id, never null: a string of the pack, a shared buffer, or
// one of the fixed error texts.
const char* getText(int32_t id);
// The text with its caret markup expanded into the shared markup buffer, or
// the text itself when it has no caret.
const char* expandMarkup(const char* text, int32_t iconMode, int32_t altIconMode);
// Writes `format` into `out` (size bytes, always NUL-terminated) with each
// "%c" taking the next of `args` and "%%" giving '%'; every other byte,
// other conversions included, is copied as it stands.
void formatCharacters(char* out, size_t size, const char* format, const char* args, int32_t argCount);
// The same with the first "%d" taking `number`: a language text used as a
// format is never handed to printf.
void formatNumber(char* out, size_t size, const char* format, int32_t number);

extern char gFormattedText[kFormattedTextSize];
extern int32_t gFormattedTextId;
