// A failed create, write or close of the application file ends the program
// with the run-time error report: through the injected faults of the file
// layer, through real failures on disk, and once for real in a child
// process (report on standard output, exit code).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/application_file.h"
#include "app/answers.h"
#include "platform/dos_errors.h"
#include "platform/pc/file_faults.h"
#include "tests/app_file_fixture.h"

namespace {

using pc::TextFileOp;
using test::AppFileTest;
using test::ProgramEnd;

constexpr char kFileName[] = "AB-QVX.APP";

bool hookRan = false;
void RecordingExitHook() { hookRan = true; }

std::string Report(int code, const std::string& place) {
    char text[128];
    std::snprintf(text, sizeof text, "Runtime error %03d at %s.\r\n", code, place.c_str());
    return text;
}

// Runs WriteApplicationFile with the abbreviation AB and every other answer
// empty; returns how the program ended.
ProgramEnd WriteExpectingEnd() {
    Answers[6] = Str("AB");
    hookRan = false;
    ExitHook = RecordingExitHook;
    try {
        WriteApplicationFile();
    } catch (const ProgramEnd& end) {
        return end;
    }
    ADD_FAILURE() << "WriteApplicationFile returned";
    return ProgramEnd(0, "");
}

struct FaultCase {
    TextFileOp op;
    int hostErrno;
    uint32_t afterBytes;
    int code;
    const char* place;
    int bytesOnDisk;  // -1: no file
};

// With every answer empty the 385 bytes go out in flushes of 128: the first
// ends on the CR of line 5, the second in the label of line 13, the third on
// the CR of line 16; TextClose writes the last byte.
const FaultCase kFaultCases[] = {
    {TextFileOp::Create, EMFILE, 0, 4, "TextCreate AB-QVX.APP", -1},
    {TextFileOp::Create, ENFILE, 0, 4, "TextCreate AB-QVX.APP", -1},
    {TextFileOp::Create, ENOENT, 0, 3, "TextCreate AB-QVX.APP", -1},
    {TextFileOp::Create, EACCES, 0, 5, "TextCreate AB-QVX.APP", -1},
    {TextFileOp::Create, EISDIR, 0, 5, "TextCreate AB-QVX.APP", -1},
    {TextFileOp::Create, ENOSPC, 0, 5, "TextCreate AB-QVX.APP", -1},  // directory full
    {TextFileOp::Create, EROFS, 0, 150, "TextCreate AB-QVX.APP", -1},
    {TextFileOp::Create, ENXIO, 0, 152, "TextCreate AB-QVX.APP", -1},
    {TextFileOp::Create, EIO, 0, 162, "TextCreate AB-QVX.APP", -1},
    {TextFileOp::Write, ENOSPC, 0, 101, "TextWriteLine AB-QVX.APP line 5", 0},
    {TextFileOp::Write, 0, 200, 101, "TextWrite AB-QVX.APP line 13", 200},  // short write, no error
    {TextFileOp::Write, EIO, 128, 160, "TextWrite AB-QVX.APP line 13", 128},
    {TextFileOp::Write, EFBIG, 300, 101, "TextWriteLine AB-QVX.APP line 16", 300},
    {TextFileOp::Write, EDQUOT, 384, 101, "TextClose AB-QVX.APP", 384},
    {TextFileOp::Write, EROFS, 0, 150, "TextWriteLine AB-QVX.APP line 5", 0},
    {TextFileOp::Close, EIO, 0, 160, "TextClose AB-QVX.APP", 385},
    {TextFileOp::Close, ENOSPC, 0, 101, "TextClose AB-QVX.APP", 385},
};

TEST_F(AppFileTest, InjectedFaultsEndWithTheReport) {
    const std::string whole = test::ExpectedApplicationFile({});
    for (const FaultCase& c : kFaultCases) {
        SCOPED_TRACE(::testing::Message() << "op " << int(c.op) << " errno " << c.hostErrno << " after "
                                          << c.afterBytes);
        std::filesystem::remove(kFileName);
        pc::InjectTextFileFault(c.op, c.hostErrno, c.afterBytes);
        ProgramEnd end = WriteExpectingEnd();
        EXPECT_EQ(end.code, c.code);
        EXPECT_EQ(end.report, Report(c.code, c.place));
        EXPECT_TRUE(hookRan) << "exit hooks run before the report";
        if (c.bytesOnDisk < 0) {
            EXPECT_FALSE(std::filesystem::exists(kFileName));
        } else {
            // What reached the disk stays there.
            EXPECT_EQ(test::ReadWholeFile(kFileName), whole.substr(0, static_cast<size_t>(c.bytesOnDisk)));
        }
    }
}

// After a failure has been reported nothing of it is left pending: the next
// file is written in full.
TEST_F(AppFileTest, NextFileAfterAReportedFailureIsWritten) {
    pc::InjectTextFileFault(TextFileOp::Write, ENOSPC, 0);
    WriteExpectingEnd();
    WriteApplicationFile();
    EXPECT_EQ(test::ReadWholeFile(kFileName), test::ExpectedApplicationFile({}));
}

TEST_F(AppFileTest, ReadOnlyFileOfThatNameIsAccessDeniedAndKept) {
    {
        std::ofstream old(kFileName);
        old << "keep me";
    }
    ASSERT_EQ(chmod(kFileName, 0444), 0);
    ProgramEnd end = WriteExpectingEnd();
    EXPECT_EQ(end.code, 5);
    EXPECT_EQ(end.report, Report(5, "TextCreate AB-QVX.APP"));
    EXPECT_EQ(test::ReadWholeFile(kFileName), "keep me");
}

TEST_F(AppFileTest, DirectoryOfThatNameIsAccessDenied) {
    ASSERT_TRUE(std::filesystem::create_directory(kFileName));
    ProgramEnd end = WriteExpectingEnd();
    EXPECT_EQ(end.code, 5);
    EXPECT_EQ(end.report, Report(5, "TextCreate AB-QVX.APP"));
}

// A symbolic link named like the file is never followed: to a file (kept
// as it was), to a file that does not exist (not created), to a
// directory, to itself. Each is access denied.
TEST_F(AppFileTest, SymbolicLinkOfThatNameIsAccessDeniedAndItsTargetUntouched) {
    struct Case {
        const char* name;
        const char* target;
        bool targetIsFile;
    } cases[] = {
        {"to a file", "victim.txt", true},
        {"dangling", "nowhere/new.txt", false},
        {"dangling in this folder", "created.txt", false},
        {"to a directory", ".", false},
        {"to itself", kFileName, false},
    };
    {
        std::ofstream victim("victim.txt");
        victim << "precious";
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(symlink(c.target, kFileName), 0);
        ProgramEnd end = WriteExpectingEnd();
        EXPECT_EQ(end.code, 5);
        EXPECT_EQ(end.report, Report(5, "TextCreate AB-QVX.APP"));
        EXPECT_TRUE(hookRan);
        struct stat st;
        ASSERT_EQ(lstat(kFileName, &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link itself was replaced";
        ASSERT_EQ(unlink(kFileName), 0);
    }
    EXPECT_EQ(test::ReadWholeFile("victim.txt"), "precious");
    EXPECT_FALSE(std::filesystem::exists("created.txt"));
    EXPECT_FALSE(std::filesystem::exists("nowhere"));
}

TEST_F(AppFileTest, RemovedCurrentDirectoryIsPathNotFound) {
    std::filesystem::create_directory("gone");
    std::filesystem::current_path("gone");
    ASSERT_EQ(rmdir((dir / "gone").c_str()), 0);
    ProgramEnd end = WriteExpectingEnd();
    EXPECT_EQ(end.code, 3);
    EXPECT_EQ(end.report, Report(3, "TextCreate AB-QVX.APP"));
}

// The descriptor limit goes back up before the end is thrown: the run
// time (and a sanitizer's) may need a descriptor to raise an exception.
rlimit savedFileLimit;
[[noreturn]] void RestoreLimitThenEnd(uint8_t code, const char* report) {
    setrlimit(RLIMIT_NOFILE, &savedFileLimit);
    test::ThrowProgramEnd(code, report);
}

TEST_F(AppFileTest, NoHandleLeftIsTooManyOpenFiles) {
    rlimit& saved = savedFileLimit;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    pc::SetExitHandler(RestoreLimitThenEnd);
    int lowestFree = dup(0);
    ASSERT_GE(lowestFree, 0);
    close(lowestFree);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(lowestFree);  // every further open fails
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    ProgramEnd end = WriteExpectingEnd();
    setrlimit(RLIMIT_NOFILE, &saved);
    pc::SetExitHandler(test::ThrowProgramEnd);
    EXPECT_EQ(end.code, 4);
    EXPECT_EQ(end.report, Report(4, "TextCreate AB-QVX.APP"));
}

// A small file system of our own (needs the right to mount: root).
class MountedDirTest : public AppFileTest {
protected:
    bool MountTmpfs(unsigned long flags, const char* options) {
        std::filesystem::create_directory(dir / "mnt");
        if (mount("tmpfs", (dir / "mnt").c_str(), "tmpfs", flags, options) != 0) return false;
        mounted = true;
        std::filesystem::current_path(dir / "mnt");
        return true;
    }
    void TearDown() override {
        std::filesystem::current_path(dir);
        if (mounted) umount2((dir / "mnt").c_str(), MNT_DETACH);
        AppFileTest::TearDown();
    }
    bool mounted = false;
};

TEST_F(MountedDirTest, FullDiskIsADiskWriteErrorAndKeepsWhatFitted) {
    if (!MountTmpfs(0, "size=4k")) GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    // Fill the file system to the last byte.
    {
        int fd = open("filler", O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        char block[512] = {};
        while (write(fd, block, sizeof block) > 0) {
        }
        while (write(fd, block, 1) > 0) {
        }
        close(fd);
    }
    ProgramEnd end = WriteExpectingEnd();
    EXPECT_EQ(end.code, 101);
    EXPECT_EQ(end.report, Report(101, "TextWriteLine AB-QVX.APP line 5"));
    EXPECT_TRUE(std::filesystem::exists(kFileName)) << "the file is not removed";
}

TEST_F(MountedDirTest, ReadOnlyFileSystemIsWriteProtected) {
    if (!MountTmpfs(MS_RDONLY, "size=4k")) GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    ProgramEnd end = WriteExpectingEnd();
    EXPECT_EQ(end.code, 150);
    EXPECT_EQ(end.report, Report(150, "TextCreate AB-QVX.APP"));
}

// The real end, in a child process: the exit hooks, then the report on
// standard output, and the error number as the exit code.
TEST_F(AppFileTest, ReportGoesToStandardOutputWithTheExitCode) {
    {
        std::ofstream old(kFileName);
    }
    ASSERT_EQ(chmod(kFileName, 0444), 0);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    std::fflush(stdout);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        pc::SetExitHandler(nullptr);  // the program's own end
        Answers[6] = Str("AB");
        WriteApplicationFile();
        _exit(99);  // not reached
    }
    close(out[1]);
    std::string output;
    char buffer[256];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 5);
    EXPECT_EQ(output, "Runtime error 005 at TextCreate AB-QVX.APP.\r\n");
}

struct ErrnoCase {
    int hostErrno;
    DosFileOp op;
    uint16_t dos;
};

const ErrnoCase kErrnoCases[] = {
    {0, DosFileOp::Write, 0},
    {ENOENT, DosFileOp::Open, 2},        {ENOENT, DosFileOp::Create, 3},     {ENOTDIR, DosFileOp::Open, 3},
    {ENOTDIR, DosFileOp::Create, 3},     {ENAMETOOLONG, DosFileOp::Create, 3},
    {EMFILE, DosFileOp::Open, 4},        {ENFILE, DosFileOp::Create, 4},
    {EACCES, DosFileOp::Create, 5},      {EPERM, DosFileOp::Create, 5},      {EISDIR, DosFileOp::Create, 5},
    {EBADF, DosFileOp::Write, 6},        {ENOMEM, DosFileOp::Open, 8},
    {ENOSPC, DosFileOp::Write, 101},     {ENOSPC, DosFileOp::Close, 101},    {ENOSPC, DosFileOp::Create, 5},
    {EFBIG, DosFileOp::Write, 101},      {EDQUOT, DosFileOp::Write, 101},
    {EROFS, DosFileOp::Create, 150},     {EROFS, DosFileOp::Write, 150},
    {ENODEV, DosFileOp::Open, 151},      {ENXIO, DosFileOp::Open, 152},      {ENOMEDIUM, DosFileOp::Read, 152},
    {ESPIPE, DosFileOp::Seek, 156},      {EMEDIUMTYPE, DosFileOp::Open, 157},
    {EIO, DosFileOp::Write, 160},        {EIO, DosFileOp::Close, 160},       {EIO, DosFileOp::Read, 161},
    {EIO, DosFileOp::Create, 162},       {EINVAL, DosFileOp::Write, 162},    {EXDEV, DosFileOp::Open, 162},
};

TEST(DosErrors, HostErrorsMapToDosNumbers) {
    for (const ErrnoCase& c : kErrnoCases)
        EXPECT_EQ(DosErrorFromErrno(c.hostErrno, c.op), c.dos) << "errno " << c.hostErrno << " op " << int(c.op);
}

}  // namespace
