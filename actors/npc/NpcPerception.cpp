// How the character sees and hears the hero and the noises of the others,
// and finds its marker. For now these only count their calls (Npc::calls);
// the senses come with the characters' perception code.
#include "actors/npc/Npc.h"

// For now nothing is perceived (0).
int32_t Npc::perceive(int32_t px, int32_t py, int32_t pz, int32_t) {
    calls.note(NpcCall::Perceive, px, py, pz);
    return 0;
}

void Npc::alertKind64Near(int32_t px, int32_t py, int32_t pz) { calls.note(NpcCall::AlertKind64Near, px, py, pz); }

int32_t Npc::seekMarker(int32_t mode) {
    calls.note(NpcCall::SeekMarker, mode);
    return 0;
}

void Npc::scanNoises() { calls.note(NpcCall::ScanNoises); }
