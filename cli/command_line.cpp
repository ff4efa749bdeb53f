#include "cli/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <CLI/CLI.hpp>

namespace cli {

namespace {

std::string UsageLine(const CLI::App& app) {
    auto formatter = std::dynamic_pointer_cast<CLI::Formatter>(app.get_formatter());
    std::string usage = formatter ? formatter->make_usage(&app, app.get_name()) : "Usage: " + app.get_name() + "\n";
    // CLI11 starts the line with "Usage:"; Unix tools say "usage:".
    if (usage.rfind("Usage:", 0) == 0) usage[0] = 'u';
    return usage;
}

}  // namespace

int UsageError(const CLI::App& app, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n%sTry '%s --help' for more information.\n", app.get_name().c_str(), message.c_str(),
                 UsageLine(app).c_str(), app.get_name().c_str());
    return kUsageExit;
}

namespace {

int Report(const CLI::App& app, const CLI::Error& e) {
    if (dynamic_cast<const CLI::CallForHelp*>(&e) || dynamic_cast<const CLI::CallForAllHelp*>(&e)) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    }
    if (dynamic_cast<const CLI::CallForVersion*>(&e)) {
        std::printf("%s\n", e.what());
        return 0;
    }
    return UsageError(app, e.what());
}

int ParseVector(CLI::App& app, std::vector<std::string> reversed) {
    try {
        app.parse(reversed);
    } catch (const CLI::Error& e) {
        return Report(app, e);
    }
    return kGoOn;
}

std::string WithReason(const char* what, const std::string& path, int error) {
    std::string text = std::string(what) + " " + path;
    return error != 0 ? text + ": " + std::strerror(error) : text;
}

}  // namespace

const char* Version() { return QVX_VERSION; }

void AddVersionFlag(CLI::App& app) {
    std::string name = app.get_name();
    app.set_version_flag("--version", name.substr(0, name.find(' ')) + " " + Version(), "Show the version and exit");
}

int Parse(CLI::App& app, int argc, char** argv) {
    return ParseArguments(app, argc > 0 ? argc - 1 : 0, argc > 0 ? argv + 1 : argv);
}

int ParseArguments(CLI::App& app, int argc, char** argv) {
    // CLI11 takes its argument vector last argument first.
    std::vector<std::string> reversed;
    for (int i = argc - 1; i >= 0; --i) reversed.emplace_back(argv[i]);
    return ParseVector(app, std::move(reversed));
}

std::string CannotOpen(const std::string& path, int error) {
    if (error == EISDIR) return path + " is a directory";
    return WithReason("cannot open", path, error);
}

std::string CannotCreate(const std::string& path, int error) {
    if (error == EISDIR) return path + " is a directory";
    return WithReason("cannot create", path, error);
}

std::string CannotWrite(const std::string& path, int error) { return WithReason("cannot write", path, error); }

}  // namespace cli
