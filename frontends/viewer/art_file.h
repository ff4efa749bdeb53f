// qvxapp --view: ANSI art files for a group to look at, in a window or as
// one PNG of the whole art.
#pragma once
#include <string>
#include <vector>

#include "frontends/ansi/ansi_art.h"

struct WindowOptions;

namespace viewer {

// The art of the file at `path`, read from its first kMaxArtBytes and its
// last kSauceTailBytes however long it is. False, with the reason in
// `error`, when it cannot be read.
bool LoadArtFile(const std::string& path, ansi::Art& art, std::string& error);

// The whole art of `path` as one PNG, 720 dots wide and 16 a row, in the
// blink phase the VGA shows at `seconds`. The exit code: 0 written, 1 not.
int WriteArtPicture(const std::string& path, double seconds, const std::string& png);

// Shows the files in a window, one at a time: Up/Down, Page Up/Down,
// Home/End and the mouse wheel scroll; Left/Right (or Backspace/Space)
// show the previous and next file; Esc, Q or closing the window ends.
// The exit code: 0, or 1 when a file cannot be read or no window opens.
int ViewArtFiles(const std::vector<std::string>& paths, const WindowOptions& options);

}  // namespace viewer
