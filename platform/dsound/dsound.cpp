// dsound.cpp -- the DirectSound stand-in's devices and buffers over the shared mixer state.
#include "platform/dsound/dsound.h"

#include "platform/dsound/dsound_test_clock.h"
#include "platform/dsound/sound_device.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Read only when a device is created, so a change affects later devices alone; guarded by
// g_newest_lock.
bool g_manual_clock = false;              // new devices run on the test clock
// A weak reference, so the test clock never keeps a released device alive; only the most recently
// created device is reachable.
std::weak_ptr<sound_device> g_newest;     // the device the test clock drives
std::mutex g_newest_lock;

constexpr std::uint32_t max_buffer_bytes = 0x0FFFFFFF;

bool is_playable_format(const WAVEFORMATEX* format)
{
    // The block size must equal one frame, for example 2 channels of 16 bits gives 4 bytes;
    // nAvgBytesPerSec and cbSize are not checked.
    return format != nullptr && format->wFormatTag == WAVE_FORMAT_PCM && (format->nChannels == 1 || format->nChannels == 2) &&
           (format->wBitsPerSample == 8 || format->wBitsPerSample == 16) &&
           format->nBlockAlign == format->nChannels * format->wBitsPerSample / 8 && format->nSamplesPerSec >= 100 &&
           format->nSamplesPerSec <= 200000;
}

} // namespace

// ---- buffers ----

IDirectSoundBuffer::IDirectSoundBuffer(std::shared_ptr<sound_device> device, std::shared_ptr<sound_buffer> state)
    : device_(std::move(device)), state_(std::move(state))
{
}

// The primary buffer has no state and always reports 0. A lost buffer reports only BUFFERLOST,
// even while it is flagged as playing.
HRESULT IDirectSoundBuffer::GetStatus(std::uint32_t* status)
{
    if (status == nullptr)
        return DSERR_INVALIDPARAM;
    *status = 0;
    if (!state_)
        return S_OK;
    std::lock_guard guard(device_->lock);
    // failed_restores is -1 while the buffer is intact; 0 or more means lost, counting the Restore
    // calls that must still fail.
    if (state_->failed_restores >= 0)
        *status |= DSBSTATUS_BUFFERLOST;
    else if (state_->playing)
        *status |= DSBSTATUS_PLAYING | (state_->looping ? DSBSTATUS_LOOPING : 0);
    return S_OK;
}

HRESULT IDirectSoundBuffer::Restore()
{
    if (!state_)
        return S_OK;
    std::lock_guard guard(device_->lock);
    // With failed_restores set to 2, the first two calls return BUFFERLOST and the third brings
    // the buffer back.
    if (state_->failed_restores > 0) {
        --state_->failed_restores;
        return DSERR_BUFFERLOST;
    }
    // Only a lost buffer is cleared; an intact one (-1) keeps its data and play state.
    if (state_->failed_restores == 0) {
        // A lost buffer's memory is gone: it comes back silent and stopped.
        state_->failed_restores = -1;
        std::fill(state_->data.begin(), state_->data.end(), 0);
        state_->playing = false;
    }
    return S_OK;
}

HRESULT IDirectSoundBuffer::Lock(std::uint32_t offset, std::uint32_t bytes, void** region1, std::uint32_t* bytes1,
                                 void** region2, std::uint32_t* bytes2, std::uint32_t flags)
{
    if (!state_ || region1 == nullptr || bytes1 == nullptr)
        return DSERR_INVALIDPARAM;
    std::lock_guard guard(device_->lock);
    const auto size = static_cast<std::uint32_t>(state_->data.size());
    // ENTIREBUFFER overrides both arguments, so the offset and byte count passed in are ignored.
    if (flags & DSBLOCK_ENTIREBUFFER) {
        offset = 0;
        bytes = size;
    }
    if (offset >= size || bytes == 0 || bytes > size)
        return DSERR_INVALIDPARAM;
    if (state_->failed_restores >= 0)
        return DSERR_BUFFERLOST;
    // The request wraps: with a size of 100, offset 80 and 50 bytes, the first region is 20 bytes
    // at 80 and the second is 30 bytes at 0.
    const std::uint32_t first = std::min(bytes, size - offset);
    const std::uint32_t second = bytes - first;
    if (second != 0 && (region2 == nullptr || bytes2 == nullptr))
        return DSERR_INVALIDPARAM;
    // The caller writes a private copy; Unlock commits it, so the mixer never sees half-written bytes.
    std::memcpy(state_->staging.data() + offset, state_->data.data() + offset, first);
    // Staging is refreshed from the live data, so bytes the caller leaves untouched still match
    // the data when Unlock copies them back.
    std::memcpy(state_->staging.data(), state_->data.data(), second);
    *region1 = state_->staging.data() + offset;
    *bytes1 = first;
    // Either output may be null when nothing wraps; a wrapped request without them was rejected
    // above.
    if (region2 != nullptr)
        *region2 = second != 0 ? state_->staging.data() : nullptr;
    if (bytes2 != nullptr)
        *bytes2 = second;
    return S_OK;
}

HRESULT IDirectSoundBuffer::Unlock(void* region1, std::uint32_t bytes1, void* region2, std::uint32_t bytes2)
{
    if (!state_)
        return DSERR_INVALIDPARAM;
    std::lock_guard guard(device_->lock);
    std::uint8_t* begin = state_->staging.data();
    std::uint8_t* end = begin + state_->staging.size();
    // The regions are committed in order, so if the second fails the check, the first is already
    // in the data.
    for (auto [region, bytes] : {std::pair{region1, bytes1}, std::pair{region2, bytes2}}) {
        auto* at = static_cast<std::uint8_t*>(region);
        if (at == nullptr || bytes == 0)
            continue;
        // Any span that lies inside staging is accepted and copied to the same offset in data; the
        // pointers need not come from Lock.
        if (at < begin || at > end || bytes > static_cast<std::size_t>(end - at))
            return DSERR_INVALIDPARAM;
        std::memcpy(state_->data.data() + (at - begin), at, bytes);
    }
    return S_OK;
}

// The priority is ignored, and the cursor is kept, so play resumes where it stopped.
HRESULT IDirectSoundBuffer::Play(std::uint32_t reserved, std::uint32_t, std::uint32_t flags)
{
    if (!state_ || reserved != 0)
        return DSERR_INVALIDPARAM;
    std::lock_guard guard(device_->lock);
    if (state_->failed_restores >= 0)
        return DSERR_BUFFERLOST;
    state_->playing = true;
    state_->looping = (flags & DSBPLAY_LOOPING) != 0;
    return S_OK;
}

HRESULT IDirectSoundBuffer::Stop()
{
    if (!state_)
        return S_OK;
    std::lock_guard guard(device_->lock);
    state_->playing = false;
    return S_OK;
}

HRESULT IDirectSoundBuffer::SetCurrentPosition(std::uint32_t offset)
{
    if (!state_)
        return DSERR_INVALIDCALL;
    std::lock_guard guard(device_->lock);
    const std::uint32_t frame = state_->format.nBlockAlign;
    if (offset >= state_->data.size())
        return DSERR_INVALIDPARAM;
    // The offset is rounded down to a frame: with 4-byte frames, 10 becomes 8.
    offset -= offset % frame;
    state_->play_cursor = offset + frame <= state_->data.size() ? offset : 0;
    // Resetting rate_phase starts the new position without the fraction left over from the old
    // one.
    state_->rate_phase = 0;
    return S_OK;
}

HRESULT IDirectSoundBuffer::GetCurrentPosition(std::uint32_t* play, std::uint32_t* write)
{
    if (!state_)
        return DSERR_INVALIDCALL;
    std::lock_guard guard(device_->lock);
    if (play != nullptr)
        *play = state_->play_cursor;
    // With a 16-byte buffer, 4-byte frames and the play cursor at 8, the write cursor is 12; at 12
    // it would be 16, where no frame fits, so it wraps to 0.
    if (write != nullptr) {
        // Writing is safe one frame ahead of what plays.
        const std::uint32_t ahead = state_->play_cursor + state_->format.nBlockAlign;
        *write = ahead + state_->format.nBlockAlign <= state_->data.size() ? ahead : 0;
    }
    return S_OK;
}

HRESULT IDirectSoundBuffer::SetVolume(std::int32_t volume)
{
    // The range is checked first, so an out-of-range volume on the primary buffer gives
    // INVALIDPARAM rather than INVALIDCALL.
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX)
        return DSERR_INVALIDPARAM;
    if (!state_)
        return DSERR_INVALIDCALL;
    std::lock_guard guard(device_->lock);
    state_->volume = volume;
    return S_OK;
}

HRESULT IDirectSoundBuffer::SetFormat(const WAVEFORMATEX* format)
{
    if (state_)
        return DSERR_INVALIDCALL;  // only the primary buffer takes a format
    if (!is_playable_format(format))
        return DSERR_BADFORMAT;
    // Only the sample rate reaches the output; the other fields are just validated.
    return device_->open_output(format->nSamplesPerSec) ? S_OK : DSERR_NODRIVER;
}

std::uint32_t IDirectSoundBuffer::Release()
{
    const std::uint32_t left = --references_;
    // Playback stops under the device lock before the object goes. The device's list holds weak
    // references, so its entry expires once no other owner keeps the state.
    if (left == 0) {
        if (state_) {
            std::lock_guard guard(device_->lock);
            state_->playing = false;
        }
        delete this;
    }
    return left;
}

// ---- the device ----

IDirectSound8::IDirectSound8(std::shared_ptr<sound_device> device) : device_(std::move(device)) {}

// Any window and level are accepted.
HRESULT IDirectSound8::SetCooperativeLevel(void*, std::uint32_t) { return S_OK; }

HRESULT IDirectSound8::CreateSoundBuffer(const DSBUFFERDESC* description, IDirectSoundBuffer** buffer, void* outer)
{
    if (description == nullptr || buffer == nullptr || outer != nullptr)
        return DSERR_INVALIDPARAM;
    *buffer = nullptr;
    if (description->dwFlags & DSBCAPS_PRIMARYBUFFER) {
        // The primary buffer carries no memory and no format of its own.
        if (description->dwBufferBytes != 0 || description->lpwfxFormat != nullptr)
            return DSERR_INVALIDPARAM;
        *buffer = new (std::nothrow) IDirectSoundBuffer(device_, nullptr);
        return *buffer ? S_OK : E_OUTOFMEMORY;
    }
    const WAVEFORMATEX* format = description->lpwfxFormat;
    if (!is_playable_format(format))
        return DSERR_BADFORMAT;
    const std::uint32_t bytes = description->dwBufferBytes;
    // With 4-byte frames, 1000 bytes pass and 1002 fail; the 4-byte floor also rejects tiny mono
    // buffers.
    if (bytes < format->nBlockAlign || bytes < 4 || bytes > max_buffer_bytes || bytes % format->nBlockAlign != 0)
        return DSERR_INVALIDPARAM;
    std::shared_ptr<sound_buffer> state;
    // Allocation failure surfaces as bad_alloc and becomes E_OUTOFMEMORY. Staging matches data in
    // size, because Lock copies between them at the same offsets.
    try {
        state = std::make_shared<sound_buffer>();
        state->format = *format;
        state->data.assign(bytes, 0);
        state->staging.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    *buffer = new (std::nothrow) IDirectSoundBuffer(device_, state);
    if (*buffer == nullptr)
        return E_OUTOFMEMORY;
    // The state is registered only once its interface exists, so a failed allocation leaves the
    // mixer's list unchanged.
    std::lock_guard guard(device_->lock);
    device_->buffers.push_back(state);
    return S_OK;
}

std::uint32_t IDirectSound8::Release()
{
    const std::uint32_t left = --references_;
    if (left == 0) {
        // Buffers still held keep the shared device alive, but with the output closed they produce
        // no sound.
        device_->close_output();
        delete this;
    }
    return left;
}

HRESULT DirectSoundCreate8(const GUID* device, IDirectSound8** out, void* outer)
{
    if (out == nullptr || outer != nullptr)
        return DSERR_INVALIDPARAM;
    *out = nullptr;
    // Only a null GUID or GUID_NULL selects a device.
    if (device != nullptr && std::memcmp(device, &GUID_NULL, sizeof(GUID)) != 0)
        return DSERR_NODRIVER;
    auto state = std::make_shared<sound_device>();
    {
        std::lock_guard guard(g_newest_lock);
        state->manual = g_manual_clock;
    }
    // A manual-clock device never opens an audio output; it is mixed only through advance.
    if (!state->manual && !state->open_output(44100))
        return DSERR_NODRIVER;
    *out = new (std::nothrow) IDirectSound8(state);
    if (*out == nullptr)
        return E_OUTOFMEMORY;
    // The newest device is recorded only on success, so a failed creation leaves the previous one
    // driven by the test clock.
    std::lock_guard guard(g_newest_lock);
    g_newest = state;
    return S_OK;
}

// ---- the test clock ----

namespace dsound_test {

void use_manual_clock(bool manual)
{
    std::lock_guard guard(g_newest_lock);
    g_manual_clock = manual;
}

namespace {
std::shared_ptr<sound_device> newest()
{
    std::lock_guard guard(g_newest_lock);
    return g_newest.lock();
}
} // namespace

// Does nothing unless the newest device runs on the manual clock.
void advance(std::uint32_t frames)
{
    auto device = newest();
    if (!device || !device->manual)
        return;
    std::lock_guard guard(device->lock);
    const std::size_t at = device->capture.size();
    // Two 16-bit samples are reserved per frame, and the mix writes them straight after what was
    // captured before.
    device->capture.resize(at + static_cast<std::size_t>(frames) * 2);
    device->mix(device->capture.data() + at, frames);
}

std::vector<std::int16_t> take_capture()
{
    auto device = newest();
    if (!device)
        return {};
    std::lock_guard guard(device->lock);
    // The capture is handed over and left empty, so each call returns only what was mixed since
    // the last one.
    return std::exchange(device->capture, {});
}

void lose_buffers(int failed_restores)
{
    auto device = newest();
    if (!device)
        return;
    std::lock_guard guard(device->lock);
    for (const auto& weak : device->buffers)
        if (auto buffer = weak.lock())
            buffer->failed_restores = std::max(failed_restores, 0);
}

} // namespace dsound_test
