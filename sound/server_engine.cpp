// server_engine.cpp -- the sound engine: device and voice set-up, the playback thread and its 20 ms pass.
#include "sound/server_engine.h"

#include "sound/sound_source.h"
#include "sound/xm/xm_mixer.h"
#include "sound/xm/xm_module.h"

#include <chrono>
#include <condition_variable>
#include <new>
#include <thread>

VoiceSlot g_VoiceSlots[voice_slot_count];
IDirectSound8* g_DirectSound = nullptr;

namespace {

std::mutex g_wakeLock;  // with g_wake, the thread's sleep, cut short by a stop request
std::condition_variable_any g_wake;
std::mutex g_lifecycleLock;        // one caller at a time starts or ends the engine (never taken by the thread)
bool g_teardownPending = false;    // a callback ended the engine during a pass; the pass ends it afterwards
thread_local bool t_onPlaybackThread = false;  // the engine can't be ended or restarted from its own thread
// Declared after everything its passes use, so that those outlive it when the library unloads.
std::jthread g_PlaybackThread;     // the running playback thread, if any

// Frees the slot's voice of its sound. A clone (only streams have tag 0) belongs to the library, and nobody
// else holds it: it is destroyed.
void detach_sound(VoiceSlot& slot)
{
    if (slot.tag != 0)
        delete slot.voice->sound;
    slot.voice->sound = nullptr;
}

void destroy_voice_and_clone(VoiceSlot& slot)
{
    if (slot.voice == nullptr)
        return;
    detach_sound(slot);
    delete slot.voice;
    slot = VoiceSlot{};
}

// Destroys every voice and the device; lock held.
void destroy_engine()
{
    for (VoiceSlot& slot : g_VoiceSlots)
        destroy_voice_and_clone(slot);
    if (g_DirectSound != nullptr) {
        g_DirectSound->Release();
        g_DirectSound = nullptr;
    }
    xm_free_mix_buffer();
}

// One voice chunk at rate: a sixteenth of a second in whole 16-bit stereo frames, 11,024 bytes at 44100 Hz.
std::uint32_t chunk_bytes_at(std::uint32_t rate)
{
    return (4 * rate / 16) & ~3u;
}

// Every 20 ms a pass over the voices; a stop request, even one made before the first pass, ends the thread
// after its next pass, and so does a callback that ended the engine. The thread keeps the normal priority: a
// real-time one would let a fault that made the loop spin hold a CPU, and raising the priority in any other
// way needs privileges an ordinary user lacks.
void PlaybackThreadProc(std::stop_token stop)
{
    t_onPlaybackThread = true;
    for (;;) {
        {
            std::unique_lock sleep(g_wakeLock);
            g_wake.wait_for(sleep, stop, std::chrono::milliseconds(20), [] { return false; });
        }
        std::lock_guard guard(server_lock());
        playback_pass();
        if (g_teardownPending) {
            g_teardownPending = false;
            destroy_engine();
            return;
        }
        if (stop.stop_requested())
            return;  // a request stays set, so one made before or during this pass is seen here
    }
}

// Joins the thread (without the server lock: its last pass needs it), then ends the engine; lifecycle lock held.
void end_engine()
{
    if (g_PlaybackThread.joinable()) {
        g_PlaybackThread.request_stop();
        g_PlaybackThread.join();
    }
    std::lock_guard guard(server_lock());
    destroy_engine();
}

// Ends a running engine when the library is unloaded or the process exits without Release.
struct engine_unload_guard {
    ~engine_unload_guard() { Shutdown(); }
} g_unloadGuard;

} // namespace

std::recursive_mutex& server_lock()
{
    // Never destroyed: the engine may still be ended while the library unloads.
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

void playback_pass()
{
    std::lock_guard guard(server_lock());
    for (VoiceSlot& slot : g_VoiceSlots) {
        if (g_teardownPending)
            return;  // a callback ended the engine: nothing more is touched until the teardown
        StreamingVoice* voice = slot.voice;
        if (voice == nullptr || voice->sound == nullptr)
            continue;
        if (voice->started && slot.tag != 0 && !voice->IsBufferPlaying()) {
            detach_sound(slot);  // a clone that has finished
            continue;
        }
        if (FAILED(voice->Refill(static_cast<int>(slot.loop))) && !g_teardownPending && slot.voice == voice)
            detach_sound(slot);
    }
}

void Shutdown()
{
    if (t_onPlaybackThread) {
        // Called from a synthesis callback: the thread can't wait for itself, and the voice it is filling must
        // outlive the call. The pass ends the engine once it is done, and the thread then ends; the next Init
        // or Release joins it.
        std::lock_guard guard(server_lock());
        g_teardownPending = true;
        return;
    }
    std::lock_guard lifecycle(g_lifecycleLock);
    end_engine();
}

std::uint32_t Init(std::uint32_t rate)
{
    if (t_onPlaybackThread)
        return 0;  // a synthesis callback can't restart the engine that is running it
    // A rate whose chunk would hold no whole frame, or whose byte counts would overflow, can't be played.
    if (rate > 1'000'000 || chunk_bytes_at(rate) == 0)
        return 0;
    std::lock_guard lifecycle(g_lifecycleLock);
    end_engine();
    std::lock_guard guard(server_lock());
    xm_set_file_callbacks(StdioOpen, StdioClose, StdioRead, StdioSeek, StdioTell);
    if (FAILED(DirectSoundCreate8(nullptr, &g_DirectSound, nullptr))) {
        g_DirectSound = nullptr;
        return 0;
    }
    g_DirectSound->SetCooperativeLevel(GetForegroundWindow(), DSSCL_PRIORITY);
    CreateVoices(2, rate, 16);
    try {
        g_PlaybackThread = std::jthread(PlaybackThreadProc);
    } catch (const std::system_error&) {
        // Without a thread the voices get no refills; Init still reports the device.
    }
    return 1;
}

void CreateVoices(std::uint32_t channels, std::uint32_t rate, std::uint32_t bitsPerSample)
{
    if (g_DirectSound == nullptr)
        return;
    DSBUFFERDESC primaryDescription{36, DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr, GUID_NULL};
    IDirectSoundBuffer* primary = nullptr;
    if (FAILED(g_DirectSound->CreateSoundBuffer(&primaryDescription, &primary, nullptr)))
        return;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<std::uint16_t>(channels);
    format.nSamplesPerSec = rate;
    format.nBlockAlign = static_cast<std::uint16_t>(bitsPerSample / 8 * channels);
    format.nAvgBytesPerSec = format.nBlockAlign * rate;
    format.wBitsPerSample = static_cast<std::uint16_t>(bitsPerSample);
    const HRESULT formatted = primary->SetFormat(&format);
    primary->Release();
    if (FAILED(formatted))
        return;

    WAVEFORMATEX voiceFormat{WAVE_FORMAT_PCM, 2, rate, 4 * rate, 4, 16, 0};
    for (VoiceSlot& slot : g_VoiceSlots)
        CreateStreamingVoice(&slot.voice, GUID_NULL, 0, chunk_bytes_at(rate), voiceFormat);
}

HRESULT CreateStreamingVoice(StreamingVoice** out, const GUID& algorithm3D, std::uint32_t,
                             std::uint32_t chunkBytes, const WAVEFORMATEX& format)
{
    if (g_DirectSound == nullptr)
        return CO_E_NOTINITIALIZED;
    if (out == nullptr)
        return E_INVALIDARG;
    DSBUFFERDESC description{36, DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLVOLUME,
                             16 * chunkBytes, 0, &format, algorithm3D};
    IDirectSoundBuffer* buffer = nullptr;
    const HRESULT created = g_DirectSound->CreateSoundBuffer(&description, &buffer, nullptr);
    if (FAILED(created) || buffer == nullptr)
        return DSERR_BADFORMAT;
    *out = new (std::nothrow) StreamingVoice(buffer, 16 * chunkBytes, nullptr, chunkBytes);
    if (*out == nullptr || (*out)->buffers == nullptr) {
        delete *out;
        *out = nullptr;
        buffer->Release();
        return E_OUTOFMEMORY;
    }
    g_DirectSound->SetCooperativeLevel(GetForegroundWindow(), DSSCL_PRIORITY);
    return created;
}

StreamingVoice* FindSampleVoice(SoundSource* sample, std::uint32_t tag)
{
    if (sample == nullptr)
        return nullptr;
    for (VoiceSlot& slot : g_VoiceSlots)
        if (slot.voice != nullptr && slot.voice->sound != nullptr && slot.voice->sound->origin == sample &&
            slot.tag == tag)
            return slot.voice;
    return nullptr;
}

VoiceSlot* FindSlotBySound(SoundSource* sound)
{
    if (sound == nullptr)
        return nullptr;
    for (VoiceSlot& slot : g_VoiceSlots)
        if (slot.voice != nullptr && slot.voice->sound == sound)
            return &slot;
    return nullptr;
}

VoiceSlot* find_free_slot()
{
    for (VoiceSlot& slot : g_VoiceSlots)
        if (slot.voice != nullptr && slot.voice->sound == nullptr)
            return &slot;
    return nullptr;
}
