// server_engine.h -- the library-global sound engine: the device, the 32-voice table and the playback thread.
#pragma once

#include "platform/dsound/dsound.h"
#include "sound/voice.h"

#include <cstdint>
#include <mutex>

class SoundSource;

constexpr int voice_slot_count = 32;

struct VoiceSlot {
    StreamingVoice* voice = nullptr;  // owned; null when it was not made
    std::uint32_t loop = 0;           // 1: the voice rewinds its sound whenever the data ends
    std::uint32_t tag = 0;            // 0 for a stream; a clone's tag (the sample's handle when the caller gave 0)
};

extern VoiceSlot g_VoiceSlots[voice_slot_count];  // scanned from entry 0 upwards
extern IDirectSound8* g_DirectSound;               // null while the engine is off

// The library's one lock: every operation holds it for its whole duration, each playback pass for the pass.
// Recursive, so that a synthesis callback may call the operations from the playback thread.
std::recursive_mutex& server_lock();

// Starts the engine at rate (ending any earlier one first): 1, or 0 when the device can't be created. A rate
// too low or too high to cut voice chunks for gives 0 at once and leaves an earlier engine running.
std::uint32_t Init(std::uint32_t rate);
// Ends the playback thread, destroys the voices and the device; sounds stay valid for their owners.
void Shutdown();
void CreateVoices(std::uint32_t channels, std::uint32_t rate, std::uint32_t bitsPerSample);
HRESULT CreateStreamingVoice(StreamingVoice** out, const GUID& algorithm3D, std::uint32_t flags,
                             std::uint32_t chunkBytes, const WAVEFORMATEX& format);

// One pass of the playback thread over the 32 slots; takes the lock. Tests call it directly.
void playback_pass();

// The voice of the first slot playing a clone of sample with tag; null when there is none.
StreamingVoice* FindSampleVoice(SoundSource* sample, std::uint32_t tag);
// The first slot whose voice holds exactly sound; null when there is none.
VoiceSlot* FindSlotBySound(SoundSource* sound);
// The first free slot (a voice with no sound); null when every voice is busy.
VoiceSlot* find_free_slot();
