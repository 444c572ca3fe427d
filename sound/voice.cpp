// voice.cpp -- voices: buffer restore and play, volume levels, and the polled chunk refill.
#include "sound/voice.h"

#include "sound/sound_source.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

namespace {

// A lost buffer is waited for at most this many rounds of 10 ms before the loss is reported.
constexpr int max_restore_rounds = 100;

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

} // namespace

// ---- Voice ----

Voice::Voice(IDirectSoundBuffer* const* bufferArray, std::uint32_t bytes, std::uint32_t count, SoundSource* attached)
    : bufferBytes(bytes), bufferCount(count), sound(attached)
{
    // The voice takes the pointers and releases each buffer in its destructor. If the array can't
    // be allocated, bufferCount is 0 and the passed buffers are not held by this voice.
    buffers = new (std::nothrow) IDirectSoundBuffer*[count];
    if (buffers == nullptr) {
        bufferCount = 0;
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        buffers[i] = bufferArray[i];
        if (buffers[i] != nullptr) {
            buffers[i]->SetCurrentPosition(0);
            // Each buffer starts at position 0 and volume 0, which is full volume in hundredths of
            // a decibel.
            buffers[i]->SetVolume(0);
        }
    }
}

Voice::~Voice()
{
    for (std::uint32_t i = 0; buffers != nullptr && i < bufferCount; ++i)
        if (buffers[i] != nullptr)
            buffers[i]->Release();
    delete[] buffers;
}

HRESULT Voice::RestoreBuffer(IDirectSoundBuffer* target, bool* restored)
{
    if (target == nullptr)
        return CO_E_NOTINITIALIZED;
    if (restored != nullptr)
        *restored = false;
    std::uint32_t status = 0;
    if (HRESULT result = target->GetStatus(&status); FAILED(result))
        return result;
    // S_FALSE is a success code, so callers that only test FAILED go on when the buffer was never
    // lost.
    if ((status & DSBSTATUS_BUFFERLOST) == 0)
        return S_FALSE;
    // The wait runs under the library lock, so it gives up rather than stall every caller for good.
    for (int round = 0;; ++round) {
        // Each round calls Restore. If the buffer is still lost it sleeps 10 ms, then tries
        // Restore again. After 100 rounds, about one second of sleeping, the loss is reported.
        if (target->Restore() == DSERR_BUFFERLOST)
            sleep_ms(10);
        if (target->Restore() == S_OK)
            break;
        if (round + 1 == max_restore_rounds)
            return DSERR_BUFFERLOST;
    }
    if (restored != nullptr)
        *restored = true;
    return S_OK;
}

HRESULT Voice::FillBuffer(IDirectSoundBuffer* target)
{
    if (target == nullptr)
        return CO_E_NOTINITIALIZED;
    if (HRESULT result = RestoreBuffer(target); FAILED(result))
        return result;
    void* region = nullptr;
    std::uint32_t regionBytes = 0;
    // Locking the whole buffer from 0 gives one region, so the second region pointers are not
    // asked for.
    if (HRESULT result = target->Lock(0, bufferBytes, &region, &regionBytes, nullptr, nullptr, 0); FAILED(result))
        return result;
    std::uint32_t delivered = 0;
    if (sound != nullptr) {
        // FillBuffer always writes the sound from its start, whatever an earlier play had read.
        sound->Rewind();
        if (HRESULT result = sound->Read(static_cast<std::uint8_t*>(region), regionBytes, &delivered); FAILED(result)) {
            target->Unlock(region, regionBytes, nullptr, 0);
            return result;
        }
        bytesTaken += delivered;
    }
    const bool eightBit = sound != nullptr && sound->format != nullptr && sound->format->wBitsPerSample == 8;
    // The rest of the buffer is written as silence. 8-bit PCM is unsigned with its midpoint at
    // 0x80; 16-bit PCM and kinds without a WAVE format use 0.
    std::memset(static_cast<std::uint8_t*>(region) + delivered, eightBit ? 0x80 : 0, regionBytes - delivered);
    target->Unlock(region, regionBytes, nullptr, 0);
    return S_OK;
}

IDirectSoundBuffer* Voice::GetFreeBuffer()
{
    if (buffers == nullptr || bufferCount == 0)
        return nullptr;
    for (std::uint32_t i = 0; i < bufferCount; ++i) {
        std::uint32_t status = 0;
        if (buffers[i] != nullptr && SUCCEEDED(buffers[i]->GetStatus(&status)) && (status & DSBSTATUS_PLAYING) == 0)
            return buffers[i];
    }
    // When every buffer plays, or none gives a status, a random one is taken and cut off.
    // bufferCount is above 0 here, so the modulo is defined.
    return buffers[static_cast<std::uint32_t>(std::rand()) % bufferCount];
}

HRESULT Voice::PlayBuffer(std::uint32_t priority, std::uint32_t flags)
{
    if (buffers == nullptr)
        return CO_E_NOTINITIALIZED;
    IDirectSoundBuffer* target = GetFreeBuffer();
    if (target == nullptr)
        return E_FAIL;
    bool restored = false;
    if (HRESULT result = RestoreBuffer(target, &restored); FAILED(result))
        return result;
    // A restored buffer has lost its contents, so it is refilled from the sound's start, and every
    // buffer goes back to position 0 at the stored attenuation.
    if (restored) {
        if (HRESULT result = FillBuffer(target); FAILED(result))
            return result;
        ResetBuffers();
    }
    return target->Play(0, priority, flags);
}

void Voice::ResetBuffers()
{
    for (std::uint32_t i = 0; buffers != nullptr && i < bufferCount; ++i) {
        if (buffers[i] != nullptr) {
            buffers[i]->SetCurrentPosition(0);
            buffers[i]->SetVolume(attenuation);
        }
    }
}

void Voice::SetLevel(std::uint32_t level)
{
    // For example, level 0 gives -10000 (silence), 1 gives -5000, 3 gives -2500, 63 gives -156
    // after truncation, and 64 and above give 0. Only attenuation is stored; buffers receive it
    // through ResetBuffers, FillChunk or Restart.
    attenuation = level < 64 ? -10000 / static_cast<std::int32_t>(level + 1) : 0;
}

int Voice::IsBufferPlaying()
{
    for (std::uint32_t i = 0; buffers != nullptr && i < bufferCount; ++i) {
        std::uint32_t status = 0;
        if (buffers[i] != nullptr && SUCCEEDED(buffers[i]->GetStatus(&status)) && (status & DSBSTATUS_PLAYING) != 0)
            return 1;
    }
    return 0;
}

// ---- StreamingVoice ----

StreamingVoice::StreamingVoice(IDirectSoundBuffer* only, std::uint32_t bytes, SoundSource*, std::uint32_t chunk)
    : Voice(&only, bytes, 1, nullptr), chunkBytes(chunk), buffer(only)
{
}

HRESULT StreamingVoice::FillChunk(std::uint8_t* chunk, int loop)
{
    // A voice without a sound, or one that is stopping, writes silence so the buffer never replays
    // old chunks.
    if (sound == nullptr || stopping) {
        std::memset(chunk, 0, chunkBytes);
        return S_OK;
    }
    std::uint32_t filled = 0;
    if (HRESULT result = sound->Read(chunk, chunkBytes, &filled); FAILED(result))
        return result;
    bytesTaken += filled;
    // The volume is reapplied with each chunk, so a SetLevel change reaches a streaming buffer at
    // the next refill.
    buffer->SetVolume(attenuation);
    // For example, with 4096-byte chunks, a read that gives 1000 bytes is followed by a rewind and
    // a read of the remaining 3096.
    while (filled < chunkBytes && loop) {
        sound->Rewind();
        std::uint32_t more = 0;
        if (HRESULT result = sound->Read(chunk + filled, chunkBytes - filled, &more); FAILED(result))
            return result;
        bytesTaken += more;
        filled += more;
        if (more == 0)
            break;  // a sound with nothing after its rewind ends as an unlooped one does
    }
    // A short chunk, unlooped or from a sound that gave nothing after its rewind, is padded with
    // silence and starts the stop.
    if (filled < chunkBytes) {
        std::memset(chunk + filled, 0, chunkBytes - filled);
        stopping = 1;
    }
    return S_OK;
}

HRESULT StreamingVoice::Refill(int loop)
{
    if (buffer == nullptr)
        return CO_E_NOTINITIALIZED;
    if (HRESULT result = RestoreBuffer(buffer); FAILED(result))
        return result;
    std::uint32_t cursor = 0;
    if (HRESULT result = buffer->GetCurrentPosition(&cursor, nullptr); FAILED(result))
        return result;
    // The cursor may have wrapped. For example, in a 65536-byte buffer, moving from 60000 to 4000
    // advances 65536 - 60000 + 4000 = 9536 bytes.
    const std::uint32_t advance =
        cursor >= lastPlayCursor ? cursor - lastPlayCursor : bufferBytes - lastPlayCursor + cursor;
    lastPlayCursor = cursor;
    bytesPlayed += advance;

    // The chunks the cursor has left behind, from writeOffset up to the cursor's own chunk, at most three.
    std::uint32_t chunks = 0;
    // For example, with 4096-byte chunks, writeOffset 8192 and cursor 20000, the walk counts 8192
    // and 12288, then stops at 16384, the cursor's chunk: 2 chunks are written.
    for (std::uint32_t at = writeOffset; chunks < 3 && !(cursor >= at && cursor - at < chunkBytes);
         at = (at + chunkBytes) % bufferBytes)
        ++chunks;

    for (std::uint32_t i = 0; i < chunks; ++i) {
        void* region = nullptr;
        void* second = nullptr;
        std::uint32_t regionBytes = 0, secondBytes = 0;
        if (HRESULT result = buffer->Lock(writeOffset, chunkBytes, &region, &regionBytes, &second, &secondBytes, 0);
            FAILED(result))
            return result;
        // writeOffset is a multiple of chunkBytes and the buffer holds 16 whole chunks, so a chunk
        // should lock as one region of full size. Anything else is refused with the chunk
        // unwritten.
        if (second != nullptr || regionBytes != chunkBytes) {
            buffer->Unlock(region, regionBytes, second, secondBytes);
            return E_UNEXPECTED;
        }
        const HRESULT filled = FillChunk(static_cast<std::uint8_t*>(region), loop);
        buffer->Unlock(region, regionBytes, nullptr, 0);
        if (FAILED(filled))
            return filled;
        // The sound began one chunk into the buffer (Restart leaves chunk 0 silent), so it has all been heard
        // once the cursor has moved that chunk plus every byte taken. The counts wrap after 4 GiB (hours of
        // sound), so they are compared by their difference, which stays small.
        if (stopping && static_cast<std::int32_t>(bytesPlayed - bytesTaken - chunkBytes) >= 0)
            buffer->Stop();
        // writeOffset advances only after a chunk is written, so a failed chunk is written again
        // by the next refill.
        writeOffset = (writeOffset + chunkBytes) % bufferBytes;
    }
    return S_OK;
}

void StreamingVoice::Mute()
{
    // Stopping stops bytesTaken from growing, so later refills write silence and stop the buffer
    // once the cursor has passed the chunk plus everything taken.
    if (stopping)
        return;
    stopping = 1;
    if (buffer != nullptr)
        buffer->SetVolume(DSBVOLUME_MIN);
}

HRESULT StreamingVoice::Restart()
{
    if (buffer == nullptr || sound == nullptr)
        return CO_E_NOTINITIALIZED;
    // The buffer is stopped before the rewind and the clearing, so the cursor does not run through
    // the buffer while it is rewritten.
    buffer->Stop();
    sound->Rewind();
    void* region = nullptr;
    std::uint32_t regionBytes = 0;
    if (HRESULT result = buffer->Lock(0, bufferBytes, &region, &regionBytes, nullptr, nullptr, 0); FAILED(result))
        return result;
    std::memset(region, 0, regionBytes);
    buffer->Unlock(region, regionBytes, nullptr, 0);
    lastPlayCursor = 0;
    bytesPlayed = 0;
    bytesTaken = 0;
    // Starting at chunk 1 leaves chunk 0 silent. With the cursor at 0, the first Refill walks from
    // chunk 1 without reaching the cursor's chunk and writes chunks 1 to 3.
    writeOffset = chunkBytes;
    stopping = 0;
    buffer->SetVolume(attenuation);
    return buffer->SetCurrentPosition(0);
}

void StreamingVoice::MarkStarted() { started = 1; }
