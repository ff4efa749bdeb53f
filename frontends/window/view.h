// Showing the picture in an SDL window: enlarged and fitted as the layout
// says, black around it.
//
// With a GPU the frame is a texture that the GPU enlarges (nearest) and
// fits (bilinear), presented in step with the display. Where the renderer
// would draw on the CPU anyway (SDL's software renderer, a software OpenGL
// such as llvmpipe), the view draws into the window's own surface itself,
// the same sharp scaling in one pass, and sends the window system only the
// dots that changed: a cursor blink costs one cell, not the window.
#pragma once
#include <SDL2/SDL.h>

#include <cstdint>
#include <vector>

#include "frontends/window/layout.h"
#include "frontends/window/scaler.h"

namespace window {

struct View {
    SDL_Window* window = nullptr;
    bool squarePixels = false;
    // GPU drawing.
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* frame = nullptr;   // 720x400, the picture's dots
    SDL_Texture* scaled = nullptr;  // the picture enlarged by whole numbers
    int scaledW = 0, scaledH = 0;
    // CPU drawing.
    bool onCpu = false;
    std::vector<uint8_t> shown;       // the frame as last drawn
    // The dots changed since: rows and columns of their bounding box (none:
    // first > last). A cursor's blink changes a cell, not its whole row.
    int changedFirst = 0, changedLast = -1;
    int changedLeft = 0, changedRight = -1;
    bool whole = true;                // the whole window is to be drawn
    int outW = 0, outH = 0;           // the surface the taps were made for
    Layout layout{};
    std::vector<Tap> columns, rows;
};

// Opens the drawing for `window`. False when neither way can draw.
bool ViewOpen(View& view, SDL_Window* window, bool squarePixels);
void ViewClose(View& view);

// Takes a new frame (kFrameBytes of RGBA) of which only the dot rows
// `firstLine` to `lastLine` (0-399) changed.
void ViewUpload(View& view, const uint8_t* rgba, int firstLine, int lastLine);
// The window must be drawn whole at the next ViewDraw (exposed, resized).
void ViewInvalidate(View& view);
// Draws what changed and shows it.
void ViewDraw(View& view);

}  // namespace window
