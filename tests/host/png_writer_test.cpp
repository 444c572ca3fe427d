// png_writer_test.cpp -- file names, a written frame decoding back, and failed writes leaving no file.
#include "host/png_writer.h"

#include "png_reading.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Each case sets a name through make_png_name and reads it back. Numbers are zero-padded to five
// digits, wider ones are printed whole with a sign when negative, and an empty prefix leaves just
// the digits.
TEST(PngWriter, NamesFiveDigitsAndMoreWhenNeeded)
{
    const struct {
        const wchar_t* prefix;
        std::int32_t number;
        const wchar_t* name;
    } cases[] = {
        {L"intro", 7, L"intro00007.png"},     {L"sshot", 0, L"sshot00000.png"},  {L"f", 99999, L"f99999.png"},
        {L"f", 100000, L"f100000.png"},       {L"f", 2147483647, L"f2147483647.png"},
        {L"f", -2147483647 - 1, L"f-2147483648.png"}, {L"", 12, L"00012.png"},
    };
    for (const auto& c : cases) {
        make_png_name(c.prefix, c.number);
        EXPECT_EQ(std::wstring(current_png_name()), c.name);
    }
}

// Each test gets a fresh temporary folder and a filled screen and palette, and the folder is
// removed afterwards.
struct png_fixture : ::testing::Test {
    void SetUp() override
    {
        folder = test_support::make_temp_dir("png_writer");
        // The index pattern varies within and across rows, so a shifted row would show. The sum
        // can pass 255 and wraps in the uint8_t, e.g. the last pixel gives 244 + 78 = 322, stored
        // as 66.
        for (int i = 0; i < screen_width * screen_height; ++i)
            screen.pixel[i] = std::uint8_t(i % 251 + i / 977);
        // The three channels follow different functions of i, so swapped channels would be caught;
        // i*3 wraps modulo 256.
        for (int i = 0; i < 256; ++i)
            palette.rgb[i][0] = std::uint8_t(i), palette.rgb[i][1] = std::uint8_t(i * 3), palette.rgb[i][2] = std::uint8_t(255 - i);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Writes under name and returns the line printed.
    std::string write(const std::filesystem::path& name)
    {
        // The name is used as the prefix with number 0, so the file becomes name followed by
        // 00000.png; the captured output is write_png's status line.
        make_png_name(name.wstring().c_str(), 0);
        ::testing::internal::CaptureStdout();
        write_png(&screen, &palette);
        return ::testing::internal::GetCapturedStdout();
    }

    std::filesystem::path folder;
    screen_buffer screen{};
    rgb_palette palette{};
};

TEST_F(png_fixture, WrittenFileDecodesToTheScreenAndPalette)
{
    const auto file = folder / "frame00000.png";
    {
        std::ofstream old(file);
        old << std::string(200000, 'x');  // a longer file of that name is replaced whole
    }
    EXPECT_EQ(write(folder / "frame"), "The exit was normal.\n");
    const auto image = read_palette_png(file);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 320);
    EXPECT_EQ(image->height, 240);
    // Indices are compared byte for byte with the screen that was written.
    EXPECT_TRUE(std::equal(image->indices.begin(), image->indices.end(), screen.pixel));
    // 768 bytes is 256 entries of three bytes each, so every palette entry must be written.
    ASSERT_EQ(image->palette.size(), 768u);
    EXPECT_TRUE(std::equal(image->palette.begin(), image->palette.end(), &palette.rgb[0][0]));
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1A\n");
    // Any leftover bytes from the older 200000-byte file would come after these bytes and make the
    // tail differ.
    EXPECT_EQ(bytes.substr(bytes.size() - 12), std::string("\0\0\0\0IEND\xAE\x42\x60\x82", 12));  // nothing after IEND
}

TEST_F(png_fixture, UnopenableFileIsReportedAndNotCreated)
{
    // The parent folder does not exist, so opening fails; the writer must also not create that
    // folder.
    EXPECT_EQ(write(folder / "missing" / "frame"), "Cannot open the file.\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
    EXPECT_EQ(write(folder / "frame"), "The exit was normal.\n");  // the writer recovers
}

TEST_F(png_fixture, WriteThatFailsLeavesNoPartialFile)
{
    // A child process limited to 100-byte files: the encoded frame cannot be written whole.
    const auto file = folder / "frame00000.png";
    // Forking keeps the file-size limit in the child only, so the test process can still write
    // freely.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
        // process, so write_png itself sees the failure.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        make_png_name((folder / "frame").wstring().c_str(), 0);
        write_png(&screen, &palette);
        // _exit ends the child without running the test framework's exit handlers twice.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A normal exit shows the child was not ended by a signal; the absent file then shows the
    // failed write was cleaned up.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_FALSE(std::filesystem::exists(file));
}

} // namespace
