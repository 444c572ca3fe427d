// wave_format.h -- the PCM format block shared by RIFF WAVE files and the sound output.
#pragma once

#include <cstdint>

constexpr std::uint16_t WAVE_FORMAT_PCM = 1;

#pragma pack(push, 1)
// Laid out as in a RIFF "fmt " chunk, little-endian, 18 bytes.
struct WAVEFORMATEX {
    std::uint16_t wFormatTag;       // 1: PCM
    std::uint16_t nChannels;        // interleaved channels per frame
    std::uint32_t nSamplesPerSec;   // frames per second
    std::uint32_t nAvgBytesPerSec;  // nBlockAlign x nSamplesPerSec
    std::uint16_t nBlockAlign;      // bytes per frame
    std::uint16_t wBitsPerSample;   // 8 (unsigned) or 16 (signed) for PCM
    std::uint16_t cbSize;           // bytes of extra format data that follow
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);
