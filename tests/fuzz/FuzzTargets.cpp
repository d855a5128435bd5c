/*
 * Ties a target's name to the function that drives its reader, so that a caller can pick one by
 * name or walk the table by index. The functions share one signature, so the input's bytes and
 * size pass through unchanged.
 */
#include "tests/fuzz/FuzzTargets.h"

const FuzzTarget kFuzzTargets[kFuzzTargetCount] = {
    {"archive_directory", fuzzArchiveDirectory},
    {"packed_entry", fuzzPackedEntry},
    {"split_entry", fuzzSplitEntry},
    {"save_file", fuzzSaveFile},
    {"sprite_bank", fuzzSpriteBank},
    {"language_pack", fuzzLanguagePack},
    {"texture", fuzzTexture},
    {"texture_library", fuzzTextureLibrary},
    {"level_archive", fuzzLevelArchive},
    {"model_stream", fuzzModelStream},
    {"level_data", fuzzLevelData},
    {"collision_block", fuzzCollisionBlock},
    {"mission_block", fuzzMissionBlock},
    {"object_library", fuzzObjectLibrary},
    {"hero_record", fuzzHeroRecord},
    {"level_save", fuzzLevelSave},
    {"progress_record", fuzzProgressRecord},
    {"camera_records", fuzzCameraRecords},
    {"cutscene", fuzzCutscene},
};
