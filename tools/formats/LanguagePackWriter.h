// Builds the unpacked content of a language pack: 91 offsets and 45 sections.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// sections[k] holds the strings of section k (missing sections are empty);
// each string is written with its terminating NUL.
std::vector<uint8_t> writeLanguagePackContent(const std::vector<std::vector<std::string>>& sections);

// A whole pack file: the content as one packed entry at offset 0.
std::vector<uint8_t> languagePackFile(const std::vector<std::vector<std::string>>& sections);
std::vector<uint8_t> languagePackFileFromContent(const std::vector<uint8_t>& content);
