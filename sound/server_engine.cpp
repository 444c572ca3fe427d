// server_engine.cpp -- the sound engine: device and voice set-up, the playback thread and its 20 ms pass.
#include "sound/server_engine.h"

#include "sound/sound_source.h"
#include "sound/xm/xm_mixer.h"
#include "sound/xm/xm_module.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <new>
#include <thread>

VoiceSlot g_VoiceSlots[voice_slot_count];
IDirectSound8* g_DirectSound = nullptr;

namespace {

std::jthread g_PlaybackThread;               // the running playback thread, if any
std::thread::id g_PlaybackThreadId;          // its id; default when none runs
std::mutex g_wakeLock;                       // with g_wake, the thread's sleep, cut short by a stop request
std::condition_variable_any g_wake;
bool g_teardownPending = false;  // the engine was ended from inside a pass; the pass tears it down at its end

void destroy_voice_and_clone(VoiceSlot& slot)
{
    if (slot.voice == nullptr)
        return;
    // A clone belongs to the library (only streams have tag 0): it goes with its voice.
    if (slot.tag != 0 && slot.voice->sound != nullptr)
        delete slot.voice->sound;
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

void raise_priority()
{
    // Real-time scheduling needs privileges this process may lack; the thread then runs at normal priority.
    sched_param parameters{};
    parameters.sched_priority = sched_get_priority_max(SCHED_FIFO);
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameters);
}

// Every 20 ms a pass over the voices; a stop request, even one made before the first pass, ends the thread
// after its next pass.
void PlaybackThreadProc(std::stop_token stop)
{
    raise_priority();
    for (bool last = false; !last;) {
        {
            std::unique_lock sleep(g_wakeLock);
            g_wake.wait_for(sleep, stop, std::chrono::milliseconds(20), [] { return false; });
        }
        last = stop.stop_requested();
        playback_pass();
        last = last || stop.stop_requested();
    }
    std::lock_guard guard(server_lock());
    if (g_teardownPending) {
        g_teardownPending = false;
        destroy_engine();
    }
}

void stop_playback_thread()
{
    if (!g_PlaybackThread.joinable())
        return;
    g_PlaybackThread.request_stop();
    g_PlaybackThread.join();  // without the server lock: the thread's last pass needs it
    g_PlaybackThreadId = {};
}

bool on_playback_thread() { return g_PlaybackThread.joinable() && std::this_thread::get_id() == g_PlaybackThreadId; }

} // namespace

std::recursive_mutex& server_lock()
{
    static std::recursive_mutex lock;
    return lock;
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
            delete voice->sound;  // a clone that has finished
            voice->sound = nullptr;
            continue;
        }
        if (FAILED(voice->Refill(static_cast<int>(slot.loop))) && !g_teardownPending && slot.voice == voice) {
            if (slot.tag != 0)
                delete voice->sound;  // nobody else holds a clone
            voice->sound = nullptr;
        }
    }
}

void Shutdown()
{
    if (on_playback_thread()) {
        // Called from a synthesis callback: the thread can't wait for itself, and the voice it is filling must
        // outlive the call. The pass ends the engine once it is done, and the thread then ends.
        std::lock_guard guard(server_lock());
        g_teardownPending = true;
        g_PlaybackThread.request_stop();
        g_PlaybackThread.detach();
        g_PlaybackThreadId = {};
        return;
    }
    stop_playback_thread();
    std::lock_guard guard(server_lock());
    g_teardownPending = false;  // a detached thread's pending teardown is done here instead
    destroy_engine();
}

std::uint32_t Init(std::uint32_t rate)
{
    if (on_playback_thread())
        return 0;  // a synthesis callback can't restart the engine that is running it
    Shutdown();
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
        g_PlaybackThreadId = g_PlaybackThread.get_id();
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
    const std::uint32_t chunkBytes = (4 * rate / 16) & ~3u;  // whole frames: 11,024 bytes at 44100 Hz
    for (VoiceSlot& slot : g_VoiceSlots)
        CreateStreamingVoice(&slot.voice, GUID_NULL, 0, chunkBytes, voiceFormat);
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
