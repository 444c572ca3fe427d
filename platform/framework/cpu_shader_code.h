// cpu_shader_code.h -- the byte code that the compiler writes and the CPU device reads: a tag and a program.
#pragma once

#include "platform/framework/d3d11.h"

#include <array>
#include <cstddef>
#include <optional>

enum class cpu_shader_stage : std::uint8_t { vertex, pixel };

struct cpu_shader_code {
    cpu_shader_stage stage;
    cpu_shader_program program;
};

constexpr std::size_t cpu_shader_code_size = 6;  // "OZKS", stage, program

std::array<std::uint8_t, cpu_shader_code_size> encode_shader_code(cpu_shader_code code);

// The code in a byte-code block, or nothing when the block is not byte code of this compiler.
std::optional<cpu_shader_code> decode_shader_code(const void* bytes, std::size_t size);
