// dsound_test.cpp -- the DirectSound stand-in on the manual clock: cursors, lock regions, volume, status, loss.
#include "platform/dsound/dsound.h"
#include "platform/dsound/dsound_test_clock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Each buffer holds 100 frames of 16-bit stereo at 4 bytes a frame, 400 bytes in all.
constexpr std::uint32_t buffer_frames = 100;

class StandInTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The manual clock is switched on before the device is made and off only after both
        // objects are released. Cursors and captures in these tests then follow
        // dsound_test::advance.
        dsound_test::use_manual_clock(true);
        ASSERT_EQ(DirectSoundCreate8(nullptr, &device, nullptr), S_OK);
        buffer = make_buffer(44100);
        ASSERT_NE(buffer, nullptr);
    }
    void TearDown() override
    {
        // The buffer is released before the device that created it.
        buffer->Release();
        device->Release();
        dsound_test::use_manual_clock(false);
    }
    IDirectSoundBuffer* make_buffer(std::uint32_t rate)
    {
        // PCM, 2 channels, the given rate, rate * 4 bytes a second, 4-byte frames, 16 bits and no
        // extra format bytes.
        WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, rate, rate * 4, 4, 16, 0};
        DSBUFFERDESC description{36, DSBCAPS_CTRLVOLUME | DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS,
                                 buffer_frames * 4, 0, &format, GUID_NULL};
        IDirectSoundBuffer* made = nullptr;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return from the function and so
        // need a void one. On failure, made stays null, which SetUp's ASSERT_NE catches.
        EXPECT_EQ(device->CreateSoundBuffer(&description, &made, nullptr), S_OK);
        return made;
    }
    // Writes the same 16-bit value to both channels of every frame.
    void fill(IDirectSoundBuffer* target, std::int16_t value)
    {
        void* region = nullptr;
        std::uint32_t bytes = 0;
        // DSBLOCK_ENTIREBUFFER locks the whole buffer whatever the offset and size. For 400 bytes,
        // the loop writes 200 samples, both channels of all 100 frames.
        ASSERT_EQ(target->Lock(0, 0, &region, &bytes, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), S_OK);
        auto* samples = static_cast<std::int16_t*>(region);
        for (std::uint32_t i = 0; i < bytes / 2; ++i)
            samples[i] = value;
        ASSERT_EQ(target->Unlock(region, bytes, nullptr, 0), S_OK);
    }
    std::uint32_t cursor(IDirectSoundBuffer* target)
    {
        std::uint32_t play = 0;
        // Only the play cursor is asked for; the write cursor pointer is null.
        EXPECT_EQ(target->GetCurrentPosition(&play, nullptr), S_OK);
        return play;
    }

    IDirectSound8* device = nullptr;
    IDirectSoundBuffer* buffer = nullptr;
};

TEST(StandInCodes, ResultCodesHaveTheirWindowsNumbers)
{
    EXPECT_EQ(static_cast<std::uint32_t>(E_FAIL), 0x80004005u);
    EXPECT_EQ(static_cast<std::uint32_t>(E_INVALIDARG), 0x80070057u);
    EXPECT_EQ(static_cast<std::uint32_t>(E_OUTOFMEMORY), 0x8007000Eu);
    EXPECT_EQ(static_cast<std::uint32_t>(E_UNEXPECTED), 0x8000FFFFu);
    EXPECT_EQ(static_cast<std::uint32_t>(CO_E_NOTINITIALIZED), 0x800401F0u);
    EXPECT_EQ(static_cast<std::uint32_t>(DSERR_BADFORMAT), 0x88780064u);
    EXPECT_EQ(static_cast<std::uint32_t>(DSERR_BUFFERLOST), 0x88780096u);
    EXPECT_EQ(DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLVOLUME, 0x18080u);
}

TEST_F(StandInTest, CursorAdvancesFourBytesAFrameAroundTheBufferAndStopKeepsIt)
{
    fill(buffer, 1000);
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), S_OK);
    // 30 frames at 4 bytes each put the play cursor at byte 120.
    dsound_test::advance(30);
    EXPECT_EQ(cursor(buffer), 120u);
    dsound_test::advance(buffer_frames);  // once around
    EXPECT_EQ(cursor(buffer), 120u);
    ASSERT_EQ(buffer->Stop(), S_OK);
    // A stopped buffer's cursor holds at 120 while the clock moves on.
    dsound_test::advance(10);
    EXPECT_EQ(cursor(buffer), 120u);
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), S_OK);  // goes on from where it stopped
    dsound_test::advance(5);
    // Five more frames from 120 give 140.
    EXPECT_EQ(cursor(buffer), 140u);

    // Without the looping flag the buffer stops at its end.
    ASSERT_EQ(buffer->Play(0, 0, 0), S_OK);
    // From 140, 100 frames run past the end, so the play without looping has stopped.
    dsound_test::advance(buffer_frames);
    std::uint32_t status = 0;
    ASSERT_EQ(buffer->GetStatus(&status), S_OK);
    EXPECT_EQ(status & DSBSTATUS_PLAYING, 0u);

    // A buffer at half the device's rate moves half as fast.
    IDirectSoundBuffer* slow = make_buffer(22050);
    ASSERT_EQ(slow->Play(0, 0, DSBPLAY_LOOPING), S_OK);
    dsound_test::advance(40);
    // advance counts frames at the device's 44100 Hz, so 40 of them are 20 frames of this buffer,
    // 80 bytes.
    EXPECT_EQ(cursor(slow), 80u);
    slow->Release();
}

TEST_F(StandInTest, LockAcrossTheEndGivesASecondRegionFromTheStart)
{
    void* first = nullptr;
    void* second = nullptr;
    std::uint32_t first_bytes = 0, second_bytes = 0;
    // From 360 only 40 bytes remain in the 400-byte buffer, so the other 40 come from byte 0.
    ASSERT_EQ(buffer->Lock(360, 80, &first, &first_bytes, &second, &second_bytes, 0), S_OK);
    EXPECT_EQ(first_bytes, 40u);
    EXPECT_EQ(second_bytes, 40u);
    ASSERT_NE(second, nullptr);
    std::memset(first, 0x11, first_bytes);
    std::memset(second, 0x22, second_bytes);
    ASSERT_EQ(buffer->Unlock(first, first_bytes, second, second_bytes), S_OK);

    // A lock inside the buffer has no second region; the bytes unlocked before are there.
    ASSERT_EQ(buffer->Lock(0, 400, &first, &first_bytes, &second, &second_bytes, 0), S_OK);
    EXPECT_EQ(first_bytes, 400u);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(second_bytes, 0u);
    const auto* bytes = static_cast<const std::uint8_t*>(first);
    EXPECT_EQ(bytes[0], 0x22);
    EXPECT_EQ(bytes[39], 0x22);
    // Byte 40 was never written and reads 0.
    EXPECT_EQ(bytes[40], 0x00);
    EXPECT_EQ(bytes[360], 0x11);
    EXPECT_EQ(bytes[399], 0x11);
    buffer->Unlock(first, first_bytes, nullptr, 0);

    // Out of the buffer, or more than it holds.
    EXPECT_EQ(buffer->Lock(400, 4, &first, &first_bytes, &second, &second_bytes, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->Lock(0, 404, &first, &first_bytes, &second, &second_bytes, 0), DSERR_INVALIDPARAM);
}

TEST_F(StandInTest, VolumeInHundredthsOfADecibel)
{
    fill(buffer, 10000);
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), S_OK);
    struct {
        std::int32_t volume;
        HRESULT result;
        std::int16_t heard;
    } cases[] = {{0, S_OK, 10000}, {-2000, S_OK, 1000}, {-10000, S_OK, 0}, {1, DSERR_INVALIDPARAM, 0},
                 {-10001, DSERR_INVALIDPARAM, 0}};
    for (auto c : cases) {
        EXPECT_EQ(buffer->SetVolume(c.volume), c.result) << c.volume;
        // Draining the capture first leaves only the single frame advanced next: two samples, one
        // per channel.
        dsound_test::take_capture();
        dsound_test::advance(1);
        const std::vector<std::int16_t> heard = dsound_test::take_capture();
        ASSERT_EQ(heard.size(), 2u);
        EXPECT_EQ(heard[0], c.heard) << c.volume;  // a refused volume leaves the one before
    }
}

TEST_F(StandInTest, LostBufferReportsItselfUntilRestored)
{
    fill(buffer, 1000);
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), S_OK);
    dsound_test::lose_buffers(1);
    std::uint32_t status = 0;
    ASSERT_EQ(buffer->GetStatus(&status), S_OK);
    // A lost buffer's status is the lost flag alone; playing is no longer set.
    EXPECT_EQ(status, DSBSTATUS_BUFFERLOST);
    void* region = nullptr;
    std::uint32_t bytes = 0;
    EXPECT_EQ(buffer->Lock(0, 4, &region, &bytes, nullptr, nullptr, 0), DSERR_BUFFERLOST);
    EXPECT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DSERR_BUFFERLOST);
    EXPECT_EQ(buffer->Restore(), DSERR_BUFFERLOST);  // the loss lasts one more try
    EXPECT_EQ(buffer->Restore(), S_OK);
    ASSERT_EQ(buffer->GetStatus(&status), S_OK);
    EXPECT_EQ(status, 0u);  // back, stopped and silent
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), S_OK);
    ASSERT_EQ(buffer->GetStatus(&status), S_OK);
    // A play with the looping flag reports both playing and looping.
    EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    // Drains earlier output so only the next 4 frames are checked.
    dsound_test::take_capture();
    dsound_test::advance(4);
    // The buffer was filled with 1000 before the loss, so all zeros here show that its contents
    // did not survive Restore.
    for (std::int16_t sample : dsound_test::take_capture())
        EXPECT_EQ(sample, 0);
}

} // namespace
