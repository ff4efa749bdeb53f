// The fuzz targets' bodies, one a file (fuzz/fuzz_*.cpp). Each file also
// gives libFuzzer its entry point, unless QVX_FUZZ_NO_ENTRY is defined: the
// regression test then runs the kept inputs through the same bodies in the
// ordinary build and under the sanitizers.
#pragma once
#include <cstddef>
#include <cstdint>

// The player: bytes started as a module and played for 20 s.
int FuzzModule(const uint8_t* data, size_t size);
// radtool source: a module read into source; what it accepts must rebuild
// byte for byte.
int FuzzSourceDecode(const uint8_t* data, size_t size);
// radtool build: text parsed as module source and encoded.
int FuzzSourceParse(const uint8_t* data, size_t size);
// radtool render: bytes read as a VGM file.
int FuzzVgm(const uint8_t* data, size_t size);
// qvxapp --view and the page's preview: bytes read as ANSI art and drawn.
int FuzzAnsi(const uint8_t* data, size_t size);
// qvxapp --keys: bytes as one SECONDS:KEYS item, parsed and typed.
int FuzzKeys(const uint8_t* data, size_t size);
// radtool vgm: bytes as the VGM writer's input, built and read back.
int FuzzVgmWrite(const uint8_t* data, size_t size);

// Each input's size limit (libFuzzer's -max_len): the module loader's.
constexpr size_t kFuzzMaxModuleBytes = 65528;
// The ANSI target's: enough for kMaxRows rows of text with colours.
constexpr size_t kFuzzMaxArtBytes = 262144;
// The key script's: up to a thousand keys, each typed on the virtual clock.
constexpr size_t kFuzzMaxKeyScriptBytes = 1024;
