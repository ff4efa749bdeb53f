// What the window needs of the X server directly, beside SDL: the server's
// loss taken as a hang-up instead of Xlib's exit, errors of late requests
// kept from ending the process, and whether OpenGL can be anything but a
// software rasteriser on this display.
#pragma once
#include <SDL2/SDL.h>

namespace window {

// Installs Xlib's handlers (process-wide, for SDL's connections too):
// - the connection lost (the X server killed, the network gone) calls
//   `lost`, which must not return (Xlib would exit with code 1);
// - a protocol error is written to standard error and otherwise ignored (a
//   late request to a window already gone, such as SDL's wake-up message
//   on its second connection, must not end the process with code 1).
void WatchXServer(void (*lost)());

// True when OpenGL on `window`'s display could only be a software
// rasteriser: no render node (/dev/dri/renderD*) on this machine, or an X
// server without direct rendering (DRI2, DRI3: a virtual one such as Xvfb,
// or one across the network).
bool OnlySoftwareGl(SDL_Window* window);

}  // namespace window
