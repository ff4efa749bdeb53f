// radtool source MODULE: writes a module's source text to stdout, or refuses
// (exit 1, the reason on stderr) a module the source cannot rebuild exactly.
#include <cstdio>
#include "cli/command_line.h"
#include "music/module_loading.h"
#include "tools/radtool/arguments.h"
#include "tools/radtool/commands.h"
#include "tools/radtool/radsrc_model.h"

int CmdSource(int argc, char** argv) {
    std::string input;
    CLI::App app{"Writes a module's source text to standard output, or refuses a module the source cannot rebuild "
                 "exactly.",
                 "radtool source"};
    app.add_option("MODULE", input, "the RAD module")->required();
    if (int code = cli::ParseArguments(app, argc, argv); code != cli::kGoOn) return code;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadInputFile(input, static_cast<size_t>(kMaxModuleBytes), bytes, error)) {
        std::fprintf(stderr, "radtool source: %s\n", error.c_str());
        return 1;
    }
    radsrc::Module m;
    if (!radsrc::DecodeModule(bytes, m, error)) {
        std::fprintf(stderr, "radtool source: %s: %s\n", input.c_str(), error.c_str());
        return 1;
    }
    std::string text = radsrc::WriteSource(m);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}
