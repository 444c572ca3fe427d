// xm_byte_reader.h -- bounded little-endian reads from a module file held in memory.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads past the end give zeros and mark the reader as overrun; nothing is ever read outside the bytes.
struct xm_byte_reader {
    const std::uint8_t* bytes;  // the whole file
    std::size_t size;           // bytes in the file
    std::size_t position;       // next byte to read; may lie past the end after a seek
    bool overrun;               // a read wanted bytes the file does not hold

    std::size_t bytes_left() const { return position < size ? size - position : 0; }

    void seek(std::size_t to) { position = to; }

    void skip(std::size_t count) { position = count > SIZE_MAX - position ? SIZE_MAX : position + count; }

    std::uint8_t u8()
    {
        if (position >= size) {
            overrun = true;
            return 0;
        }
        return bytes[position++];
    }

    std::uint16_t u16()
    {
        std::uint16_t low = u8();
        return static_cast<std::uint16_t>(low | (u8() << 8));
    }

    std::uint32_t u32()
    {
        std::uint32_t low = u16();
        return low | (static_cast<std::uint32_t>(u16()) << 16);
    }
};
