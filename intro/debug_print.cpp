// debug_print.cpp -- the intro's messages to the debugger output.
#include <cstdio>

#include "intro/debug_print.h"
#include "intro/fixed_point.h"
#include "platform/core/debug_output.h"

namespace {
constexpr std::size_t debug_text_size = 100;  // bytes of the local text buffer

void print_value(const char* format, std::int32_t value)
{
    char str[debug_text_size];
    noop_format(str, format, value);
    OutputDebugStringA(str);
}
} // namespace

void debug_assert(int condition, const char* message)
{
    if (condition == 0 && message != nullptr)
        OutputDebugStringA(message);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
int noop_format(char* buffer, const char* format, std::int32_t value)
{
    // The debugger must always get a terminated string: the formatted value, cut to the buffer.
    std::snprintf(buffer, debug_text_size, format, value);
    return 0;
}
#pragma GCC diagnostic pop

int noop_wide_format(wchar_t* buffer, std::size_t count, const wchar_t* format, std::va_list args)
{
    (void)format;
    (void)args;
    if (buffer != nullptr && count > 0)
        buffer[0] = L'\0';
    return 0;
}

void debug_print_hex(std::int32_t value)
{
    print_value("0x%08x\n", value);
}

void debug_print_dec(std::int32_t value)
{
    print_value("%d\n", value);
}

void sine_self_test()
{
    debug_print_hex(fx_one);
    debug_print_hex(fx_sin(fx_half_pi));
    debug_print_hex(fx_sin(fx_three_half_pi));
    debug_print_hex(fx_sin(fx_two_pi - 1));
}
