// radtool: plays, renders, exports, inspects and builds RAD modules with the
// program's own player and emulated chip.
#include <CLI/CLI.hpp>

#include "cli/command_line.h"
#include "tools/radtool/commands.h"

namespace {

struct Command {
    const char* name;
    int (*run)(int, char**);
    const char* summary;
};

const Command kCommands[] = {
    {"play", CmdPlay, "play a module live until a key, Ctrl-C or --seconds"},
    {"render", CmdRender, "render a VGM file or a module to a WAV file"},
    {"vgm", CmdVgm, "export a module's chip writes as a VGM file"},
    {"info", CmdInfo, "show a module's header, instruments, orders, patterns and problems"},
    {"build", CmdBuild, "compile module source text to a RAD module"},
    {"source", CmdSource, "turn a module back into source text"},
};

const Command* FindCommand(const std::string& name) {
    for (const Command& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"RAD modules with the program's own player and emulated OPL2 chip.", "radtool"};
    cli::AddVersionFlag(app);
    app.footer("Run 'radtool COMMAND --help' for a command's own options.");
    app.require_subcommand(0, 1);
    const Command* chosen = nullptr;
    for (const Command& c : kCommands) {
        CLI::App* sub = app.add_subcommand(c.name, c.summary);
        // A command parses its own arguments, --help among them.
        sub->prefix_command();
        sub->allow_extras();
        sub->set_help_flag();
        sub->callback([&chosen, &c] { chosen = &c; });
    }
    if (argc > 1 && argv[1][0] != '-' && FindCommand(argv[1]) == nullptr)
        return cli::UsageError(app, std::string("unknown command '") + argv[1] + "'");
    if (int code = cli::Parse(app, argc, argv); code != cli::kGoOn) return code;
    if (chosen == nullptr) return cli::UsageError(app, "a command is required");
    std::vector<std::string> rest = app.get_subcommands().front()->remaining();
    std::vector<char*> args;
    for (std::string& a : rest) args.push_back(a.data());
    args.push_back(nullptr);
    return chosen->run(static_cast<int>(rest.size()), args.data());
}
