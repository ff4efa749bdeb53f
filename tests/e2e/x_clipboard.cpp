// x_clipboard TEXT: holds TEXT (UTF-8) as the X clipboard (the CLIPBOARD
// selection), as a program the user copied from does, and hands it to every
// program that asks until it loses the selection or is killed. Prints
// "ready" once it owns the selection.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: x_clipboard TEXT\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "x_clipboard: cannot open the display\n");
        return 1;
    }
    Window owner = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom targets = XInternAtom(display, "TARGETS", False);
    XSetSelectionOwner(display, clipboard, owner, CurrentTime);
    if (XGetSelectionOwner(display, clipboard) != owner) {
        std::fprintf(stderr, "x_clipboard: cannot own the clipboard\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    const auto* text = reinterpret_cast<const unsigned char*>(argv[1]);
    int length = static_cast<int>(std::strlen(argv[1]));
    for (;;) {
        XEvent e;
        XNextEvent(display, &e);
        if (e.type == SelectionClear) break;
        if (e.type != SelectionRequest) continue;
        XSelectionRequestEvent& r = e.xselectionrequest;
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.requestor = r.requestor;
        reply.selection = r.selection;
        reply.target = r.target;
        reply.time = r.time;
        reply.property = r.property == None ? r.target : r.property;
        if (r.target == targets) {
            Atom offered[] = {targets, utf8, XA_STRING};
            XChangeProperty(display, r.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(offered), 3);
        } else if (r.target == utf8 || r.target == XA_STRING) {
            XChangeProperty(display, r.requestor, reply.property, r.target, 8, PropModeReplace, text, length);
        } else {
            reply.property = None;
        }
        XSendEvent(display, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
        XFlush(display);
    }
    XCloseDisplay(display);
    return 0;
}
