// sound_device.h -- the state behind the DirectSound stand-in: buffers, cursors and the mixer.
#pragma once

#include "platform/core/wave_format.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct sound_buffer {
    WAVEFORMATEX format{};               // PCM layout of data
    std::vector<std::uint8_t> data;      // what plays
    std::vector<std::uint8_t> staging;   // what Lock hands out; Unlock copies it into data
    std::uint32_t play_cursor = 0;       // byte offset of the next frame to play, a whole frame
    std::uint64_t rate_phase = 0;        // device frames owed to the buffer rate, for rates other than the device's
    bool playing = false;
    bool looping = false;
    int volume = 0;                      // hundredths of a decibel, -10000 .. 0
    int failed_restores = -1;            // -1: not lost; otherwise Restore fails this many more times
};

struct sound_device {
    std::mutex lock;                                  // guards everything below and every buffer
    std::vector<std::weak_ptr<sound_buffer>> buffers; // secondary buffers, in creation order
    std::uint32_t rate = 44100;                       // output frames per second
    std::uint32_t audio_id = 0;                       // the SDL audio device, 0 when none is open
    bool manual = false;                              // advanced by the test clock instead of the audio callback
    std::vector<std::int16_t> capture;                // manual clock: everything mixed so far
    std::vector<float> mix_sums;                      // mix's running sums, kept so a pull need not allocate

    ~sound_device();

    // Mixes frames of every playing buffer into out (interleaved stereo) and moves their cursors; lock held.
    void mix(std::int16_t* out, std::uint32_t frames);

    // Opens the audio output at new_rate, or reopens it at a new rate; false with no output at all. Lock not held.
    bool open_output(std::uint32_t new_rate);
    // Closes the audio output, waiting for a running callback to end. Lock not held.
    void close_output();
};
