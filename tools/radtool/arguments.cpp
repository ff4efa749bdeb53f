#include "tools/radtool/arguments.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "cli/command_line.h"
#include "tools/radtool/module_session.h"

CLI::Validator NumberUpTo(double max, double min) {
    char text[96];
    if (min > 0) std::snprintf(text, sizeof text, "takes a number from %g to %g", min, max);
    else std::snprintf(text, sizeof text, "takes a number above 0 up to %g", max);
    std::string description = text;
    return CLI::Validator(
        [max, min, description](std::string& value) -> std::string {
            double v = 0;
            if (!ParseSeconds(value.c_str(), max, v) || v < min) return description + ", not '" + value + "'";
            return std::string();
        },
        "", "NumberUpTo");
}

CLI::Validator WholeNumberFrom(int min, int max) {
    char text[96];
    std::snprintf(text, sizeof text, "takes a whole number from %d to %d", min, max);
    std::string description = text;
    return CLI::Validator(
        [min, max, description](std::string& value) -> std::string {
            char* end = nullptr;
            long v = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || v < min || v > max) return description + ", not '" + value + "'";
            return std::string();
        },
        "", "WholeNumberFrom");
}

int RefuseOutputOverInput(const CLI::App& app, const std::string& input, const std::string& output) {
    struct stat in {}, out {};
    if (stat(input.c_str(), &in) != 0 || stat(output.c_str(), &out) != 0) return cli::kGoOn;
    if (in.st_dev != out.st_dev || in.st_ino != out.st_ino) return cli::kGoOn;
    return cli::UsageError(app, "the output " + output + " is the input file " + input +
                                    " itself; write to another file");
}

bool ReadInputFile(const std::string& path, size_t limit, std::vector<uint8_t>& bytes, size_t& fileSize,
                   std::string& error) {
    bytes.clear();
    fileSize = 0;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = cli::CannotOpen(path, errno);
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        error = cli::CannotOpen(path, EISDIR);
        return false;
    }
    uint8_t buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = cli::CannotOpen(path, errno);
            close(fd);
            return false;
        }
        if (n == 0) break;
        size_t got = static_cast<size_t>(n);
        fileSize += got;
        size_t room = limit - bytes.size();
        bytes.insert(bytes.end(), buffer, buffer + (got < room ? got : room));
        // Past the limit only the size matters: a regular file tells it,
        // anything else (a pipe, a device) is only known to be longer.
        if (got > room) {
            if (S_ISREG(st.st_mode)) fileSize = static_cast<size_t>(st.st_size);
            break;
        }
    }
    close(fd);
    return true;
}

bool ReadInputFile(const std::string& path, size_t limit, std::vector<uint8_t>& bytes, std::string& error) {
    size_t fileSize = 0;
    if (!ReadInputFile(path, limit, bytes, fileSize, error)) return false;
    if (fileSize > limit) {
        error = path + " is longer than " + std::to_string(limit) + " bytes";
        return false;
    }
    return true;
}

bool WriteOutputFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = cli::CannotCreate(path, errno);
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    int writeError = errno;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        writeError = errno;
    }
    if (!ok) error = cli::CannotWrite(path, writeError);
    return ok;
}
