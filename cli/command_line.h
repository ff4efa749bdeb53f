// The command line of both programs, parsed with CLI11: --help and --version
// on standard output with exit code 0, --option=value as well as
// --option value, and a usage error (an unknown option, a missing or bad
// value) reported on standard error with the usage line and exit code 2.
// Also the one wording of file errors, which names the system's reason.
#pragma once
#include <string>

namespace CLI {
class App;
}

namespace cli {

constexpr int kUsageExit = 2;
// Parse's answer when the program goes on.
constexpr int kGoOn = -1;

// This build's version, from the project's one version line.
const char* Version();

// Adds --version to `app` (the program's name and Version()).
void AddVersionFlag(CLI::App& app);

// Parses a whole command line (argv[0] is the program). kGoOn when the
// program goes on, else the exit code to return at once.
int Parse(CLI::App& app, int argc, char** argv);
// Parses the arguments after a command's name (argv[0] is the first).
int ParseArguments(CLI::App& app, int argc, char** argv);

// Reports `message` as a usage error of `app`; returns kUsageExit.
int UsageError(const CLI::App& app, const std::string& message);

// "cannot open X: <reason>" (or "X is a directory") for the errno `error`
// of a failed open or read of `path`.
std::string CannotOpen(const std::string& path, int error);
// "cannot create X: <reason>" for a file that could not be made.
std::string CannotCreate(const std::string& path, int error);
// "cannot write X: <reason>" for a write or close that failed.
std::string CannotWrite(const std::string& path, int error);

}  // namespace cli
