// xm_module.h -- the records of a loaded XM module and its replay state, and the loader's and sequencer's calls.
#pragma once

#include <cstdint>

struct xm_voice;
struct xm_module;

// Sample loop types (xm_sample::loop_type).
constexpr std::uint8_t xm_loop_none = 1;
constexpr std::uint8_t xm_loop_forward = 2;
constexpr std::uint8_t xm_loop_ping_pong = 4;

// Envelope type bits (xm_instrument::volume_type and panning_type).
constexpr std::uint8_t xm_envelope_on = 1;
constexpr std::uint8_t xm_envelope_sustain = 2;
constexpr std::uint8_t xm_envelope_loop = 4;

// Channel change flags (xm_channel::flags), consumed by xm_update_voice at the end of each tick.
constexpr std::uint8_t xm_flag_frequency = 1;
constexpr std::uint8_t xm_flag_volume = 2;
constexpr std::uint8_t xm_flag_panning = 4;
constexpr std::uint8_t xm_flag_trigger = 8;   // start the sample anew on a fresh voice
constexpr std::uint8_t xm_flag_restart = 32;  // set the current voice's position back to 0, no trigger

// Limits of the model; the loader refuses or clamps what lies outside them.
constexpr int xm_max_channels = 64;             // channels a module may have
constexpr int xm_max_stored_patterns = 256;     // patterns a file may store
constexpr int xm_max_rows = 256;                // rows a pattern may have
constexpr int xm_max_instruments = 128;         // instruments a cell can name; later ones are not loaded
constexpr int xm_max_samples = 16;              // sample slots of an instrument
constexpr int xm_note_count = 96;               // notes 1..96 in cells, 0..95 in the channel
constexpr int xm_file_envelope_points = 12;     // envelope points an instrument stores in the file
constexpr int xm_envelope_points = 20;          // envelope points an instrument record has room for
constexpr std::uint8_t xm_note_key_off = 255;   // cell note meaning key off (97 in the file)
constexpr int xm_sample_guard_slots = 8;        // zeroed 16-bit slots after a sample's data (guard sample first)

// One cell of a pattern, as decoded from the file.
struct xm_cell {
    std::uint8_t note;        // 0 none, 1..96, 255 key off
    std::uint8_t instrument;  // 0 none, 1..128
    std::uint8_t volume;      // volume-column byte
    std::uint8_t effect;      // effect number 0..35
    std::uint8_t parameter;   // effect parameter xy
};

struct xm_pattern {
    std::int32_t rows;  // number of rows, 1..256
    xm_cell* cells;     // rows x channel count cells, row-major, channel 0 first
};

struct xm_sample {
    std::int16_t* data;         // length + 8 slots of 16-bit values, the guard sample at loop end; null for length 0
    std::uint32_t length;       // samples
    std::uint32_t loop_start;   // samples; 0 without a loop
    std::uint32_t loop_length;  // samples; length without a loop, so loop_start + loop_length <= length always
    std::uint8_t volume;        // 0..64
    std::int8_t finetune;       // 1/128 semitone, -128..127
    std::int32_t panning;       // 0 (left)..255 (right)
    std::uint8_t bits;          // 8 or 16 while loading, 16 once the data are in memory
    std::uint8_t loop_type;     // xm_loop_none, xm_loop_forward or xm_loop_ping_pong
    std::int8_t relative_note;  // semitones added to every note
};

struct xm_instrument {
    std::int32_t sample_count;                          // 0..16
    xm_sample* samples[xm_max_samples];                 // slots from sample_count on point at xm_empty_sample
    std::uint8_t note_map[xm_note_count];               // sample slot per note 0..95; 16 or more = xm_empty_sample
    std::uint16_t volume_envelope[xm_envelope_points * 2];   // (x ticks, y 0..64) pairs, x strictly rising
    std::uint16_t panning_envelope[xm_envelope_points * 2];  // (x ticks, y 0..64, 32 = centre) pairs
    std::uint8_t volume_points;        // 0..12
    std::uint8_t panning_points;       // 0..12
    std::uint8_t volume_sustain;       // point index, below volume_points when the envelope is on
    std::uint8_t volume_loop_start;    // point index
    std::uint8_t volume_loop_end;      // point index
    std::uint8_t panning_sustain;      // point index, below panning_points when the envelope is on
    std::uint8_t panning_loop_start;   // point index
    std::uint8_t panning_loop_end;     // point index
    std::uint8_t volume_type;          // xm_envelope_on | _sustain | _loop; 0 with fewer than 2 points
    std::uint8_t panning_type;         // same bits
    std::uint8_t vibrato_type;         // auto-vibrato: 0 sine, 1 square, 2 ramp down, 3 ramp up
    std::uint8_t vibrato_sweep;        // ticks to reach full depth
    std::uint8_t vibrato_depth;        // auto-vibrato depth
    std::uint8_t vibrato_rate;         // auto-vibrato position step per tick, of 256 per cycle
    std::uint16_t fadeout;             // subtracted from the 65536-based fadeout per tick after key off (2 x file)
};

// One envelope's progress on a channel.
struct xm_envelope_state {
    std::int32_t tick;        // ticks since the note started, as the envelope counts them
    std::int32_t next_point;  // index of the point being approached
    std::int32_t value_q16;   // current value, 16.16
    std::int32_t value;       // current value 0..64 (panning: 32 = centre)
    std::int32_t slope_q16;   // change per tick, 16.16
    std::uint8_t finished;    // 1 once the last point is reached
};

// Replay state of one module channel.
struct xm_channel {
    std::uint8_t note;                     // 0..95, indexes the instrument's note map
    std::uint8_t flags;                    // xm_flag_* changes of this tick
    xm_voice* voice;                       // the voice the channel plays on now
    std::int32_t period;                   // linear: 64 units per semitone; Amiga: an Amiga period
    std::int32_t volume;                   // 0..64 (set volume and sample volume are not clamped)
    std::int32_t panning;                  // 0 (left)..255 (right); volume-column slides may leave the range
    std::int32_t volume_offset;            // added to the volume for this tick (tremolo, tremor)
    std::int32_t pitch_offset;             // added to the period for this tick (arpeggio, vibratos)
    xm_envelope_state volume_envelope;     // value 0..64
    xm_envelope_state panning_envelope;    // value 0..64, 32 = centre
    std::int32_t fadeout;                  // 65536 = full volume, counted down after key off
    std::int32_t auto_vibrato_position;    // 0..255
    std::int32_t auto_vibrato_sweep;       // ticks of sweep so far, 0..instrument sweep
    std::uint8_t key_off;                  // 1 after key off
    std::uint8_t instrument;               // 0-based instrument index
    std::uint8_t real_note;                // note + the sample's relative note, modulo 256
    std::int32_t note_period;              // period of the last note given; tone-portamento target
    std::uint8_t previous_effect;          // effect number of the row before
    std::int32_t sample_offset_memory;     // 9xx, in units of 256 samples
    std::uint8_t portamento_down_memory;   // 2xx
    std::uint8_t portamento_up_memory;     // 1xx
    std::uint8_t extra_fine_down_memory;   // X2y
    std::uint8_t extra_fine_up_memory;     // X1y
    std::uint8_t volume_slide_memory;      // Axy, 5xy, 6xy
    std::uint8_t panning_slide_memory;     // Pxy
    std::uint8_t retrigger_volume;         // Rxy's x, the volume change code 0..15
    std::uint8_t retrigger_interval;       // Rxy's y, ticks
    std::int32_t portamento_target;        // tone-portamento target period
    std::uint8_t portamento_speed;         // tone-portamento speed, period step / 4 per tick
    std::int8_t vibrato_position;          // -32..31
    std::uint8_t vibrato_speed;            // position step per tick
    std::uint8_t vibrato_depth;            // 0..15
    std::int8_t tremolo_position;          // -32..31
    std::uint8_t tremolo_speed;            // position step per tick
    std::uint8_t tremolo_depth;            // 0..15
    std::uint8_t tremor_counter;           // ticks into the tremor cycle
    std::uint8_t tremor_on;                // ticks sounding
    std::uint8_t tremor_off;               // ticks silent
    std::int32_t pattern_loop_row;         // E60's row
    std::int32_t pattern_loop_count;       // loops left of E6y
    std::uint8_t waveforms;                // low nibble vibrato waveform, high nibble tremolo waveform
    std::uint8_t fine_volume_slide_memory; // EAy and EBy
    std::uint8_t fine_portamento_up_memory;    // E1y
    std::uint8_t fine_portamento_down_memory;  // E2y
};

// Reports true when this tick began the song's last row.
using xm_tick_handler = bool (*)(xm_module* module);

// Supplies sample data instead of the file: (buffer, byte count, bits, instrument index, sample index).
using xm_sample_loader = void (*)(void* buffer, std::uint32_t byte_count, std::uint8_t bits, std::int32_t instrument,
                                  std::int32_t sample);

struct xm_module {
    xm_pattern* patterns;                 // pattern_count patterns
    xm_instrument* instruments;           // instrument_count instruments
    std::int32_t samples_left;            // output frames left in the current tick
    std::int32_t samples_per_tick;        // output frames per tick at 44100 Hz, at least 1
    std::int16_t song_length;             // order entries played, 1..256
    std::int16_t restart_position;        // order index after the last entry, below song_length
    std::int16_t channel_count;           // 1..xm_max_channels
    std::int32_t referenced_patterns;     // highest pattern number in the played orders + 1
    std::int32_t pattern_count;           // patterns in the array
    std::int16_t instrument_count;        // 0..xm_max_instruments
    std::uint16_t flags;                  // bit 0: linear frequency table, else Amiga
    std::int16_t default_tempo;           // ticks per row at the start, 0..31
    std::int16_t default_bpm;             // beats per minute at the start, 32..255
    std::uint8_t orders[256];             // pattern number per order entry
    std::uint8_t initial_global_volume;   // 64
    std::int32_t global_volume;           // 0..64
    std::uint8_t global_volume_slide_memory;  // Hxy
    std::int32_t tick;                    // tick within the row, 0 first
    std::int32_t speed;                   // ticks per row
    std::int32_t row;                     // current row
    std::int32_t order;                   // current order index
    std::int32_t pattern_delay;           // extra ticks of this row (EEy)
    std::int32_t pending_row;             // row to go to at the next row, -1 none
    std::int32_t pending_order;           // order to go to at the next row, -1 none
    xm_tick_handler tick_handler;         // run by xm_render at every tick boundary: xm_tick
    xm_sample_loader sample_loader;       // given to xm_load, or null
    xm_voice* voices;                     // 2 x channel_count voices; c and c + channel_count pair up
    xm_channel* channels;                 // channel_count channels
};

// Bit 0 of xm_module::flags: periods are linear (64 per semitone), not Amiga periods.
constexpr std::uint16_t xm_flag_linear_table = 1;

// Shared silent sample and instrument for empty slots and unknown instrument numbers; never freed, never written.
extern xm_sample xm_empty_sample;
extern xm_instrument xm_empty_instrument;

// File functions through which the player reads modules (the sound library's stdio callbacks).
using xm_open_function = void* (*)(const char* name);                    // handle, null on failure
using xm_close_function = void (*)(void* handle);
using xm_read_function = std::uint32_t (*)(void* buffer, std::uint32_t byte_count, void* handle);  // bytes read
using xm_seek_function = std::int32_t (*)(void* handle, std::int32_t offset, std::int32_t origin); // 0 start, 1 current
using xm_tell_function = std::int32_t (*)(void* handle);                 // position from the start

// Installs the five file functions, or clears them all when any is null.
void xm_set_file_callbacks(xm_open_function open, xm_close_function close, xm_read_function read,
                           xm_seek_function seek, xm_tell_function tell);

// Loads a module through the file functions; null when the file can't be opened or is not a sound XM module.
// Call xm_restart before rendering.
xm_module* xm_load(const char* name, xm_sample_loader loader);

// Releases a module and everything it owns; false for null.
bool xm_free(xm_module* module);

// Prepares the module to play from order 0, row 0 (also rewinds); false for null. It reads no file, so the
// file functions need not be installed.
bool xm_restart(xm_module* module);

// False for null, true otherwise; nothing else.
bool xm_stop(xm_module* module);

// Samples per tick = 110250 / bpm (882 at 125 BPM); a BPM below 1 counts as 1.
void xm_set_bpm(xm_module* module, std::int32_t bpm);

// Advances the song by one tick; true when this tick began the song's last row.
bool xm_tick(xm_module* module);

// Tick-0 processing of the current row on every channel.
void xm_process_row(xm_module* module);

// Resets a channel's volume, panning, envelopes, fadeout and modulators for a new instrument.
void xm_trigger_instrument(xm_channel* channel, const xm_sample* sample);

// Applies a volume-column byte as on the first tick of a row.
void xm_volume_column(xm_channel* channel, std::uint8_t value);

// The sample and instrument a channel plays now: its instrument's note-map slot, or the empty ones.
struct xm_channel_sound {
    xm_sample* sample;
    const xm_instrument* instrument;
};
xm_channel_sound xm_look_up_sound(const xm_module* module, const xm_channel* channel);

// The cells of the row being played, channel 0 first; a row of empty cells when the order or row lies outside
// the module.
const xm_cell* xm_current_row(const xm_module* module);

// Steps the channel's volume and panning envelopes (each when on and not finished) and, after key off, its
// fadeout by the instrument's fadeout: the envelope part of every tick.
void xm_advance_envelopes(xm_channel* channel, const xm_instrument* instrument);
