// Reader of ".bar" archives and their LZMA-packed entries.
#pragma once

struct Archive {
    // Frees the unpack buffers that every archive shares.
    static void freeSharedBuffers();
};
