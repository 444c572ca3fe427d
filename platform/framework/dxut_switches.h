// dxut_switches.h -- the window framework's own command-line switches.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct dxut_switches {
    bool windowed = false;                     // "windowed": force a window
    bool fullscreen = false;                   // "fullscreen": force full screen
    std::optional<int> width, height;          // back-buffer pixels, in place of the program's
    std::optional<int> startx, starty;         // window position, pixels
    std::optional<float> constant_frame_time;  // seconds passed as every frame's elapsed time
    int quit_after_frame = 0;                  // close the window after this frame (counted from 1); 0: never
    bool no_error_msgboxes = false;            // failures go to the debugger output only
    bool no_stats = false;                     // accepted; there are no statistics to show
    bool vsync = true;                         // "forcevsync:0" turns off the wait for the display's refresh
};

// Reads the switches among words ("-name" or "/name", optionally ":value", names without regard to case);
// every other switch is added to unrecognized. Words that are not switches are ignored.
dxut_switches parse_dxut_switches(const std::vector<std::wstring>& words, std::vector<std::wstring>* unrecognized);
