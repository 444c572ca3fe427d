// audio_server.h -- the sound library's one interface: CreateSoundServer and the server's 17 operations.
//
// The library is the shared object libozk-snd.so, loaded by file name at run time. CreateSoundServer is its one
// exported function, with C linkage. The server is a plain structure that points at a table of 17 function
// pointers in a fixed slot order; every operation takes the server first. Slot 10, the deleting destructor, is an
// operation of the same form. No C++ virtual table crosses the library boundary.
//
// A SoundHandle is an opaque 32-bit identifier that the library hands out from a table of its sound sources
// (0 for none): a stale or freed handle is simply not found. Every operation holds the library's one lock for
// its whole duration, so the operations may be called from any thread.
#pragma once

#include <cstdint>

extern "C" {

typedef std::uint32_t SoundHandle;  // 0: none
typedef std::int32_t SoundResult;   // an HRESULT: negative on failure

// Writes count 16-bit stereo frames (left sample first) into frames; runs on the playback thread, under the lock.
typedef void (*SynthCallback)(std::int16_t* frames, std::int32_t count);

struct AudioServer;

struct AudioServerOps {
    void (*Noop)(AudioServer* server, std::uint32_t ignored);                                 // 0: nothing
    std::uint32_t (*IsPlaying)(AudioServer* server, SoundHandle sound);                       // 1: 1 while it sounds
    void (*SetLoop)(AudioServer* server, SoundHandle stream);                                 // 2: after Play
    void (*Stop)(AudioServer* server, SoundHandle stream);                                    // 3: mute and detach
    SoundResult (*Play)(AudioServer* server, SoundHandle stream);                             // 4: from the start
    void (*FreeStream)(AudioServer* server, SoundHandle stream);                              // 5: stop and destroy
    SoundHandle (*OpenStream)(AudioServer* server, const char* fileName);                     // 6: Ogg, XM or WAVE
    void (*Release)(AudioServer* server);                                                     // 7: end the server
    std::uint32_t (*Init)(AudioServer* server, std::uint32_t rate);                           // 8: 0 without a device
    SoundHandle (*CreateSynthStream)(AudioServer* server, SynthCallback callback, std::uint32_t ignored);  // 9
    void (*DeletingDestructor)(AudioServer* server, std::uint32_t flags);                     // 10: frees on bit 0
    SoundHandle (*LoadSample)(AudioServer* server, const char* fileName);                     // 11: decoded whole
    void (*PlaySample)(AudioServer* server, SoundHandle sample, std::uint32_t tag, std::uint32_t level);  // 12
    void (*StopSample)(AudioServer* server, SoundHandle sample, std::uint32_t tag);           // 13: mute that clone
    void (*FreeSample)(AudioServer* server, SoundHandle sample);                              // 14: mute all, destroy
    void (*SetVolume)(AudioServer* server, SoundHandle stream, std::uint32_t level);          // 15: 0 .. 64
    void (*SetModuleGain)(AudioServer* server, std::uint32_t gain);                           // 16: 16.16, 1.0 = 65536
};

struct AudioServer {
    const AudioServerOps* ops;  // the operation table; the server holds nothing else
};

// The process-wide server, made on the first call; null when no memory is left.
AudioServer* CreateSoundServer(void);
typedef AudioServer* (*CreateSoundServerFunction)(void);

} // extern "C"
