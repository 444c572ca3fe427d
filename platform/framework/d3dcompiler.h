// d3dcompiler.h -- the shader compiler of the CPU device: finds an entry point and picks the program it asks for.
#pragma once

#include "platform/core/hresult.h"

#include <cstddef>
#include <cstdint>

constexpr std::uint32_t D3D10_SHADER_ENABLE_BACKWARDS_COMPATIBILITY = 0x1000;

// Compiled byte code, or the compiler's error text.
class ID3DBlob {
public:
    ID3DBlob(const void* bytes, std::size_t size);
    ~ID3DBlob();
    ID3DBlob(const ID3DBlob&) = delete;
    ID3DBlob& operator=(const ID3DBlob&) = delete;
    void* GetBufferPointer();
    std::size_t GetBufferSize() const;
    std::uint32_t Release();  // frees the blob; 0

private:
    unsigned char* bytes_;
    std::size_t size_;
};

struct D3D_SHADER_MACRO {
    const char* Name;
    const char* Definition;
};
class ID3DInclude;

// Compiles the function entry of the source text (size bytes; a terminating zero may be counted) for a
// profile "vs_*" or "ps_*". The CPU device runs a fixed set of programs: a vertex entry passes its inputs
// on; a pixel entry whose body samples a texture (".Sample(") modulates the sample by the colour, any other
// returns the colour. An entry the text does not define, or another profile, fails with E_FAIL and, when
// errors is given, an error text. Macros, include handlers and flags are accepted and have no effect.
HRESULT D3DCompile(const void* source, std::size_t size, const char* source_name, const D3D_SHADER_MACRO* defines,
                   ID3DInclude* include, const char* entry, const char* profile, std::uint32_t flags1,
                   std::uint32_t flags2, ID3DBlob** code, ID3DBlob** errors);
