// audio_server.cpp -- the server object, its 17 operations and the library's one exported function.
#include "sound/audio_server.h"

#include "sound/server_engine.h"
#include "sound/sound_handles.h"
#include "sound/sound_source.h"
#include "sound/xm/xm_mixer.h"

#include <new>

namespace {

AudioServer* g_Server = nullptr;  // the process-wide server; null until CreateSoundServer and after Release

using Guard = std::lock_guard<std::recursive_mutex>;

void Noop(AudioServer*, std::uint32_t) {}

std::uint32_t IsPlaying(AudioServer*, SoundHandle handle)
{
    Guard guard(server_lock());
    SoundSource* sound = find_sound(handle);
    if (sound == nullptr)
        return 0;
    for (VoiceSlot& slot : g_VoiceSlots)
        if (slot.voice != nullptr && slot.voice->sound != nullptr && slot.voice->sound->origin == sound)
            return slot.voice->IsBufferPlaying() ? 1 : 0;
    return 0;
}

void SetLoop(AudioServer*, SoundHandle handle)
{
    Guard guard(server_lock());
    if (VoiceSlot* slot = FindSlotBySound(find_sound(handle)))
        slot->loop = 1;
}

void Stop(AudioServer*, SoundHandle handle)
{
    Guard guard(server_lock());
    if (VoiceSlot* slot = FindSlotBySound(find_sound(handle))) {
        slot->voice->Mute();
        slot->voice->sound = nullptr;
    }
}

SoundResult Play(AudioServer* server, SoundHandle handle)
{
    Guard guard(server_lock());
    server->ops->Stop(server, handle);
    SoundSource* sound = find_sound(handle);
    if (sound == nullptr)
        return S_FALSE;
    VoiceSlot* slot = find_free_slot();
    if (slot == nullptr)
        return S_FALSE;  // every voice is busy: nothing plays
    slot->loop = 0;
    slot->tag = 0;
    slot->voice->sound = sound;
    slot->voice->Restart();
    const HRESULT result = slot->voice->PlayBuffer(0, DSBPLAY_LOOPING);
    slot->voice->MarkStarted();
    return result;
}

// Silences every clone of the source, then destroys it. A clone outlives its sample until its buffer stops:
// muted, it reads nothing more, and it no longer names the freed sample as its origin. The source itself,
// still attached when it was played as a stream and freed as a sample, is detached: no voice keeps it.
void destroy_source(SoundHandle handle)
{
    SoundSource* source = unregister_sound(handle);
    if (source == nullptr)
        return;
    for (VoiceSlot& slot : g_VoiceSlots) {
        if (slot.voice != nullptr && slot.voice->sound != nullptr && slot.voice->sound->origin == source) {
            slot.voice->Mute();
            if (slot.voice->sound == source)
                slot.voice->sound = nullptr;
            else
                slot.voice->sound->origin = slot.voice->sound;
        }
    }
    delete source;
}

void FreeStream(AudioServer* server, SoundHandle handle)
{
    Guard guard(server_lock());
    server->ops->Stop(server, handle);
    destroy_source(handle);
}

// A new source named name (a synthesis source when callback is set), opened or preloaded, under a new handle.
// A source that failed to open is handed out all the same; its first refill ends it.
SoundHandle open_source(const char* name, SynthCallback callback, bool preload)
{
    auto* source = new (std::nothrow) SoundSource();
    if (source == nullptr)
        return 0;
    source->synthCallback = callback;
    source->SetName(name);
    if (preload)
        source->Preload();
    else
        source->Open();
    const SoundHandle handle = register_sound(source);
    if (handle == 0)
        delete source;
    return handle;
}

SoundHandle OpenStream(AudioServer*, const char* fileName)
{
    Guard guard(server_lock());
    return fileName != nullptr ? open_source(fileName, nullptr, false) : 0;
}

// Called directly, not only by Release: the process-wide pointer must not outlive the object.
void DeletingDestructor(AudioServer* server, std::uint32_t flags)
{
    Guard guard(server_lock());
    if (g_Server == server)
        g_Server = nullptr;
    if (flags & 1)
        delete server;
}

void Release(AudioServer* server)
{
    Shutdown();
    server->ops->DeletingDestructor(server, 1);  // forgets the process-wide server too
}

std::uint32_t InitOperation(AudioServer*, std::uint32_t rate)
{
    return Init(rate);
}

SoundHandle CreateSynthStream(AudioServer*, SynthCallback callback, std::uint32_t)
{
    Guard guard(server_lock());
    return callback != nullptr ? open_source("$synth", callback, false) : 0;
}

SoundHandle LoadSample(AudioServer*, const char* fileName)
{
    Guard guard(server_lock());
    return fileName != nullptr ? open_source(fileName, nullptr, true) : 0;
}

void PlaySample(AudioServer*, SoundHandle handle, std::uint32_t tag, std::uint32_t level)
{
    Guard guard(server_lock());
    SoundSource* sample = find_sound(handle);
    if (sample == nullptr)
        return;
    StreamingVoice* voice = tag != 0 ? FindSampleVoice(sample, tag) : nullptr;
    if (voice == nullptr) {
        VoiceSlot* slot = find_free_slot();
        if (slot == nullptr)
            return;
        SoundSource* clone = sample->Clone();
        if (clone == nullptr)
            return;
        voice = slot->voice;
        voice->started = 0;
        slot->loop = 0;
        slot->tag = tag != 0 ? tag : handle;
        voice->sound = clone;
    }
    voice->SetLevel(level);
    voice->Restart();
    voice->PlayBuffer(0, DSBPLAY_LOOPING);
    voice->MarkStarted();
}

void StopSample(AudioServer*, SoundHandle handle, std::uint32_t tag)
{
    Guard guard(server_lock());
    if (StreamingVoice* voice = FindSampleVoice(find_sound(handle), tag))
        voice->Mute();
}

void FreeSample(AudioServer*, SoundHandle handle)
{
    Guard guard(server_lock());
    destroy_source(handle);
}

void SetVolume(AudioServer*, SoundHandle handle, std::uint32_t level)
{
    Guard guard(server_lock());
    if (VoiceSlot* slot = FindSlotBySound(find_sound(handle)))
        slot->voice->SetLevel(level);
}

void SetModuleGain(AudioServer*, std::uint32_t gain)
{
    Guard guard(server_lock());
    xm_set_master_gain(gain);
}

constexpr AudioServerOps g_operations = {
    Noop,       IsPlaying,         SetLoop,            Stop,       Play,       FreeStream,
    OpenStream, Release,           InitOperation,      CreateSynthStream,      DeletingDestructor,
    LoadSample, PlaySample,        StopSample,         FreeSample, SetVolume,  SetModuleGain,
};

} // namespace

extern "C" __attribute__((visibility("default"))) AudioServer* CreateSoundServer(void)
{
    Guard guard(server_lock());
    if (g_Server == nullptr)
        g_Server = new (std::nothrow) AudioServer{&g_operations};
    return g_Server;
}
