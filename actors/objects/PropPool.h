// The level's pool of health pickups, collectibles and carried objects.
#pragma once

class MemoryStream;

struct PropPool {
    // The pool's part of the checkpoint, read back byte for byte; the
    // pooled props come with the pool (nothing is written until then).
    void save(MemoryStream& stream) const;
    void load(MemoryStream& stream);
};
