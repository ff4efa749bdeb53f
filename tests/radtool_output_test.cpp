// radtool never writes its output over its own input: every writing command,
// with the output naming the input file by the same path, another spelling
// of it, a hard link or a symbolic link, is refused as a usage error (exit
// 2) and the input keeps every byte.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/radtool_command.h"
#include "tools/radtool/commands.h"

namespace {

namespace fs = std::filesystem;

struct Writer {
    const char* name;
    int (*command)(int, char**);
    const char* input;  // copied into the test's folder as "in"
    std::vector<std::string> extra;
};

const Writer kWriters[] = {
    {"render a module", CmdRender, QVX_SOURCE_DIR "/fuzz/corpus/module/zedov.rad", {"--seconds", "1"}},
    {"render a VGM file", CmdRender, QVX_SOURCE_DIR "/fuzz/corpus/vgm/notes.vgm", {"--seconds", "1"}},
    {"vgm", CmdVgm, QVX_SOURCE_DIR "/fuzz/corpus/module/zedov.rad", {"--seconds", "1"}},
    {"build", CmdBuild, QVX_SOURCE_DIR "/music/songs/zedov.radsrc", {}},
};

struct OutputName {
    const char* name;
    const char* output;
    void (*make)();  // makes the output name, if it is one of its own
};

const OutputName kOutputs[] = {
    {"the same path", "in", [] {}},
    {"another spelling", "./sub/../in",
     [] { fs::create_directory("sub"); }},
    {"a hard link", "hard", [] { fs::create_hard_link("in", "hard"); }},
    {"a symbolic link", "soft", [] { fs::create_symlink("in", "soft"); }},
};

// Runs `w` with output `output`; its exit code, and what it said on
// standard error in `said`.
int RunWriter(const Writer& w, const std::string& output, std::string& said) {
    std::vector<std::string> args = {"in", "-o", output};
    args.insert(args.end(), w.extra.begin(), w.extra.end());
    std::fflush(stderr);
    int saved = dup(STDERR_FILENO);
    int fd = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDERR_FILENO);
    close(fd);
    int rc = test::RunCommand(w.command, args, "stdout.txt");
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::vector<uint8_t> bytes = test::ReadBytes("stderr.txt");
    said.assign(bytes.begin(), bytes.end());
    return rc;
}

class RadtoolOutput : public ::testing::Test {
protected:
    void SetUp() override {
        oldDir = fs::current_path();
        std::string pattern = ::testing::TempDir() + "radtool-out-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        fs::current_path(dir);
    }
    void TearDown() override {
        fs::current_path(oldDir);
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    fs::path oldDir, dir;
};

TEST_F(RadtoolOutput, OutputOverItsOwnInputIsRefusedAndTheInputKept) {
    for (const Writer& w : kWriters) {
        const std::vector<uint8_t> original = test::ReadBytes(w.input);
        ASSERT_FALSE(original.empty()) << w.input;
        for (const OutputName& o : kOutputs) {
            SCOPED_TRACE(std::string(w.name) + ", output " + o.name);
            for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
            fs::copy_file(w.input, "in");
            o.make();
            std::string said;
            EXPECT_EQ(RunWriter(w, o.output, said), 2);
            EXPECT_NE(said.find(std::string("the output ") + o.output + " is the input file in itself"),
                      std::string::npos)
                << said;
            EXPECT_EQ(test::ReadBytes("in"), original) << "the input changed";
        }
    }
}

// Another file, even one of the same content, is written as asked.
TEST_F(RadtoolOutput, AnotherFileIsWritten) {
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
        fs::copy_file(w.input, "in");
        fs::copy_file(w.input, "copy");
        std::string said;
        EXPECT_EQ(RunWriter(w, "copy", said), 0) << said;
        EXPECT_EQ(test::ReadBytes("in"), test::ReadBytes(w.input));
    }
}

}  // namespace
