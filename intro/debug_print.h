// debug_print.h -- the intro's debugger-output helpers.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

void debug_assert(int condition, const char* message);  // sends message when condition is 0, then goes on
void debug_print_hex(std::int32_t value);                // sends the value as "0x%08x\n"
void debug_print_dec(std::int32_t value);                // sends the value as "%d\n"
// The runtime's one-value formatter: formats value by format into buffer (100 bytes) and returns 0.
int noop_format(char* buffer, const char* format, std::int32_t value);
// The wide formatted print the framework's error texts go through: leaves an empty string, returns 0.
int noop_wide_format(wchar_t* buffer, std::size_t count, const wchar_t* format, std::va_list args);
void sine_self_test();  // prints 1.0 and fx_sin at pi/2, 3 pi/2 and one step below 2 pi
