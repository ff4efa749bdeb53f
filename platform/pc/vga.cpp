// The VGA in colour text mode.
//
// Ports:
//   0x3C0  attribute controller: index and data share the port through a
//          flip-flop that every read of 0x3DA resets to "index". Index bits
//          0-4 select a register (0x00-0x0F palette, 0x10 mode control);
//          bit 5 (PAS) set gives the display back to the palette.
//   0x3C1  attribute controller data read.
//   0x3C7  write: DAC read index; read: DAC state (3 = read mode, 0 = write mode).
//   0x3C8  DAC write index (read: the index).
//   0x3C9  DAC data: red, green, blue in turn, 6 bits each; after the third
//          the index moves on to the next entry.
//   0x3D4/0x3D5  CRTC index/data: 0x0A cursor start (bit 5 = cursor off,
//          bits 0-4 first scan line), 0x0B cursor end (bits 0-4 last scan
//          line, bits 5-6 skew), 0x0E/0x0F cursor location high/low.
//   0x3DA  input status 1: bit 3 vertical retrace, bit 0 display disabled.
#include "platform/pc/vga.h"

#include <cstring>

namespace pc {
namespace {

constexpr uint16_t kAttrPort = 0x3C0;
constexpr uint16_t kAttrReadPort = 0x3C1;
constexpr uint16_t kDacReadIndexPort = 0x3C7;
constexpr uint16_t kDacWriteIndexPort = 0x3C8;
constexpr uint16_t kDacDataPort = 0x3C9;
constexpr uint16_t kCrtcIndexPort = 0x3D4;
constexpr uint16_t kCrtcDataPort = 0x3D5;
constexpr uint16_t kStatusPort = 0x3DA;

constexpr uint8_t kStatusRetrace = 0x08;
constexpr uint8_t kStatusDisplayOff = 0x01;
constexpr uint8_t kAttrModeControl = 0x10;
constexpr uint8_t kAttrRegisterMask = 0x1F;  // index bits 0-4
constexpr uint8_t kAttrPaletteEntries = 16;
constexpr uint8_t kCrtcCursorStart = 0x0A;
constexpr uint8_t kCrtcCursorEnd = 0x0B;
constexpr uint8_t kCrtcCursorHigh = 0x0E;
constexpr uint8_t kCrtcCursorLow = 0x0F;
constexpr uint8_t kSixBits = 0x3F;
constexpr uint8_t kDacStateRead = 3, kDacStateWrite = 0;

// Mode 3 as the BIOS sets it: attribute mode control 0x0C (line graphics,
// blink on), a cursor on scan lines 13-14 of the 16-line cell.
constexpr uint8_t kMode3AttrModeControl = 0x0C;
constexpr uint8_t kMode3CursorStart = 0x0D;
constexpr uint8_t kMode3CursorEnd = 0x0E;
constexpr uint8_t kMode3 = 3;
constexpr uint8_t kBlank = ' ';
constexpr uint8_t kLightGreyOnBlack = 0x07;

// Mode 3 scans 449 lines a frame at 70 Hz; the vertical retrace pulse is two
// of them.
constexpr Ticks kRetraceTicks = kPitHz * 2 / (kFrameHz * 449);

// Attribute controller palette of mode 3: text colours 0-15 on DAC entries.
constexpr uint8_t kMode3AttrPalette[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

VgaState vga;

constexpr Rgb6 EgaColour(int i) {
    // The 6-bit EGA colour number rgbRGB: bits 2,1,0 at 2/3 intensity (42),
    // bits 5,4,3 at 1/3 (21).
    return Rgb6{static_cast<uint8_t>(((i >> 2) & 1) * 42 + ((i >> 5) & 1) * 21),
                static_cast<uint8_t>(((i >> 1) & 1) * 42 + ((i >> 4) & 1) * 21),
                static_cast<uint8_t>((i & 1) * 42 + ((i >> 3) & 1) * 21)};
}

struct DefaultDac {
    Rgb6 entries[256];
    constexpr DefaultDac() : entries() {
        for (int i = 0; i < 64; ++i) entries[i] = EgaColour(i);
        for (int i = 64; i < 256; ++i) entries[i] = Rgb6{0, 0, 0};
    }
};
constexpr DefaultDac kDefault;

Ticks FrameStart(uint64_t frame) { return frame * kPitHz / kFrameHz; }
uint64_t FrameOf(Ticks t) {
    uint64_t f = t * kFrameHz / kPitHz;
    while (FrameStart(f + 1) <= t) ++f;
    while (f > 0 && FrameStart(f) > t) --f;
    return f;
}

uint8_t Status(Ticks now) {
    return InVerticalRetrace(now) ? (kStatusRetrace | kStatusDisplayOff) : 0;
}

Ticks NextStatusChange(Ticks now) {
    uint64_t f = FrameOf(now);
    Ticks end = FrameStart(f) + kRetraceTicks;
    return now < end ? end : FrameStart(f + 1);
}

uint8_t* DacComponent(Rgb6& e, uint8_t which) {
    return which == 0 ? &e.r : which == 1 ? &e.g : &e.b;
}

uint8_t VgaRead(uint16_t port) {
    switch (port) {
        case kStatusPort: {
            uint8_t status = Status(Now());
            bool polling = RepeatedRead(port);
            if (polling && status == vga.lastStatus) {
                // Polling for the other edge: sleep until it comes.
                WaitUntil(NextStatusChange(Now()));
                status = Status(Now());
            }
            // A tight polling loop on a real CPU never misses the 64 us
            // pulse; a host that oversleeps could. A retrace that began
            // since the last poll counts as seen.
            if (polling && !(vga.lastStatus & kStatusRetrace) && !(status & kStatusRetrace) &&
                FrameOf(Now()) > FrameOf(vga.lastStatusTime)) {
                status = kStatusRetrace | kStatusDisplayOff;
            }
            vga.lastStatus = status;
            vga.lastStatusTime = Now();
            vga.attrFlipFlopData = false;
            return status;
        }
        case kAttrPort:
            return vga.attrIndex;
        case kAttrReadPort: {
            uint8_t i = vga.attrIndex & kAttrRegisterMask;
            if (i < kAttrPaletteEntries) return vga.attrPalette[i];
            if (i == kAttrModeControl) return vga.attrModeControl;
            return 0;
        }
        case kDacReadIndexPort:
            return vga.dacStateRead ? kDacStateRead : kDacStateWrite;
        case kDacWriteIndexPort:
            return vga.dacWriteIndex;
        case kDacDataPort: {
            Rgb6& e = vga.dac[vga.dacReadIndex];
            uint8_t value = *DacComponent(e, vga.dacReadComponent);
            if (++vga.dacReadComponent == 3) {
                vga.dacReadComponent = 0;
                ++vga.dacReadIndex;
            }
            return value;
        }
        case kCrtcIndexPort:
            return vga.crtcIndex;
        case kCrtcDataPort:
            switch (vga.crtcIndex) {
                case kCrtcCursorStart: return vga.cursorStart;
                case kCrtcCursorEnd: return vga.cursorEnd;
                case kCrtcCursorHigh: return static_cast<uint8_t>(vga.cursorOffset >> 8);
                case kCrtcCursorLow: return static_cast<uint8_t>(vga.cursorOffset);
                default: return 0;
            }
        default:
            return 0xFF;
    }
}

void VgaWrite(uint16_t port, uint8_t value) {
    switch (port) {
        case kAttrPort:
            if (!vga.attrFlipFlopData) {
                vga.attrIndex = value;
            } else {
                uint8_t i = vga.attrIndex & kAttrRegisterMask;
                if (i < kAttrPaletteEntries) {
                    vga.attrPalette[i] = value & kSixBits;
                    ++vga.changeCount;
                } else if (i == kAttrModeControl) {
                    vga.attrModeControl = value;
                    ++vga.changeCount;
                }
            }
            vga.attrFlipFlopData = !vga.attrFlipFlopData;
            break;
        case kDacReadIndexPort:
            vga.dacReadIndex = value;
            vga.dacReadComponent = 0;
            vga.dacStateRead = true;
            break;
        case kDacWriteIndexPort:
            vga.dacWriteIndex = value;
            vga.dacWriteComponent = 0;
            vga.dacStateRead = false;
            break;
        case kDacDataPort:
            *DacComponent(vga.dacLatch, vga.dacWriteComponent) = value & kSixBits;
            if (++vga.dacWriteComponent == 3) {
                vga.dac[vga.dacWriteIndex] = vga.dacLatch;
                vga.dacWriteComponent = 0;
                ++vga.dacWriteIndex;
                ++vga.changeCount;
            }
            break;
        case kCrtcIndexPort:
            vga.crtcIndex = value;
            break;
        case kCrtcDataPort:
            switch (vga.crtcIndex) {
                case kCrtcCursorStart:
                    vga.cursorStart = value;
                    break;
                case kCrtcCursorEnd:
                    vga.cursorEnd = value;
                    break;
                case kCrtcCursorHigh:
                    vga.cursorOffset = static_cast<uint16_t>((vga.cursorOffset & 0x00FF) | (value << 8));
                    break;
                case kCrtcCursorLow:
                    vga.cursorOffset = static_cast<uint16_t>((vga.cursorOffset & 0xFF00) | value);
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
}

}  // namespace

VgaState& Vga() { return vga; }

void Mode3Defaults(VgaState& v) {
    for (int i = 0; i < kTextBytes; i += 2) {
        v.text[i] = kBlank;
        v.text[i + 1] = kLightGreyOnBlack;
    }
    std::memcpy(v.dac, kDefault.entries, sizeof v.dac);
    std::memcpy(v.attrPalette, kMode3AttrPalette, sizeof v.attrPalette);
    v.attrModeControl = kMode3AttrModeControl;
    v.cursorOffset = 0;
    v.cursorStart = kMode3CursorStart;
    v.cursorEnd = kMode3CursorEnd;
    v.mode = kMode3;
    ++v.changeCount;
}

void VgaSetMode3() { Mode3Defaults(vga); }

void VgaPowerOn() {
    vga = VgaState{};
    VgaSetMode3();  // the BIOS sets mode 3 at boot
    MapPorts(kAttrPort, kDacDataPort, VgaRead, VgaWrite);
    MapPorts(kCrtcIndexPort, kCrtcDataPort, VgaRead, VgaWrite);
    MapPorts(kStatusPort, kStatusPort, VgaRead, VgaWrite);
}

Ticks NextFrameStart(Ticks now) { return FrameStart(FrameOf(now) + 1); }

uint64_t FrameNumber(Ticks now) { return FrameOf(now); }

Ticks FrameStartTime(uint64_t frame) { return FrameStart(frame); }

bool InVerticalRetrace(Ticks now) { return now - FrameStart(FrameOf(now)) < kRetraceTicks; }

const Rgb6* DefaultDacTable() { return kDefault.entries; }
const uint8_t* Mode3AttributePalette() { return kMode3AttrPalette; }

}  // namespace pc
