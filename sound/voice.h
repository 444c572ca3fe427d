// voice.h -- a voice: one looping output buffer kept filled, chunk by chunk, from the sound attached to it.
#pragma once

#include "platform/dsound/dsound.h"

#include <cstdint>

class SoundSource;

// A set of output buffers that play one sound.
class Voice {
public:
    Voice(IDirectSoundBuffer* const* buffers, std::uint32_t bufferBytes, std::uint32_t bufferCount, SoundSource* sound);
    virtual ~Voice();  // releases every buffer
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    HRESULT RestoreBuffer(IDirectSoundBuffer* buffer, bool* restored = nullptr);  // waits out a lost buffer
    HRESULT FillBuffer(IDirectSoundBuffer* buffer);      // the whole buffer from the start of the sound
    IDirectSoundBuffer* GetFreeBuffer();                 // a buffer that is not playing, else any
    HRESULT PlayBuffer(std::uint32_t priority, std::uint32_t flags);
    void ResetBuffers();                                 // every buffer to position 0 at the stored attenuation
    void SetLevel(std::uint32_t level);                  // 0 silent .. 64 and above full volume
    int IsBufferPlaying();                               // nonzero while any buffer plays

    IDirectSoundBuffer** buffers = nullptr;  // owned array of bufferCount buffers
    std::uint32_t bufferBytes = 0;           // bytes in each buffer
    std::uint32_t bufferCount = 0;           // buffers in the array
    std::uint32_t bytesTaken = 0;            // bytes read from the sound since the last Restart
    std::int32_t attenuation = 0;            // hundredths of a decibel: 0 full volume, -10000 silence
    SoundSource* sound = nullptr;            // the attached sound, not owned; null while the voice is free
};

// A voice of one buffer cut into 16 chunks, refilled by polling the play cursor.
class StreamingVoice : public Voice {
public:
    StreamingVoice(IDirectSoundBuffer* buffer, std::uint32_t bufferBytes, SoundSource* sound, std::uint32_t chunkBytes);

    HRESULT Refill(int loop);  // writes the chunks the play cursor has left behind, at most three
    void Mute();               // silences the voice and lets what is queued run out
    HRESULT Restart();         // rewinds the sound and clears the buffer; the first chunk plays silence
    void MarkStarted();

    std::uint32_t lastPlayCursor = 0;  // play cursor at the previous refill, bytes
    std::uint32_t bytesPlayed = 0;     // bytes the cursor has moved since the last Restart, wraps included
    std::uint32_t chunkBytes = 0;      // one sixteenth of the buffer, whole 16-bit stereo frames
    std::uint32_t writeOffset = 0;     // next chunk to write, a multiple of chunkBytes
    std::uint32_t stopping = 0;        // set: refills write silence and stop once everything taken has played
    IDirectSoundBuffer* buffer = nullptr;  // the one buffer (also buffers[0]; released through the array)
    std::uint32_t started = 0;         // set once Play or PlaySample has started the buffer

private:
    HRESULT FillChunk(std::uint8_t* chunk, int loop);
};
