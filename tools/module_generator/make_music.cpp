// make_music.cpp -- writes the show's own XM module: four channels of synthesised instruments, about a minute.
//
// Usage: make_music <output file>. The module is ours: every sample is computed here, every note is below.
#include "sound/xm/xm_writer.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;

// One instrument of one 16-bit sample; the envelope is on when it has points.
struct instrument {
    std::string name;
    std::vector<std::int16_t> sample;
    std::uint32_t loop_start = 0, loop_length = 0;  // in samples; length 0: no loop
    int relative_note = 0;                          // semitones above the C-4 = 8363 Hz convention
    std::vector<std::pair<int, int>> envelope;      // (tick, 0..64) points of the volume envelope
    int fadeout = 0;
    int volume = 64;
};

// A sample period of 64 samples played at C-4 with relative note +12 sounds at 261.3 Hz, close to C-4.
std::vector<std::int16_t> single_cycle(double (*wave)(double phase))
{
    std::vector<std::int16_t> cycle(64);
    for (int i = 0; i < 64; ++i)
        cycle[i] = static_cast<std::int16_t>(std::lround(wave(i / 64.0) * 20000.0));
    return cycle;
}

double soft_saw(double phase)
{
    double sum = 0;  // the first six harmonics: a saw without the harsh top
    for (int k = 1; k <= 6; ++k)
        sum += std::sin(2 * pi * k * phase) / k;
    return sum * 0.55;
}

double hollow_square(double phase)
{
    double sum = 0;
    for (int k = 1; k <= 7; k += 2)
        sum += std::sin(2 * pi * k * phase) / k;
    return sum * 0.9;
}

// One-shot drums sampled at 33,452 Hz, played at C-4 with relative note +24.
constexpr double drum_rate = 33452.0;

std::vector<std::int16_t> kick()
{
    std::vector<std::int16_t> out(static_cast<std::size_t>(drum_rate * 0.3));
    double phase = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = i / drum_rate;
        phase += (45.0 + 110.0 * std::exp(-t * 30.0)) / drum_rate;
        out[i] = static_cast<std::int16_t>(std::lround(std::sin(2 * pi * phase) * std::exp(-t * 9.0) * 30000.0));
    }
    return out;
}

std::vector<std::int16_t> hat()
{
    std::vector<std::int16_t> out(static_cast<std::size_t>(drum_rate * 0.08));
    std::uint32_t noise = 0x1234567u;
    double previous = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        noise = noise * 1664525u + 1013904223u;
        const double white = static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
        const double bright = white - previous;  // a first difference keeps the top of the noise
        previous = white;
        out[i] = static_cast<std::int16_t>(std::lround(bright * std::exp(-i / drum_rate * 60.0) * 9000.0));
    }
    return out;
}

// Notes by name: "A-3" is octave 3, A; XM counts C-0 as 1.
int note(const char* name)
{
    static const char* const names[] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
    for (int semitone = 0; semitone < 12; ++semitone)
        if (std::strncmp(name, names[semitone], 2) == 0)
            return (name[2] - '0') * 12 + semitone + 1;
    return 0;
}

struct cell {
    int note = 0, instrument = 0, volume = 0, effect = 0, parameter = 0;
};
using pattern = std::vector<std::vector<cell>>;  // [row][channel]

constexpr int channels = 4;
constexpr int rows = 64;
enum { bass_instrument = 1, lead_instrument, kick_instrument, hat_instrument };

pattern empty_pattern() { return pattern(rows, std::vector<cell>(channels)); }

// The chord roots of each 16-row bar: A minor, F, C, G.
const char* const bass_roots[4][2] = {{"A-2", "A-3"}, {"F-2", "F-3"}, {"C-3", "C-4"}, {"G-2", "G-3"}};

void add_drums(pattern& p, bool with_hats)
{
    for (int row = 0; row < rows; ++row) {
        if (row % 8 == 0 || row % 16 == 10)
            p[row][0] = {note("C-4"), kick_instrument, 0x10 + 64, 0, 0};
        else if (with_hats && row % 4 == 2)
            p[row][0] = {note("C-4"), hat_instrument, 0x10 + 40, 0, 0};
    }
}

void add_bass(pattern& p)
{
    for (int row = 0; row < rows; row += 2) {
        const auto& root = bass_roots[row / 16];
        const bool high = row % 8 == 6;
        p[row][1] = {note(root[high ? 1 : 0]), bass_instrument, 0x10 + (row % 4 == 0 ? 48 : 36), 0, 0};
    }
}

void add_melody(pattern& p, const char* const (&line)[16], int channel)
{
    for (int step = 0; step < 16; ++step) {
        if (line[step][0] == '.')
            continue;
        if (line[step][0] == '=') {
            p[step * 4][channel] = {97, 0, 0, 0, 0};  // key off
            continue;
        }
        // A touch of vibrato on long notes.
        p[step * 4][channel] = {note(line[step]), lead_instrument, 0x10 + 44, 0, 0};
        p[step * 4 + 2][channel] = {0, 0, 0, 4, 0x24};
    }
}

const char* const melody_a[16] = {"E-5", ".", "C-5", "D-5", "C-5", ".", "A-4", "=",
                                  "G-4", ".", "C-5", "E-5", "D-5", ".", "B-4", "="};
const char* const melody_b[16] = {"A-5", ".", "G-5", "E-5", "F-5", ".", "E-5", "C-5",
                                  "E-5", ".", "D-5", "C-5", "B-4", ".", "G-4", "="};
const char* const echo_line[16] = {".", "E-4", ".", "C-4", ".", "A-3", ".", "=",
                                   ".", "G-3", ".", "C-4", ".", "B-3", ".", "="};

// The generator's notes as the writer's cells, row by row.
xm_writer::pattern to_written(const pattern& p)
{
    xm_writer::pattern written;
    written.rows = rows;
    for (int row = 0; row < rows; ++row)
        for (int channel = 0; channel < channels; ++channel) {
            const cell& c = p[row][channel];
            written.at(row, channel, channels) = {static_cast<std::uint8_t>(c.note), static_cast<std::uint8_t>(c.instrument),
                                                  static_cast<std::uint8_t>(c.volume), static_cast<std::uint8_t>(c.effect),
                                                  static_cast<std::uint8_t>(c.parameter)};
        }
    return written;
}

// One 16-bit sample that every note plays, with a volume envelope when it has points.
xm_writer::instrument to_written(const instrument& ins)
{
    xm_writer::envelope volume;
    for (const auto& [tick, level] : ins.envelope)
        volume.points.emplace_back(static_cast<std::uint16_t>(tick), static_cast<std::uint16_t>(level));
    volume.type = ins.envelope.empty() ? 0 : 1;

    xm_writer::sample sample;
    sample.name = ins.name;
    sample.data = xm_writer::delta16(ins.sample);
    sample.loop_start = ins.loop_start * 2;
    sample.loop_length = ins.loop_length * 2;
    sample.volume = static_cast<std::uint8_t>(ins.volume);
    sample.type = (ins.loop_length ? 1 : 0) | 0x10;  // forward loop, 16-bit
    sample.relative_note = static_cast<std::int8_t>(ins.relative_note);

    xm_writer::instrument written;
    written.name = ins.name;
    written.samples.push_back(sample);
    written.volume = volume;
    written.fadeout = static_cast<std::uint16_t>(ins.fadeout);
    return written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_music <output.xm>\n");
        return 2;
    }

    std::vector<instrument> instruments(4);
    instruments[0] = {"bass", single_cycle(soft_saw), 0, 64, 12, {{0, 64}, {6, 44}, {24, 28}, {60, 0}}, 0, 64};
    instruments[1] = {"lead", single_cycle(hollow_square), 0, 64, 12, {{0, 0}, {2, 64}, {16, 40}, {90, 8}}, 0, 48};
    instruments[2] = {"kick", kick(), 0, 0, 24, {}, 0, 64};
    instruments[3] = {"hat", hat(), 0, 0, 24, {}, 0, 64};

    std::vector<pattern> patterns;
    pattern intro = empty_pattern();
    add_drums(intro, false);
    add_bass(intro);
    pattern groove = intro;
    add_drums(groove, true);
    pattern verse = groove;
    add_melody(verse, melody_a, 2);
    pattern chorus = groove;
    add_melody(chorus, melody_b, 2);
    add_melody(chorus, echo_line, 3);
    patterns = {intro, groove, verse, chorus};
    const std::vector<int> orders = {0, 1, 2, 3, 2, 3, 1, 0};

    xm_writer::module song;
    song.name = "ozk velour";
    song.tracker = "make_music";
    song.channels = channels;
    song.tempo = 6;
    song.bpm = 125;
    song.orders.assign(orders.begin(), orders.end());
    for (const pattern& p : patterns)
        song.patterns.push_back(to_written(p));
    for (const instrument& ins : instruments)
        song.instruments.push_back(to_written(ins));
    const std::vector<std::uint8_t> bytes = xm_writer::write_xm(song);

    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
        std::fclose(file) != 0) {
        std::fprintf(stderr, "make_music: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
