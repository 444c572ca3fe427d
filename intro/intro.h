// intro.h -- what the host sees of the intro: its options, the screen and palette it fills, four entry points.
#pragma once

#include <cstdint>

constexpr int screen_width = 320;   // pixels per row
constexpr int screen_height = 240;  // rows

// The options the host hands over before intro_init; the intro keeps the record's address.
struct intro_options {
    std::int32_t start_time;  // show time in milliseconds at which the intro starts (default 0)
    std::int32_t lightbeat;   // non-zero: the palette flashes on the beat
};

// 320 x 240 palette indices, row-major, stride 320, origin at the top left.
struct screen_buffer {
    std::uint8_t pixel[screen_height * screen_width];
};

// 256 colours of red, green, blue; index i of screen_buffer shows colour i.
struct rgb_palette {
    std::uint8_t rgb[256][3];
};

void intro_set_options(intro_options* options);                     // before intro_init; the record must outlive the intro
void intro_init();                                                    // clock to start_time, tables built, timeline rewound
void intro_frame(screen_buffer* screen, rgb_palette* palette, int ms);  // advances the show by ms, then draws that frame
void intro_key(int code);                                             // 1 up, 2 down, 3 left, 4 right; ignored
