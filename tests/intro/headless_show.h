// headless_show.h -- the whole intro driven as the host drives it, without a window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "intro/intro.h"

// One fresh show with its own options record, screen and palette. intro_init rewinds the clock, timeline,
// slots, arena and tables; the random seed of the logo colours and the logo camera's swing are program-start
// state that it leaves alone, so the constructor puts them back too, and a show started in a process that has
// already run another gives the same frames. While it lives, the intro reads this show's options record.
class HeadlessShow {
public:
    explicit HeadlessShow(std::int32_t start_time, std::int32_t lightbeat = 0);
    ~HeadlessShow();
    HeadlessShow(const HeadlessShow&) = delete;
    HeadlessShow& operator=(const HeadlessShow&) = delete;

    void frame(int ms);       // one intro_frame of ms into this show's screen and palette
    int frame_polys() const;  // triangles in the draw list of the last frame

    // On the heap at its exact size, so the address sanitizer catches any write past the screen.
    screen_buffer& screen() { return *screen_; }
    const screen_buffer& screen() const { return *screen_; }
    const rgb_palette& palette() const { return palette_; }
    std::string screen_digest() const;

private:
    intro_options options_;
    std::unique_ptr<screen_buffer> screen_ = std::make_unique<screen_buffer>();  // zero: undrawn pixels stay 0
    rgb_palette palette_{};
};
