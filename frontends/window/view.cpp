#include "frontends/window/view.h"

#include <cstring>

#include "frontends/picture/picture.h"
#include "frontends/window/x_display.h"

namespace window {
namespace {

constexpr unsigned kGlRenderer = 0x1F01;  // glGetString(GL_RENDERER)
// OpenGL implementations that rasterise on the CPU.
constexpr const char* kSoftwareGl[] = {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"};

bool EnsureScaled(View& v, int width, int height) {
    if (v.scaled && v.scaledW == width && v.scaledH == height) return true;
    if (v.scaled) SDL_DestroyTexture(v.scaled);
    v.scaled = SDL_CreateTexture(v.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, width, height);
    v.scaledW = width;
    v.scaledH = height;
    return v.scaled != nullptr;
}

// True when `renderer` draws on the CPU: SDL's software renderer, or
// OpenGL through a software rasteriser.
bool DrawsOnCpu(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0) return true;
    if (info.flags & SDL_RENDERER_SOFTWARE) return true;
    if (std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const char* name = getString ? reinterpret_cast<const char*>(getString(kGlRenderer)) : nullptr;
    if (!name) return false;
    for (const char* soft : kSoftwareGl)
        if (std::strstr(name, soft)) return true;
    return false;
}

bool OpenGpu(View& v) {
    v.renderer = SDL_CreateRenderer(v.window, -1, SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
    if (!v.renderer) return false;
    if (DrawsOnCpu(v.renderer)) {
        SDL_DestroyRenderer(v.renderer);
        v.renderer = nullptr;
        return false;
    }
    v.frame = SDL_CreateTexture(v.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, picture::kWidth,
                                picture::kHeight);
    return v.frame != nullptr;
}

bool OpenCpu(View& v) {
    // The window's surface in the window system's own memory (shared
    // memory on X11), not a texture of a software OpenGL.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* surface = SDL_GetWindowSurface(v.window);
    if (!surface || surface->format->BytesPerPixel != 4) return false;
    v.onCpu = true;
    v.shown.assign(picture::kFrameBytes, 0);
    v.whole = true;
    return true;
}

void DrawGpu(View& v) {
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(v.renderer, &outW, &outH);
    Layout l = ComputeLayout(outW, outH, v.squarePixels);
    SDL_Rect target{l.target.x, l.target.y, l.target.w, l.target.h};
    SDL_Texture* source = v.frame;
    // Dots to blocks first (nearest), then the smooth fit of what is left.
    if (l.smooth && (l.prescaleX > 1 || l.prescaleY > 1) &&
        EnsureScaled(v, picture::kWidth * l.prescaleX, picture::kHeight * l.prescaleY)) {
        SDL_SetTextureScaleMode(v.frame, SDL_ScaleModeNearest);
        SDL_SetRenderTarget(v.renderer, v.scaled);
        SDL_RenderCopy(v.renderer, v.frame, nullptr, nullptr);
        SDL_SetRenderTarget(v.renderer, nullptr);
        source = v.scaled;
    }
    SDL_SetTextureScaleMode(source, l.smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    SDL_SetRenderDrawColor(v.renderer, 0, 0, 0, 255);
    SDL_RenderClear(v.renderer);
    SDL_RenderCopy(v.renderer, source, nullptr, &target);
    SDL_RenderPresent(v.renderer);
}

int ShiftOf(uint32_t mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

void DrawCpu(View& v) {
    SDL_Surface* surface = SDL_GetWindowSurface(v.window);  // a new one after a resize
    if (!surface) return;
    if (surface->w != v.outW || surface->h != v.outH) {
        v.outW = surface->w;
        v.outH = surface->h;
        v.layout = ComputeLayout(v.outW, v.outH, v.squarePixels);
        v.columns = MakeTaps(picture::kWidth, v.layout.prescaleX, v.layout.target.w, v.layout.smooth);
        v.rows = MakeTaps(picture::kHeight, v.layout.prescaleY, v.layout.target.h, v.layout.smooth);
        v.whole = true;
    }
    Area area{0, v.layout.target.h - 1, 0, v.layout.target.w - 1};
    if (!v.whole && (v.changedFirst > v.changedLast ||
                     !TapsReading(v.rows, v.changedFirst, v.changedLast, area.firstRow, area.lastRow) ||
                     !TapsReading(v.columns, v.changedLeft, v.changedRight, area.firstColumn, area.lastColumn)))
        return;
    const SDL_PixelFormat* f = surface->format;
    PixelFormat format{ShiftOf(f->Rmask), ShiftOf(f->Gmask), ShiftOf(f->Bmask)};
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    if (v.whole) SDL_FillRect(surface, nullptr, SDL_MapRGB(f, 0, 0, 0));
    auto* origin = static_cast<uint8_t*>(surface->pixels) + v.layout.target.y * surface->pitch + v.layout.target.x * 4;
    ScaleArea(v.shown.data(), picture::kWidth, v.columns, v.rows, area, origin, surface->pitch, format);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (v.whole) {
        SDL_UpdateWindowSurface(v.window);
    } else {
        SDL_Rect band{v.layout.target.x + area.firstColumn, v.layout.target.y + area.firstRow,
                      area.lastColumn - area.firstColumn + 1, area.lastRow - area.firstRow + 1};
        SDL_UpdateWindowSurfaceRects(v.window, &band, 1);
    }
    v.whole = false;
    v.changedFirst = v.changedLeft = 0;
    v.changedLast = v.changedRight = -1;
}

// Where rows [firstLine, lastLine] of `next` differ from `shown`: the
// first and last dot column that does (false when none).
bool ChangedColumns(const uint8_t* shown, const uint8_t* next, int firstLine, int lastLine, int& left, int& right) {
    const int rowBytes = picture::kWidth * picture::kBytesPerPixel;
    left = picture::kWidth;
    right = -1;
    for (int y = firstLine; y <= lastLine; ++y) {
        const auto* a = reinterpret_cast<const uint32_t*>(shown + static_cast<size_t>(y) * rowBytes);
        const auto* b = reinterpret_cast<const uint32_t*>(next + static_cast<size_t>(y) * rowBytes);
        if (std::memcmp(a, b, rowBytes) == 0) continue;
        int x = 0;
        while (x < left && a[x] == b[x]) ++x;
        if (x < left) left = x;
        int r = picture::kWidth - 1;
        while (r > right && a[r] == b[r]) --r;
        if (r > right) right = r;
    }
    return right >= 0;
}

}  // namespace

bool ViewOpen(View& v, SDL_Window* window, bool squarePixels) {
    v.window = window;
    v.squarePixels = squarePixels;
    // Where OpenGL could only draw on the CPU, it is not even tried: a
    // software rasteriser's library and threads would stay for nothing.
    bool gpu = !OnlySoftwareGl(window) && OpenGpu(v);
    if (gpu || OpenCpu(v)) return true;
    ViewClose(v);
    return false;
}

void ViewClose(View& v) {
    if (v.scaled) SDL_DestroyTexture(v.scaled);
    if (v.frame) SDL_DestroyTexture(v.frame);
    if (v.renderer) SDL_DestroyRenderer(v.renderer);
    v = View{};
}

void ViewUpload(View& v, const uint8_t* rgba, int firstLine, int lastLine) {
    const int rowBytes = picture::kWidth * picture::kBytesPerPixel;
    if (!v.onCpu) {
        SDL_Rect band{0, firstLine, picture::kWidth, lastLine - firstLine + 1};
        SDL_UpdateTexture(v.frame, &band, rgba + static_cast<size_t>(firstLine) * rowBytes, rowBytes);
        return;
    }
    int left, right;
    if (!ChangedColumns(v.shown.data(), rgba, firstLine, lastLine, left, right)) return;  // the same dots
    std::memcpy(&v.shown[static_cast<size_t>(firstLine) * rowBytes], rgba + static_cast<size_t>(firstLine) * rowBytes,
                static_cast<size_t>(lastLine - firstLine + 1) * rowBytes);
    if (v.changedFirst > v.changedLast) {
        v.changedFirst = firstLine;
        v.changedLast = lastLine;
        v.changedLeft = left;
        v.changedRight = right;
    } else {
        if (firstLine < v.changedFirst) v.changedFirst = firstLine;
        if (lastLine > v.changedLast) v.changedLast = lastLine;
        if (left < v.changedLeft) v.changedLeft = left;
        if (right > v.changedRight) v.changedRight = right;
    }
}

void ViewInvalidate(View& v) { v.whole = true; }

void ViewDraw(View& v) {
    if (v.onCpu)
        DrawCpu(v);
    else
        DrawGpu(v);
}

}  // namespace window
