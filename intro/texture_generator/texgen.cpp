// texgen.cpp -- the texture generator's interpreter: reads the byte code, runs the operation table, emits.
#include "intro/texture_generator/texgen.h"

#include <algorithm>

#include "intro/plasma.h"
#include "intro/texture_generator/texgen_ops.h"

std::uint8_t texgen_picture[texgen_picture_bytes];
std::uint32_t* texgen_base = nullptr;
int texgen_emitted = 0;

namespace {

// What the interpreter does with a code besides reading its operands.
enum class texgen_step : std::uint8_t {
    end,           // the program ends
    emit,          // the last destination is appended to the output area
    advance_seed,  // plasma_random is drawn once
    texture,       // the handler writes its destination slot
};

struct texgen_op {
    texgen_step step;            // what the code does
    std::uint8_t operand_bytes;  // bytes after the code byte (and seed)
    texgen_handler run;          // the texture work; null unless step is texture
};

constexpr texgen_op end_op{texgen_step::end, 0, nullptr};
constexpr texgen_op noise_op{texgen_step::texture, 3, texgen_noise};

constexpr texgen_op texgen_ops[texgen_code_count] = {
    end_op,                                         // 0
    {texgen_step::emit, 0, nullptr},                // 1
    end_op,                                         // 2
    {texgen_step::texture, 2, texgen_disc},         // 3  m.d, p
    {texgen_step::texture, 3, texgen_cells},        // 4  m.d, p, n
    {texgen_step::texture, 2, texgen_add},          // 5  a.d, b
    {texgen_step::texture, 5, texgen_sine},         // 6  m.d, x0, y0, dx, dy
    {texgen_step::texture, 7, texgen_remap},        // 7  s.d, lo and hi of blue, green, red
    {texgen_step::advance_seed, 0, nullptr},        // 8
    end_op,                                         // 9
    end_op,                                         // 10
    {texgen_step::texture, 2, texgen_cross_blur},   // 11 s.d, n
    end_op,                                         // 12
    end_op,                                         // 13
    {texgen_step::texture, 5, texgen_displace},     // 14 s.d, c1.m1, c2.m2, p1, p2
    {texgen_step::texture, 3, texgen_shift},        // 15 s.d, dx, dy
    {texgen_step::texture, 1, texgen_plasma},       // 16 d
    noise_op,                                       // 17 m.d, k high, k low
    noise_op,                                       // 18
    noise_op,                                       // 19
    noise_op,                                       // 20
    noise_op,                                       // 21
    noise_op,                                       // 22
    {texgen_step::texture, 1, texgen_draw_picture}, // 23 m.d
    {texgen_step::texture, 4, texgen_levels},       // 24 w.d, l.s, lo, hi
    {texgen_step::texture, 2, texgen_subtract},     // 25 a.d, b
    {texgen_step::texture, 2, texgen_multiply},     // 26 a.d, b
    {texgen_step::texture, 2, texgen_fold},         // 27 a.d, b
    {texgen_step::texture, 2, texgen_blend},        // 28 a.d, q.b
    {texgen_step::texture, 3, texgen_box},          // 29 m.d, w, h
    {texgen_step::texture, 2, texgen_gradient},     // 30 m.d, s
    {texgen_step::texture, 3, texgen_normal_map},   // 31 s.d, c, k
    {texgen_step::texture, 3, texgen_box_blur},     // 32 s.d, n, f.r
    {texgen_step::texture, 3, texgen_dots},         // 33 m.d, count low, count high
    {texgen_step::texture, 3, texgen_scale},        // 34 s.d, p1, p2
};

// Hands out the program's bytes; a request past its end gets null.
struct program_reader {
    const std::uint8_t* bytes;  // the program
    std::size_t length;         // its length in bytes
    std::size_t at = 0;         // next unread byte

    const std::uint8_t* take(std::size_t count)
    {
        if (length - at < count)
            return nullptr;
        const std::uint8_t* taken = bytes + at;
        at += count;
        return taken;
    }
};

constexpr std::uint32_t* output_area(std::uint32_t* base)
{
    return base + texgen_output_offset / sizeof(std::uint32_t);
}

} // namespace

int texgen_run(std::uint32_t* base, std::size_t block_bytes, const std::uint8_t* program,
               std::size_t program_length)
{
    texgen_base = base;
    texgen_emitted = 0;
    plasma_seed = 0;
    if (base == nullptr || program == nullptr || block_bytes < texgen_output_offset)
        return 0;
    const texgen_memory memory{base, base + texgen_texels};
    const std::size_t output_room = (block_bytes - texgen_output_offset) / texgen_texture_bytes;
    program_reader reader{program, program_length};
    int destination = -1;  // slot of the last operation that had one; -1 before the first

    for (;;) {
        const std::uint8_t* code_byte = reader.take(1);
        if (code_byte == nullptr)
            break;
        int code = *code_byte;
        if (code & 0x80) {
            const std::uint8_t* seed = reader.take(2);  // low byte first
            if (seed == nullptr)
                break;
            plasma_seed = seed[0] | (seed[1] << 8);
            code &= 0x7F;
        }
        if (code >= texgen_code_count)
            break;
        const texgen_op& op = texgen_ops[code];
        const std::uint8_t* operands = reader.take(op.operand_bytes);
        if (operands == nullptr || op.step == texgen_step::end)
            break;
        if (op.step == texgen_step::advance_seed) {
            plasma_random();
        } else if (op.step == texgen_step::emit) {
            if (destination < 0)
                continue;  // nothing has been made yet
            if (static_cast<std::size_t>(texgen_emitted) >= output_room)
                break;  // the copy would run past the block
            const std::uint32_t* source = memory.slot(destination);
            std::uint32_t* copy = output_area(base) + static_cast<std::size_t>(texgen_emitted) * texgen_texels;
            std::copy(source, source + texgen_texels, copy);
            ++texgen_emitted;
        } else {
            op.run(memory, operands);
            destination = low_nibble(operands[0]);
        }
    }
    return texgen_emitted;
}

std::uint32_t* texgen_slot(std::uint32_t n)
{
    if (texgen_base == nullptr || n >= static_cast<std::uint32_t>(texgen_emitted))
        return nullptr;
    return output_area(texgen_base) + static_cast<std::size_t>(n) * texgen_texels;
}
