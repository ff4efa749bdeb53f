// What the application file's create does with whatever already has its
// name, each case run in a child process as the program would run it: the
// exit code, the report on standard output and what is on disk afterwards.
// Every child has a time bound, so a create that blocks (a FIFO) fails the
// test instead of hanging it. Then two runs at once, again and again: the
// file is always one run's whole output.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/answers.h"
#include "app/application_file.h"
#include "tests/app_file_fixture.h"

namespace {

using test::AppFileTest;

constexpr char kFileName[] = "AB-QVX.APP";
constexpr char kCreatePlace[] = "TextCreate AB-QVX.APP";
// Far beyond any case's real time, even on a loaded machine.
constexpr int kChildBoundMs = 20000;
constexpr long long kNoLimit = -1;

struct ChildEnd {
    bool hung = false;    // still running at the bound (then killed)
    int exitCode = -1;    // -1 when it did not exit
    int signal = 0;       // what ended it otherwise
    std::string output;   // standard output
};

// A child process running `body` with the program's own end (report on
// standard output, the error number as exit code); after `body` returns
// the child exits with 0.
struct Child {
    pid_t pid = -1;
    int output = -1;  // the reading end of its standard output
};

Child StartChild(const std::function<void()>& body) {
    Child c;
    int out[2];
    if (pipe(out) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return c;
    }
    std::fflush(stdout);
    c.pid = fork();
    if (c.pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        pc::SetExitHandler(nullptr);
        body();
        std::fflush(stdout);
        _exit(0);
    }
    close(out[1]);
    c.output = out[0];
    return c;
}

// Collects the child's output and end; kills it at the bound.
ChildEnd WaitChild(const Child& c, int boundMs = kChildBoundMs) {
    ChildEnd end;
    if (c.pid < 0) return end;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    auto msLeft = [&] {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        return left.count() > 0 ? static_cast<int>(left.count()) : 0;
    };
    for (;;) {
        pollfd p{c.output, POLLIN, 0};
        int ready = poll(&p, 1, msLeft());
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buffer[256];
        ssize_t n = read(c.output, buffer, sizeof buffer);
        if (n <= 0) break;
        end.output.append(buffer, static_cast<size_t>(n));
    }
    close(c.output);
    int status = 0;
    for (;;) {
        pid_t done = waitpid(c.pid, &status, WNOHANG);
        if (done == c.pid) break;
        if (msLeft() == 0) {
            end.hung = true;
            kill(c.pid, SIGKILL);
            waitpid(c.pid, &status, 0);
            return end;
        }
        usleep(1000);
    }
    if (WIFEXITED(status)) end.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
    return end;
}

std::string Report(int code) {
    char text[96];
    std::snprintf(text, sizeof text, "Runtime error %03d at %s.\r\n", code, kCreatePlace);
    return text;
}

std::string Report(int code, const char* place) {
    char text[96];
    std::snprintf(text, sizeof text, "Runtime error %03d at %s.\r\n", code, place);
    return text;
}

// What `path` is on disk, in words, with a regular file's bytes.
std::string Describe(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return "nothing";
    if (S_ISFIFO(st.st_mode)) return "a FIFO";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    if (S_ISDIR(st.st_mode)) return "a directory";
    if (S_ISCHR(st.st_mode)) return "a device";
    if (S_ISLNK(st.st_mode)) {
        char target[256] = {};
        ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        return "a link to " + std::string(target, n > 0 ? static_cast<size_t>(n) : 0);
    }
    std::string names = st.st_nlink > 1 ? " with " + std::to_string(st.st_nlink) + " names" : "";
    return "a file" + names + " of " + std::to_string(st.st_size) + " bytes: " + test::ReadWholeFile(path);
}

std::string AFile(const std::string& bytes) { return "a file of " + std::to_string(bytes.size()) + " bytes: " + bytes; }

void WriteFile(const char* path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// --- the cases ---

int fifoReader = -1;  // the reading end a case keeps open, or -1

struct Env {
    std::filesystem::path dir;  // the test's folder
    std::string runIn = ".";    // where the child runs, below it
    bool mounted = false;
};

struct FileCase {
    const char* name;
    // Prepares the folder; a non-empty answer skips the case with it.
    std::function<std::string(Env&)> setup;
    long long fileSizeLimit;  // kNoLimit: none
    int code;
    std::string report;
    std::string onDisk;      // what the file's name is afterwards
    const char* otherName;   // another path that must be as it was, or nullptr
    std::string otherOnDisk;
};

std::string Nothing(Env&) { return ""; }

std::string MountFullDisk(Env& env) {
    std::filesystem::create_directory(env.dir / "mnt");
    if (mount("tmpfs", (env.dir / "mnt").c_str(), "tmpfs", 0, "size=4k") != 0)
        return std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
    env.mounted = true;
    env.runIn = "mnt";
    // Filled to the last byte.
    int fd = open((env.dir / "mnt/filler").c_str(), O_WRONLY | O_CREAT, 0644);
    char block[512] = {};
    while (write(fd, block, sizeof block) > 0) {
    }
    while (write(fd, block, 1) > 0) {
    }
    close(fd);
    return "";
}

TEST_F(AppFileTest, WhateverHasTheNameEndsAsTheTableSays) {
    const std::string whole = test::ExpectedApplicationFile({});
    const FileCase cases[] = {
        {"no file yet", Nothing, kNoLimit, 0, "", AFile(whole), nullptr, ""},
        {"a longer file: emptied and written",
         [](Env&) {
             WriteFile(kFileName, std::string(1000, 'x'));
             return std::string();
         },
         kNoLimit, 0, "", AFile(whole), nullptr, ""},
        {"a FIFO without a reader",
         [](Env&) {
             mkfifo(kFileName, 0666);
             return std::string();
         },
         kNoLimit, 5, Report(5), "a FIFO", nullptr, ""},
        {"a FIFO with a reader waiting",
         [](Env&) {
             mkfifo(kFileName, 0666);
             fifoReader = open(kFileName, O_RDONLY | O_NONBLOCK);
             return std::string();
         },
         kNoLimit, 5, Report(5), "a FIFO", nullptr, ""},
        {"a socket",
         [](Env&) {
             int s = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::strcpy(address.sun_path, kFileName);
             int bound = bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
             close(s);
             return bound == 0 ? std::string() : std::string("cannot bind a socket: ") + std::strerror(errno);
         },
         kNoLimit, 5, Report(5), "a socket", nullptr, ""},
        {"a second name of another file",
         [](Env&) {
             WriteFile("other.txt", "the other file");
             return link("other.txt", kFileName) == 0 ? std::string() : std::string(std::strerror(errno));
         },
         kNoLimit, 5, Report(5), "a file with 2 names of 14 bytes: the other file", "other.txt",
         "a file with 2 names of 14 bytes: the other file"},
        {"a symbolic link to a file",
         [](Env&) {
             WriteFile("target.txt", "precious");
             symlink("target.txt", kFileName);
             return std::string();
         },
         kNoLimit, 5, Report(5), "a link to target.txt", "target.txt", AFile("precious")},
        {"a directory",
         [](Env&) {
             std::filesystem::create_directory(kFileName);
             return std::string();
         },
         kNoLimit, 5, Report(5), "a directory", nullptr, ""},
        {"a read-only file",
         [](Env&) {
             WriteFile(kFileName, "keep me");
             chmod(kFileName, 0444);
             return std::string();
         },
         kNoLimit, 5, Report(5), AFile("keep me"), nullptr, ""},
        {"a device that is always full",
         [](Env&) {
             constexpr unsigned kMemoryDevices = 1, kFullDevice = 7;
             if (mknod(kFileName, S_IFCHR | 0666, makedev(kMemoryDevices, kFullDevice)) != 0)
                 return std::string("cannot make a device here: ") + std::strerror(errno);
             return std::string();
         },
         kNoLimit, 5, Report(5), "a device", nullptr, ""},
        {"a full disk", MountFullDisk, kNoLimit, 101, Report(101, "TextWriteLine AB-QVX.APP line 5"), AFile(""), nullptr,
         ""},
        // The third 128-byte flush crosses the limit: 44 of its bytes fit.
        {"a file-size limit of 300 bytes", Nothing, 300, 101, Report(101, "TextWriteLine AB-QVX.APP line 16"),
         AFile(whole.substr(0, 300)), nullptr, ""},
        {"a file-size limit of 0", Nothing, 0, 101, Report(101, "TextWriteLine AB-QVX.APP line 5"), AFile(""),
         nullptr, ""},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::current_path(dir);
        for (const auto& entry : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(entry.path());
        Env env{dir};
        std::string skip = c.setup(env);
        if (!skip.empty()) {
            std::printf("case left out, %s: %s\n", c.name, skip.c_str());
            continue;
        }
        std::filesystem::current_path(dir / env.runIn);
        long long limit = c.fileSizeLimit;
        ChildEnd end = WaitChild(StartChild([limit] {
            if (limit != kNoLimit) {
                rlimit r{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
                setrlimit(RLIMIT_FSIZE, &r);
            }
            Answers[6] = Str("AB");
            WriteApplicationFile();
        }));
        EXPECT_FALSE(end.hung) << "the run did not end within " << kChildBoundMs << " ms";
        EXPECT_EQ(end.signal, 0) << "ended by signal " << end.signal;
        EXPECT_EQ(end.exitCode, c.code);
        EXPECT_EQ(end.output, c.report);
        EXPECT_EQ(Describe(kFileName), c.onDisk);
        if (c.otherName) {
            EXPECT_EQ(Describe(c.otherName), c.otherOnDisk);
        }
        if (fifoReader >= 0) {
            char byte;
            ssize_t n = read(fifoReader, &byte, 1);
            EXPECT_LE(n, 0) << "the FIFO's reader got bytes";
            close(fifoReader);
            fifoReader = -1;
        }
        std::filesystem::current_path(dir);
        if (env.mounted) umount2((dir / "mnt").c_str(), MNT_DETACH);
    }
}

// Two runs of the program in one folder at the same moment, one with short
// answers and one with long ones: each ends with 0 and the file is one of
// the two whole outputs, never a splice of both.
TEST_F(AppFileTest, TwoRunsAtOnceLeaveOneRunsWholeFile) {
    std::array<std::string, 12> shortAnswers{};
    shortAnswers[6] = "AB";
    std::array<std::string, 12> longAnswers;
    for (int i = 0; i < 12; ++i) longAnswers[i] = std::string(40, static_cast<char>('a' + i));
    longAnswers[6] = "AB";
    const std::string shortFile = test::ExpectedApplicationFile(shortAnswers);
    const std::string longFile = test::ExpectedApplicationFile(longAnswers);
    constexpr int kRaces = 200;
    int shortWon = 0, longWon = 0;
    for (int race = 0; race < kRaces; ++race) {
        SCOPED_TRACE(::testing::Message() << "race " << race);
        // Both children wait on the same pipe and go when it is closed.
        int start[2];
        ASSERT_EQ(pipe(start), 0);
        auto run = [&](const std::array<std::string, 12>& answers) {
            return [&answers, &start] {
                close(start[1]);
                char byte;
                while (read(start[0], &byte, 1) < 0 && errno == EINTR) {
                }
                test::SetAnswers(answers);
                WriteApplicationFile();
            };
        };
        Child shortRun = StartChild(run(shortAnswers));
        Child longRun = StartChild(run(longAnswers));
        close(start[0]);
        close(start[1]);
        for (const Child* c : {&shortRun, &longRun}) {
            ChildEnd end = WaitChild(*c);
            EXPECT_FALSE(end.hung);
            EXPECT_EQ(end.signal, 0);
            EXPECT_EQ(end.exitCode, 0);
            EXPECT_EQ(end.output, "");
        }
        std::string file = test::ReadWholeFile(kFileName);
        if (file == shortFile) {
            ++shortWon;
        } else if (file == longFile) {
            ++longWon;
        } else {
            FAIL() << "a spliced file of " << file.size() << " bytes:\n" << file;
        }
        // Every other race begins with the last race's file there.
        if (race % 2 == 1) std::filesystem::remove(kFileName);
    }
    std::printf("short run's file %d times, long run's %d times\n", shortWon, longWon);
}

}  // namespace
