// dsound.h -- the sound device interface: looping secondary buffers that one audio output mixes.
#pragma once

#include "platform/core/hresult.h"
#include "platform/core/wave_format.h"

#include <cstdint>
#include <memory>

struct GUID {
    std::uint32_t data1;
    std::uint16_t data2, data3;
    std::uint8_t data4[8];
};
inline constexpr GUID GUID_NULL{};

constexpr std::uint32_t DSBCAPS_PRIMARYBUFFER = 0x00000001;
constexpr std::uint32_t DSBCAPS_CTRLVOLUME = 0x00000080;
constexpr std::uint32_t DSBCAPS_GLOBALFOCUS = 0x00008000;
constexpr std::uint32_t DSBCAPS_GETCURRENTPOSITION2 = 0x00010000;
constexpr std::uint32_t DSBPLAY_LOOPING = 0x00000001;
constexpr std::uint32_t DSBSTATUS_PLAYING = 0x00000001;
constexpr std::uint32_t DSBSTATUS_BUFFERLOST = 0x00000002;
constexpr std::uint32_t DSBSTATUS_LOOPING = 0x00000004;
constexpr std::uint32_t DSBLOCK_ENTIREBUFFER = 0x00000002;
constexpr std::uint32_t DSSCL_PRIORITY = 2;
constexpr std::int32_t DSBVOLUME_MIN = -10000;  // hundredths of a decibel: silence
constexpr std::int32_t DSBVOLUME_MAX = 0;       // full volume

struct DSBUFFERDESC {
    std::uint32_t dwSize;         // size of the record in bytes; not checked
    std::uint32_t dwFlags;        // DSBCAPS_*
    std::uint32_t dwBufferBytes;  // 0 for the primary buffer
    std::uint32_t dwReserved;
    const WAVEFORMATEX* lpwfxFormat;  // null for the primary buffer
    GUID guid3DAlgorithm;
};

struct sound_device;  // the mixer behind one device and its buffers
struct sound_buffer;  // one buffer's memory and cursor

// A sound buffer: the primary buffer (format only) or a secondary buffer of PCM that plays at a cursor.
class IDirectSoundBuffer {
public:
    HRESULT GetStatus(std::uint32_t* status);                  // DSBSTATUS_* bits
    HRESULT Restore();                                           // DSERR_BUFFERLOST while the loss persists
    HRESULT Lock(std::uint32_t offset, std::uint32_t bytes,      // a region, and a second one on wrap-around
                 void** region1, std::uint32_t* bytes1, void** region2, std::uint32_t* bytes2, std::uint32_t flags);
    HRESULT Unlock(void* region1, std::uint32_t bytes1, void* region2, std::uint32_t bytes2);  // commits the regions
    HRESULT Play(std::uint32_t reserved, std::uint32_t priority, std::uint32_t flags);      // starts at the cursor
    HRESULT Stop();                                              // keeps the cursor
    HRESULT SetCurrentPosition(std::uint32_t offset);            // byte offset, rounded down to a whole frame
    HRESULT GetCurrentPosition(std::uint32_t* play, std::uint32_t* write);
    HRESULT SetVolume(std::int32_t volume);                      // -10000 .. 0 hundredths of a decibel
    HRESULT SetFormat(const WAVEFORMATEX* format);               // primary buffer: the device's output format
    std::uint32_t Release();                                     // frees the buffer at the last reference

private:
    friend class IDirectSound8;
    explicit IDirectSoundBuffer(std::shared_ptr<sound_device> device, std::shared_ptr<sound_buffer> state);
    std::shared_ptr<sound_device> device_;
    std::shared_ptr<sound_buffer> state_;  // null for the primary buffer
    std::uint32_t references_ = 1;
};

// The output device: makes buffers and mixes the playing ones into the audio output.
class IDirectSound8 {
public:
    HRESULT SetCooperativeLevel(void* window, std::uint32_t level);  // accepted as is
    HRESULT CreateSoundBuffer(const DSBUFFERDESC* description, IDirectSoundBuffer** buffer, void* outer);
    std::uint32_t Release();  // closes the output at the last reference; buffers still held fall silent

private:
    friend HRESULT DirectSoundCreate8(const GUID*, IDirectSound8**, void*);
    explicit IDirectSound8(std::shared_ptr<sound_device> device);
    std::shared_ptr<sound_device> device_;
    std::uint32_t references_ = 1;
};

// Opens the default output device (device must be null) at 44100 Hz until the primary format says otherwise.
HRESULT DirectSoundCreate8(const GUID* device, IDirectSound8** out, void* outer);

// The window a cooperative level refers to; there is none here.
inline void* GetForegroundWindow() { return nullptr; }
