#include "core/LanguagePack.h"

LanguagePack::~LanguagePack() {}

// Until the packs are read, the game has no texts to load.
int32_t LanguagePack::load() { return 0; }
