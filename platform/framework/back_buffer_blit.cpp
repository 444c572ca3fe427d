// back_buffer_blit.cpp -- the back buffer wrapped as an SDL surface and blitted into another.
#include "platform/framework/back_buffer_blit.h"

#include <SDL.h>

bool blit_back_buffer(ID3D11Texture2D& back_buffer, SDL_Surface* surface)
{
    if (surface == nullptr)
        return false;
    // Wraps the texture memory as a surface without copying it, using the texture's row pitch as
    // the surface pitch.
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(back_buffer.memory.data(), int(back_buffer.desc.Width),
                                                              int(back_buffer.desc.Height), 32, int(back_buffer.row_pitch),
                                                              SDL_PIXELFORMAT_RGBA32);
    if (picture == nullptr)
        return false;
    // With no blending, the back buffer's alpha is copied over the window's pixels instead of
    // mixing with them.
    const bool ok = SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_NONE) == 0 && SDL_BlitSurface(picture, nullptr, surface, nullptr) == 0;
    // The wrapper is freed on failure too; the texture memory stays with the texture.
    SDL_FreeSurface(picture);
    return ok;
}
