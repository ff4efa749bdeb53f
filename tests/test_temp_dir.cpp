// Each test process writes its scratch files into a folder of its own,
// under TMPDIR (CTest points it into the build tree), removed at the end
// unless a test failed.
// CTest runs the tests side by side as separate processes, and a fixed
// name would let one test read another's half-written file.
// ::testing::TempDir() answers TEST_TMPDIR, so setting it before main is
// enough for every test that asks for a scratch folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct ProcessTempDir {
    std::string path;
    ProcessTempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/qvx-test-XXXXXX";
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(pattern).parent_path(), ignored);
        if (mkdtemp(pattern.data()) != nullptr) {  // otherwise TempDir() stays TMPDIR
            path = pattern;
            setenv("TEST_TMPDIR", path.c_str(), 1);
        }
    }
    // Kept for a look when a test failed, and named last.
    ~ProcessTempDir() {
        if (path.empty()) return;
        std::error_code ignored;
        if (::testing::UnitTest::GetInstance()->Failed() && !std::filesystem::is_empty(path, ignored)) {
            std::fprintf(stderr, "FAIL: the test's files are kept in %s\n", path.c_str());
            return;
        }
        std::filesystem::remove_all(path, ignored);
    }
};

ProcessTempDir processTempDir;

}  // namespace
