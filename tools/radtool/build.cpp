// radtool build SOURCE -o MODULE: compiles module source text to a RAD 1.0
// module. Errors and warnings go to stderr as "file:line:col: message".
#include <cstdio>
#include "cli/command_line.h"
#include "tools/radtool/arguments.h"
#include "tools/radtool/commands.h"
#include "tools/radtool/radsrc_model.h"

namespace {

// Source text of a module that fills the loader's 65528 bytes is a few
// hundred kilobytes; anything far beyond is not module source.
constexpr size_t kMaxSourceBytes = 16 << 20;

}  // namespace

int CmdBuild(int argc, char** argv) {
    std::string in, out;
    CLI::App app{"Compiles module source text to a RAD 1.0 module. Errors and warnings go to standard error as "
                 "FILE:LINE:COLUMN: message.",
                 "radtool build"};
    app.add_option("SOURCE", in, "the module source text")->required();
    app.add_option("-o,--output", out, "the RAD module to write")->required()->type_name("MODULE");
    if (int code = cli::ParseArguments(app, argc, argv); code != cli::kGoOn) return code;
    if (int code = RefuseOutputOverInput(app, in, out); code != cli::kGoOn) return code;
    std::vector<uint8_t> source;
    std::string error;
    if (!ReadInputFile(in, kMaxSourceBytes, source, error)) {
        std::fprintf(stderr, "radtool build: %s\n", error.c_str());
        return 1;
    }
    std::string text(source.begin(), source.end());
    radsrc::Module m;
    std::vector<std::string> messages;
    bool ok = radsrc::ParseSource(text, in, m, messages);
    for (const std::string& msg : messages) std::fprintf(stderr, "%s\n", msg.c_str());
    if (!ok) return 1;
    std::vector<uint8_t> bytes;
    if (!radsrc::EncodeModule(m, bytes, error)) {
        std::fprintf(stderr, "%s: %s\n", in.c_str(), error.c_str());
        return 1;
    }
    if (!WriteOutputFile(out, bytes, error)) {
        std::fprintf(stderr, "radtool build: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
