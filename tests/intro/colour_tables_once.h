// colour_tables_once.h -- builds the palette and blend tables once per test program for the scene tests.
#pragma once

#include "intro/palette.h"

// The blend table takes a million colour searches; the scene tests share one build.
inline void build_colour_tables_once()
{
    static const bool built = [] {
        build_palette();
        build_shade_table();
        build_blend_table();
        return true;
    }();
    (void)built;
}
