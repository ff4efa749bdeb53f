// PNG files through libpng's simplified API, which does the setjmp error
// handling itself and reads every colour type as the format we ask for.
//
// A picture is made in memory and then written by us, not by libpng's file
// writer, which removes its output when a write fails: whatever was at the
// path before (a picture, a device node) must survive a failed write.
#include "frontends/picture/png_file.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace picture {

namespace {

// Temporary names tried before giving up (each taken only by a file that
// is there already).
constexpr int kTemporaryTries = 100;

std::string Reason(const char* what, const std::string& path, int error) {
    return std::string(what) + " " + path + ": " + std::strerror(error);
}

// Writes all of `bytes` to `fd`; 0 or the errno of the failure.
int WriteAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;
        done += static_cast<size_t>(n);
    }
    return 0;
}

int CloseChecked(int fd) {
    if (::close(fd) != 0 && errno != EINTR) return errno;
    return 0;
}

// Something that is not a regular file (a device, a FIFO, a terminal) is
// written in place: it cannot be replaced, and is never removed.
bool WriteInPlace(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = Reason("cannot write", path, errno);
        return false;
    }
    int failure = WriteAll(fd, bytes);
    int closeFailure = CloseChecked(fd);
    if (failure == 0) failure = closeFailure;
    if (failure != 0) {
        error = Reason("cannot write", path, failure);
        return false;
    }
    return true;
}

// A new file beside `path`, renamed over it once it is whole: a failure
// leaves `path` as it was, or absent when it was absent. `keepMode` is the
// replaced file's permission bits (-1: a new file's, after the umask).
bool ReplaceFile(const std::string& path, int keepMode, const std::vector<uint8_t>& bytes, std::string& error) {
    size_t slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < kTemporaryTries && fd < 0; ++attempt) {
        temporary = folder + "." + base + "." + std::to_string(::getpid()) + "." + std::to_string(attempt) + ".tmp";
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            error = Reason("cannot create", path, errno);
            return false;
        }
    }
    if (fd < 0) {
        error = Reason("cannot create", path, EEXIST);
        return false;
    }
    int failure = WriteAll(fd, bytes);
    if (failure == 0 && keepMode >= 0 && ::fchmod(fd, static_cast<mode_t>(keepMode)) != 0) failure = errno;
    int closeFailure = CloseChecked(fd);
    if (failure == 0) failure = closeFailure;
    if (failure == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) failure = errno;
    if (failure != 0) {
        ::unlink(temporary.c_str());
        error = Reason("cannot write", path, failure);
        return false;
    }
    return true;
}

}  // namespace

bool WriteFileSafely(const std::string& given, const std::vector<uint8_t>& bytes, std::string& error) {
    // A write past the file-size limit fails (EFBIG) instead of ending the
    // program with SIGXFSZ, so the temporary is removed and the error told.
    std::signal(SIGXFSZ, SIG_IGN);
    std::string path = given;
    struct stat st;
    bool exists = ::lstat(path.c_str(), &st) == 0;
    // A symbolic link is followed: what it names is written, the link stays.
    if (exists && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(given.c_str(), resolved) != nullptr) {
            path = resolved;
            exists = ::lstat(path.c_str(), &st) == 0;
        }
    }
    if (!exists) return ReplaceFile(path, -1, bytes, error);
    if (S_ISDIR(st.st_mode)) {
        error = given + " is a directory";
        return false;
    }
    if (!S_ISREG(st.st_mode)) return WriteInPlace(path, bytes, error);
    // A file the user may not write is not replaced behind its back.
    if (::access(path.c_str(), W_OK) != 0) {
        error = Reason("cannot write", given, errno);
        return false;
    }
    return ReplaceFile(path, static_cast<int>(st.st_mode & 07777), bytes, error);
}

bool WritePng(const std::string& path, const uint8_t* rgba, int width, int height, std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(image, size, 0, rgba, 0, nullptr)) {
        error = path + ": " + image.message;
        return false;
    }
    std::vector<uint8_t> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rgba, 0, nullptr)) {
        error = path + ": " + image.message;
        return false;
    }
    bytes.resize(size);
    return WriteFileSafely(path, bytes, error);
}

bool ReadPng(const std::string& path, RgbaImage& out, std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = path + ": " + image.message;
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.pixels.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
        error = path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

}  // namespace picture
