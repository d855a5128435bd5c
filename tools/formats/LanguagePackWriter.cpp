/*
 * Builds a language pack in two passes: the section bodies are gathered while their text offsets
 * are noted, then the offset table is put in front. The result can be packed as a single entry.
 */
#include "tools/formats/LanguagePackWriter.h"

#include "tools/formats/BarWriter.h"

namespace {
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v);
    put16(out, v >> 16);
}
}  // namespace

std::vector<uint8_t> writeLanguagePackContent(const std::vector<std::vector<std::string>>& sections) {
    std::vector<uint8_t> body;
    uint32_t offsets[91] = {};
    uint32_t textStart = 0;
    // Exactly 45 sections are written; further ones in the input are ignored.
    for (int k = 0; k < 45; k++) {
        const std::vector<std::string> none;
        const auto& strings = k < static_cast<int>(sections.size()) ? sections[k] : none;
        std::vector<uint8_t> text;
        put16(body, static_cast<uint32_t>(strings.size()));
        for (const auto& s : strings) {
            text.insert(text.end(), s.begin(), s.end());
            text.push_back(0);
            // Stores where the string ends, its NUL included: "ab" and "c" give 3 and 5. Being
            // 16-bit, these ends limit a section's text to 65535 bytes.
            put16(body, static_cast<uint32_t>(text.size()));
        }
        body.insert(body.end(), text.begin(), text.end());
        // Offsets count text bytes alone, without the counts and end tables between them. If
        // section 0 has 5 bytes of text, its pair is 0 and 5, and section 1 starts at 5. Entry 0
        // stays 0, hence 1 + 2 * 45 = 91.
        offsets[2 * k + 1] = textStart;
        offsets[2 * k + 2] = textStart + static_cast<uint32_t>(text.size());
        textStart += static_cast<uint32_t>(text.size());
    }
    std::vector<uint8_t> out;
    put16(out, 91);
    for (uint32_t o : offsets) put32(out, o);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<uint8_t> languagePackFileFromContent(const std::vector<uint8_t>& content) { return packEntry(content); }

std::vector<uint8_t> languagePackFile(const std::vector<std::vector<std::string>>& sections) {
    return languagePackFileFromContent(writeLanguagePackContent(sections));
}
