// back_buffer_blit.h -- the step of presenting that hands the CPU device's back buffer to SDL.
#pragma once

#include "platform/framework/d3d11.h"

struct SDL_Surface;

// Copies the R8G8B8A8 back buffer into the surface (the window's) pixel for pixel, converting to its format
// without blending; false, with SDL's error set, when the surface is null or SDL refuses.
bool blit_back_buffer(ID3D11Texture2D& back_buffer, SDL_Surface* surface);
