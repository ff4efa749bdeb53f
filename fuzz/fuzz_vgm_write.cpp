// libFuzzer target: bytes as what radtool vgm hands the VGM writer (chip
// writes in time order, the end, a loop, a GD3 tag), built into a file and
// read back. The file must read without a warning and give back every write
// with its register, value and sample, the length, the loop and a tag of
// plain text as they went in.
//
// Input layout: flags (bit 0: loops; bits 2-7: the tag's field), the loop's
// start (3 bytes, in 64-clock units), the tag's length and bytes, then
// records of 5 bytes: the wait before the write (3 bytes, in clocks), the
// register, the value. The file ends at the last write, or where a wait
// would pass radtool vgm's longest export, an hour.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_targets.h"
#include "tools/radtool/vgm_reader.h"
#include "tools/radtool/vgm_writer.h"

namespace {

constexpr pc::Ticks kLongestExport = 3600 * pc::kPitHz;
constexpr size_t kRecordBytes = 5;

uint32_t Get24(const uint8_t* p) { return p[0] | p[1] << 8 | static_cast<uint32_t>(p[2]) << 16; }

// Valid UTF-8 of printable characters: the writer keeps it as it is.
bool PlainUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        uint8_t b = static_cast<uint8_t>(s[i]);
        if (b < 0x20 || b == 0x7F) return false;
        if (b < 0x80) {
            ++i;
            continue;
        }
        int more = b >= 0xF0 && b < 0xF5 ? 3 : b >= 0xE0 && b < 0xF0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : -1;
        if (more < 0 || i + more >= s.size()) return false;
        uint32_t cp = b & (0x3F >> more);
        for (int k = 1; k <= more; ++k) {
            uint8_t c = static_cast<uint8_t>(s[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = cp << 6 | (c & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are not plain.
        if ((more == 2 && cp < 0x800) || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF) || (cp >= 0x80 && cp < 0xA0))
            return false;
        i += static_cast<size_t>(more) + 1;
    }
    return true;
}

}  // namespace

int FuzzVgmWrite(const uint8_t* data, size_t size) {
    if (size > kFuzzMaxModuleBytes) return -1;
    if (size < 5) return 0;
    VgmExport e;
    e.loops = (data[0] & 1) != 0;
    const int field = (data[0] >> 2) % vgm::kGd3Fields;
    e.loopStart = static_cast<pc::Ticks>(Get24(data + 1)) * 64;
    size_t tagLength = std::min<size_t>(data[4], size - 5);
    e.tag[field].assign(reinterpret_cast<const char*>(data + 5), tagLength);
    pc::Ticks now = 0;
    for (size_t at = 5 + tagLength; at + kRecordBytes <= size; at += kRecordBytes) {
        now += Get24(data + at);
        if (now > kLongestExport) break;
        e.writes.push_back({now, data[at + 3], data[at + 4]});
    }
    e.end = std::min(now, kLongestExport);

    std::vector<uint8_t> file = BuildVgm(e);
    VgmSong song;
    std::string error;
    if (!ParseVgm(file, song, error)) std::abort();
    if (!song.warning.empty()) std::abort();
    if (song.ym3812Clock == 0) std::abort();
    if (song.writes.size() != e.writes.size()) std::abort();
    for (size_t i = 0; i < e.writes.size(); ++i) {
        const VgmWrite& got = song.writes[i];
        const VgmChipWrite& sent = e.writes[i];
        if (got.reg != sent.reg || got.value != sent.value || got.sample != VgmSampleAt(sent.time)) std::abort();
    }
    const pc::Ticks last = e.writes.empty() ? 0 : e.writes.back().time;
    const uint64_t total = VgmSampleAt(std::max(e.end, last));
    if (song.totalSamples != total) std::abort();
    // A loop that starts inside the file comes back at its own time; one at
    // or past the end is no loop.
    const uint64_t loopSample = VgmSampleAt(e.loopStart);
    const bool loops = e.loops && e.loopStart <= std::max(e.end, last) && loopSample < total;
    if (song.loops != loops) std::abort();
    if (loops && (song.loopSample != loopSample || song.loopSamples != total - loopSample)) std::abort();
    const bool anyTag = tagLength > 0;
    if (song.hasTag != anyTag) std::abort();
    if (anyTag && PlainUtf8(e.tag[field]) && song.tag[field] != e.tag[field]) std::abort();
    return 0;
}

#ifndef QVX_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzVgmWrite(data, size); }
#endif
