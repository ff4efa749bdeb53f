// What radtool's commands share on their command lines: the number checks of
// their options, and reading and writing whole files with errors that name
// the system's reason.
#pragma once
#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>
#include <vector>

// A number above 0 (at least `min` when it is given) and up to `max`.
CLI::Validator NumberUpTo(double max, double min = 0);
// A whole number from `min` to `max`.
CLI::Validator WholeNumberFrom(int min, int max);

// cli::kGoOn unless `output` names the file `input` is (by device and
// inode: the same path, a link, another name of it); then the usage error
// that says so, and nothing has been read or written.
int RefuseOutputOverInput(const CLI::App& app, const std::string& input, const std::string& output);

// Reads at most `limit` bytes of `path` into `bytes`; `fileSize` is the
// whole file's. False, with the reason in `error`, when it cannot be read.
bool ReadInputFile(const std::string& path, size_t limit, std::vector<uint8_t>& bytes, size_t& fileSize,
                   std::string& error);
bool ReadInputFile(const std::string& path, size_t limit, std::vector<uint8_t>& bytes, std::string& error);

// Creates or replaces `path` with `bytes`. False, with the reason in
// `error`, when it cannot be written.
bool WriteOutputFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);
