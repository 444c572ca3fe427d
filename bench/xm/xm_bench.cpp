// xm_bench.cpp -- renders whole songs to memory, reports the speed as a multiple of real time and sets it
// beside openmpt123 rendering the same files with linear interpolation.
//
// Usage: xm_bench [module.xm ...]   (default: every module of the shared xm/modules folder)
#include "sound/stdio_file.h"
#include "sound/xm/xm_mixer.h"
#include "sound/xm/xm_module.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t block_frames = 4096;     // frames per render call, as a playback thread would ask
constexpr double max_song_seconds = 30 * 60.0;  // a song that never reports its end is cut here
constexpr int runs = 3;                         // each figure is the best of this many runs

struct our_run {
    double song_seconds = 0;  // audio rendered up to the song end
    double seconds = 0;       // wall time of loading and rendering
    std::uint64_t checksum = 0;
};

// Loads and renders one song to memory up to its end; a song_seconds of 0 means it did not load.
our_run render_song(const std::string& file)
{
    our_run run;
    const auto start = std::chrono::steady_clock::now();
    xm_module* module = xm_load(file.c_str(), nullptr);
    if (module == nullptr || !xm_restart(module)) {
        xm_free(module);
        return run;
    }
    std::vector<std::int16_t> song;
    song.reserve(static_cast<std::size_t>(200 * xm_output_rate) * 2);
    const std::size_t limit = static_cast<std::size_t>(max_song_seconds * xm_output_rate);
    std::size_t frames = 0;
    for (;;) {
        song.resize(2 * (frames + block_frames));
        const std::int32_t rendered = xm_render(module, song.data() + 2 * frames, block_frames);
        frames += static_cast<std::size_t>(rendered);
        if (rendered < block_frames || frames >= limit)
            break;
    }
    xm_free(module);
    song.resize(2 * frames);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.song_seconds = static_cast<double>(frames) / xm_output_rate;
    for (std::int16_t v : song)
        run.checksum = run.checksum * 31 + static_cast<std::uint16_t>(v);
    return run;
}

struct reference_run {
    double wall = 0;     // seconds of the whole process
    double cpu = 0;      // user + system seconds of the process
    double song_seconds = 0;
    bool ran = false;
};

// Runs openmpt123 on a copy of the file in a scratch folder (it writes its WAV file beside its input).
reference_run run_openmpt(const std::filesystem::path& file, const std::filesystem::path& scratch)
{
    reference_run run;
    const std::filesystem::path copy = scratch / file.filename();
    std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
    std::fflush(stdout);  // the child must not repeat what this process has buffered
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        execlp("openmpt123", "openmpt123", "--render", "--samplerate", "44100", "--filter", "2", "--no-float",
               "--quiet", "--force", copy.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return run;
    run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    const std::filesystem::path wav = copy.string() + ".wav";
    std::error_code error;
    const auto bytes = std::filesystem::file_size(wav, error);
    if (!error && bytes > 44)
        run.song_seconds = static_cast<double>(bytes - 44) / (4.0 * xm_output_rate);
    std::filesystem::remove(wav, error);
    run.ran = true;
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i)
        files.emplace_back(argv[i]);
    if (files.empty()) {
        const std::filesystem::path folder = std::filesystem::path(OZK_SHARED_DIR) / "xm" / "modules";
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (entry.path().extension() == ".xm")
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
    }
    if (files.empty()) {
        std::fprintf(stderr, "xm_bench: no modules given and none found\n");
        return 1;
    }
    // The files are read as the sound library reads them.
    xm_set_file_callbacks(StdioOpen, StdioClose, StdioRead, StdioSeek, StdioTell);

    char scratch_template[] = "/tmp/xm_bench_XXXXXX";
    const char* scratch = mkdtemp(scratch_template);

    std::printf("%-28s %9s %10s %12s %12s %7s\n", "module", "song s", "ours s", "ours x RT", "openmpt x RT",
                "ratio");
    int failures = 0;
    for (const auto& file : files) {
        our_run best;
        for (int r = 0; r < runs; ++r) {
            const our_run run = render_song(file.string());
            if (run.song_seconds == 0)
                break;
            if (r == 0 || run.seconds < best.seconds)
                best = run;
        }
        if (best.song_seconds == 0) {
            std::printf("%-28s does not load\n", file.filename().c_str());
            ++failures;
            continue;
        }
        const double ours = best.song_seconds / best.seconds;
        reference_run reference;
        for (int r = 0; scratch != nullptr && r < runs; ++r) {
            const reference_run run = run_openmpt(file, scratch);
            if (!run.ran)
                break;
            if (!reference.ran || run.cpu < reference.cpu)
                reference = run;
        }
        if (reference.ran && reference.cpu > 0) {
            // openmpt's own song length over its whole process's processor time (one core).
            const double theirs = reference.song_seconds / reference.cpu;
            std::printf("%-28s %9.2f %10.4f %12.1f %12.1f %7.2f   (openmpt: %.2f s of song, %.4f s cpu, %.4f s wall)\n",
                        file.filename().c_str(), best.song_seconds, best.seconds, ours, theirs, ours / theirs,
                        reference.song_seconds, reference.cpu, reference.wall);
        } else {
            std::printf("%-28s %9.2f %10.4f %12.1f %12s %7s\n", file.filename().c_str(), best.song_seconds,
                        best.seconds, ours, "n/a", "n/a");
        }
    }
    if (scratch != nullptr) {
        std::error_code error;
        std::filesystem::remove_all(scratch, error);
    }
    return failures == 0 ? 0 : 1;
}
