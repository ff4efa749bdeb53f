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

// Waiting on the X connection itself. SDL's wait and its pump each read the
// connection several times over even when nothing came (four reads for a
// look that finds nothing), so a waiting window looks at the socket first
// and has SDL pump only when the server sent something.
//
// Takes `window`'s X connection for XInputWaiting: false when the window
// is not on X11 (Wayland), where SDL alone waits.
bool XWaitOpen(SDL_Window* window);
// True when the X server sent something to take: events Xlib read already
// (a reply's wait reads the events before it) or bytes on the connection,
// waited for up to `ms` milliseconds (0: only a look). `flush` first sends
// the requests Xlib still holds (the server answers none before it has
// them).
bool XInputWaiting(int ms, bool flush);

}  // namespace window
