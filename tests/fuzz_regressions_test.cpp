// Every input kept for the fuzzers, the seeds of fuzz/corpus/<target>/ and
// the inputs that once found a fault in fuzz/regressions/<target>/, run
// through the fuzz targets' own bodies: in the ordinary build and under the
// sanitizers, so a fixed fault stays fixed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_targets.h"

namespace {

namespace fs = std::filesystem;

struct Target {
    const char* name;
    int (*body)(const uint8_t*, size_t);
};

const Target kTargets[] = {
    {"module", FuzzModule},
    {"source_decode", FuzzSourceDecode},
    {"source_parse", FuzzSourceParse},
    {"vgm", FuzzVgm},
    {"ansi", FuzzAnsi},
    {"keys", FuzzKeys},
    {"vgm_write", FuzzVgmWrite},
};

class FuzzInputs : public testing::TestWithParam<Target> {};

TEST_P(FuzzInputs, KeptInputsRunCleanly) {
    const Target& t = GetParam();
    int inputs = 0;
    for (const char* kind : {"corpus", "regressions"}) {
        fs::path dir = fs::path(QVX_SOURCE_DIR) / "fuzz" / kind / t.name;
        ASSERT_TRUE(fs::is_directory(dir)) << dir;
        for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
            if (!e.is_regular_file() || e.path().filename().string()[0] == '.') continue;
            SCOPED_TRACE(e.path().string());
            std::ifstream f(e.path(), std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
            EXPECT_EQ(t.body(bytes.data(), bytes.size()), 0);
            ++inputs;
        }
    }
    EXPECT_GT(inputs, 0) << "no seeds for " << t.name;
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzInputs, testing::ValuesIn(kTargets),
                         [](const testing::TestParamInfo<Target>& param) { return std::string(param.param.name); });

}  // namespace
