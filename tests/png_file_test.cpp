// Writing a picture never loses what was at its path: for each kind of
// thing already there (nothing, a picture, a link, a device, a FIFO, a
// directory) and each way a write fails (a full disk, the file-size limit),
// what WritePng answers and what is there afterwards, with no temporary
// file left beside it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "frontends/picture/png_file.h"

namespace {

constexpr int kSide = 4;  // a picture small enough for any pipe's buffer
constexpr char kTarget[] = "shot.png";

std::vector<uint8_t> Pixels() {
    std::vector<uint8_t> rgba(kSide * kSide * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i * 37);
    return rgba;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
    {
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }
    chmod(path.c_str(), mode);
}

// What `path` is, in words: a regular file that is this test's picture
// (with its permissions), or its bytes.
std::string Describe(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return "nothing";
    if (S_ISFIFO(st.st_mode)) return "a FIFO";
    if (S_ISDIR(st.st_mode)) return "a directory";
    if (S_ISCHR(st.st_mode)) return "a device";
    if (S_ISLNK(st.st_mode)) {
        char target[256] = {};
        ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        return "a link to " + std::string(target, n > 0 ? static_cast<size_t>(n) : 0);
    }
    picture::RgbaImage image;
    std::string error;
    char mode[8];
    std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(st.st_mode & 0777));
    if (picture::ReadPng(path, image, error))
        return image.pixels == Pixels() ? std::string("the picture, mode ") + mode : "another picture";
    return "a file: " + ReadAll(path);
}

struct Folder {
    std::filesystem::path dir;
    std::string target;       // the path written
    std::string look;         // the path whose state is checked, when not the target
    bool mounted = false;
    int reader = -1;          // a FIFO's reading end
    rlimit savedSizeLimit{};
    bool sizeLimited = false;
};

struct PngCase {
    const char* name;
    std::function<std::string(Folder&)> setup;  // a non-empty answer skips the case
    bool written;
    std::string error;  // the reason, with FOLDER for the case's folder
    std::string after;  // what the checked path is afterwards
};

std::string Fill(const std::filesystem::path& file) {
    int fd = open(file.c_str(), O_WRONLY | O_CREAT, 0644);
    char block[512] = {};
    while (write(fd, block, sizeof block) > 0) {
    }
    while (write(fd, block, 1) > 0) {
    }
    close(fd);
    return "";
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

TEST(PngFile, AFailedWriteLeavesWhatWasThere) {
    const std::string older = "an older picture";
    const PngCase cases[] = {
        {"nothing there", [](Folder&) { return std::string(); }, true, "", "the picture, mode 644"},
        {"an older file, its mode kept",
         [&](Folder& f) {
             WriteFile(f.target, older, 0640);
             return std::string();
         },
         true, "", "the picture, mode 640"},
        {"a read-only file",
         [&](Folder& f) {
             if (geteuid() == 0) return std::string("root may write any file");
             WriteFile(f.target, older, 0444);
             return std::string();
         },
         false, "cannot write FOLDER/shot.png: Permission denied", "a file: " + older},
        {"a symbolic link to an older file: the file is replaced, the link kept",
         [&](Folder& f) {
             WriteFile((f.dir / "real.png").string(), older, 0600);
             symlink("real.png", f.target.c_str());
             f.look = (f.dir / "real.png").string();
             return std::string();
         },
         true, "", "the picture, mode 600"},
        {"the link itself stays a link",
         [&](Folder& f) {
             WriteFile((f.dir / "real.png").string(), older);
             symlink("real.png", f.target.c_str());
             return std::string();
         },
         true, "", "a link to real.png"},
        {"a dangling symbolic link",
         [](Folder& f) {
             symlink("nowhere/real.png", f.target.c_str());
             return std::string();
         },
         false, "cannot write FOLDER/shot.png: No such file or directory", "a link to nowhere/real.png"},
        {"a directory",
         [](Folder& f) {
             std::filesystem::create_directory(f.target);
             return std::string();
         },
         false, "FOLDER/shot.png is a directory", "a directory"},
        {"a folder that is not there",
         [](Folder& f) {
             f.target = (f.dir / "none" / kTarget).string();
             return std::string();
         },
         false, "cannot create FOLDER/none/shot.png: No such file or directory", "nothing"},
        {"a device that is always full",
         [](Folder& f) {
             constexpr unsigned kMemoryDevices = 1, kFullDevice = 7;
             if (mknod(f.target.c_str(), S_IFCHR | 0666, makedev(kMemoryDevices, kFullDevice)) != 0)
                 return std::string("cannot make a device here: ") + std::strerror(errno);
             int probe = open(f.target.c_str(), O_WRONLY);
             if (probe < 0) return std::string("devices do not open here: ") + std::strerror(errno);
             close(probe);
             return std::string();
         },
         false, "cannot write FOLDER/shot.png: No space left on device", "a device"},
        {"a FIFO with a reader",
         [](Folder& f) {
             mkfifo(f.target.c_str(), 0666);
             f.reader = open(f.target.c_str(), O_RDONLY | O_NONBLOCK);
             return std::string();
         },
         true, "", "a FIFO"},
        {"a full disk with an older picture",
         [&](Folder& f) {
             std::filesystem::create_directory(f.dir / "mnt");
             if (mount("tmpfs", (f.dir / "mnt").c_str(), "tmpfs", 0, "size=16k") != 0)
                 return std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
             f.mounted = true;
             f.target = (f.dir / "mnt" / kTarget).string();
             WriteFile(f.target, older);
             return Fill(f.dir / "mnt" / "filler");
         },
         false, "cannot write FOLDER/mnt/shot.png: No space left on device", "a file: " + older},
        {"the file-size limit with an older picture",
         [&](Folder& f) {
             WriteFile(f.target, older);
             getrlimit(RLIMIT_FSIZE, &f.savedSizeLimit);
             rlimit tight = f.savedSizeLimit;
             tight.rlim_cur = 10;
             f.sizeLimited = setrlimit(RLIMIT_FSIZE, &tight) == 0;
             return std::string();
         },
         false, "cannot write FOLDER/shot.png: File too large", "a file: " + older},
    };
    for (const PngCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string pattern = ::testing::TempDir() + "png-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Folder f;
        f.dir = pattern;
        f.target = (f.dir / kTarget).string();
        std::string skip = c.setup(f);
        if (skip.empty()) {
            std::string error;
            bool written = picture::WritePng(f.target, Pixels().data(), kSide, kSide, error);
            if (f.sizeLimited) setrlimit(RLIMIT_FSIZE, &f.savedSizeLimit);
            EXPECT_EQ(written, c.written) << error;
            EXPECT_EQ(error, Replace(c.error, "FOLDER", f.dir.string()));
            EXPECT_EQ(Describe(f.look.empty() ? f.target : f.look), c.after);
            if (f.reader >= 0) {
                std::string piped(4096, '\0');
                ssize_t n = read(f.reader, piped.data(), piped.size());
                piped.resize(n > 0 ? static_cast<size_t>(n) : 0);
                EXPECT_EQ(piped.substr(0, 4), "\x89PNG") << "the reader got the picture";
                close(f.reader);
            }
            // No temporary stays beside the target.
            std::filesystem::path folder = std::filesystem::path(f.target).parent_path();
            if (std::filesystem::is_directory(folder)) {
                for (const auto& entry : std::filesystem::directory_iterator(folder))
                    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
            }
        } else {
            std::printf("case left out, %s: %s\n", c.name, skip.c_str());
        }
        if (f.mounted) umount2((f.dir / "mnt").c_str(), MNT_DETACH);
        std::error_code ignored;
        std::filesystem::remove_all(f.dir, ignored);
    }
}

}  // namespace
