// radtool play: the live player is its own program, radtool-play, because
// it is the one command that opens an audio device (SDL); radtool itself
// links no audio library. In the build radtool-play stands beside radtool;
// installed, in the libexec folder (QVX_LIBEXEC_FROM_BIN: the way there from
// the programs' folder, as the build was configured).
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/radtool/commands.h"

namespace {

constexpr const char* kPlayerName = "radtool-play";

// The folder radtool runs from, with its slash; empty when unknown.
std::string OwnFolder() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    path[n] = '\0';
    char* slash = std::strrchr(path, '/');
    if (!slash) return "";
    slash[1] = '\0';
    return path;
}

}  // namespace

int CmdPlay(int argc, char** argv) {
    const std::string own = OwnFolder();
    std::string player = own + kPlayerName;
#ifdef QVX_LIBEXEC_FROM_BIN
    if (access(player.c_str(), X_OK) != 0) player = own + QVX_LIBEXEC_FROM_BIN "/" + kPlayerName;
#endif
    std::vector<char*> args;
    args.push_back(const_cast<char*>(player.c_str()));
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    execv(player.c_str(), args.data());
    std::fprintf(stderr, "radtool play: cannot run %s: %s\n", player.c_str(), std::strerror(errno));
    return 1;
}
