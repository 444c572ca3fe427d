// x_send_key.cpp -- a small X client for the window test: waits for a window by name and sends it keys.
// Usage: x_send_key NAME wait|space|return|escape ...  (exit 0; 2 when the window does not appear in 30 s)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

// The first viewable window named name below root, or 0.
Window find_window(Display* display, Window root, const char* name)
{
    // Searches depth-first from root and returns the first match; the search is called again until
    // the window appears.
    Window parent = 0, found = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // XQueryTree writes the root back into root and returns 0 on failure, in which case this
    // subtree is skipped.
    if (XQueryTree(display, root, &root, &parent, &children, &count) == 0)
        return 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        char* title = nullptr;
        XWindowAttributes attributes{};
        // XFetchName returns nonzero only when the window has a name, which must then be freed
        // with XFree.
        if (XFetchName(display, children[i], &title) != 0 && title != nullptr) {
            // Both the exact title and a viewable map state are required, so an unmapped window
            // with the same title is passed over.
            if (std::strcmp(title, name) == 0 && XGetWindowAttributes(display, children[i], &attributes) != 0 &&
                attributes.map_state == IsViewable)
                found = children[i];
            XFree(title);
        }
        // A child that does not match is searched in turn, so a titled window nested under an
        // untitled parent is still found.
        if (found == 0)
            found = find_window(display, children[i], name);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

void send_key(Display* display, Window window, KeySym symbol)
{
    // Focus is moved to the window first, so the key goes to the window that receives the events.
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    for (const int type : {KeyPress, KeyRelease}) {
        XKeyEvent event{};
        event.type = type;
        event.display = display;
        event.window = window;
        event.root = DefaultRootWindow(display);
        event.time = CurrentTime;
        event.same_screen = True;
        // The keysym is turned into the keycode of the server's current keyboard map, since the
        // event carries keycodes.
        event.keycode = XKeysymToKeycode(display, symbol);
        // Propagation is allowed, and the mask matches the event type so clients selecting key
        // presses or releases receive it.
        XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, reinterpret_cast<XEvent*>(&event));
        XFlush(display);
        // The pause between press and release gives the receiving program time to see both as
        // separate events.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

} // namespace

int main(int argc, char** argv)
{
    // A window name and at least one action are needed.
    if (argc < 3) {
        std::fprintf(stderr, "usage: x_send_key NAME wait|space|return|escape ...\n");
        return 1;
    }
    // A busy X server can refuse a connection for a moment: keep trying until the deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    Display* display = nullptr;
    while ((display = XOpenDisplay(nullptr)) == nullptr && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (display == nullptr) {
        std::fprintf(stderr, "x_send_key: no display\n");
        return 1;
    }
    Window window = 0;
    // The same deadline covers both connecting and finding the window, so the whole wait lasts 30
    // seconds at most.
    while ((window = find_window(display, DefaultRootWindow(display), argv[1])) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (window == 0) {
        XCloseDisplay(display);
        // Exit code 2 tells the caller that the window never appeared, which sets it apart from a
        // usage or display error.
        return 2;
    }
    // A wait action, or any unknown word, matches no branch; it only makes the program wait until
    // the window was found.
    for (int i = 2; i < argc; ++i) {
        const std::string key = argv[i];
        if (key == "space")
            send_key(display, window, XK_space);
        else if (key == "return")
            send_key(display, window, XK_Return);
        else if (key == "escape")
            send_key(display, window, XK_Escape);
    }
    XCloseDisplay(display);
    return 0;
}
