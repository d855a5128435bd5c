/*
 * Serialises configurations one by one, joins them behind a directory and packs the joined content
 * once, so the single entries are not compressed on their own.
 */
#include "tools/formats/InterrogationConfigWriter.h"

#include "tools/formats/BarWriter.h"

Bytes interrogationConfigBytes(const InterrogationConfigSpec& config) {
    ByteWriter w;
    w.u32(config.time);
    // A count of 0 or more replaces this byte alone; the steps below are still written in full.
    w.u8(static_cast<uint32_t>(config.count >= 0 ? config.count : static_cast<int32_t>(config.steps.size())));
    for (const InterrogationStepSpec& s : config.steps)
        w.u8(s.kind).u8(s.layoutFrame).u8(static_cast<uint8_t>(s.duration)).u8(static_cast<uint8_t>(s.lead));
    return w.take();
}

Bytes interrogationConfigsContent(const std::vector<Bytes>& entries) { return barFile(entries); }

Bytes interrogationConfigsFile(const std::vector<InterrogationConfigSpec>& configs) {
    std::vector<Bytes> entries;
    for (const InterrogationConfigSpec& c : configs) entries.push_back(interrogationConfigBytes(c));
    return packEntry(interrogationConfigsContent(entries));
}
