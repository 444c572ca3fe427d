// debug_output.h -- the debugger output channel: standard error, when the debug environment variable asks for it.
#pragma once

// The environment variable that sends the debugger output to standard error when set to anything but empty.
inline constexpr const char* debug_output_variable = "OZK_DEBUG_OUTPUT";

// Writes a terminated string to the debugger output as it stands: standard error while OZK_DEBUG_OUTPUT is set,
// nowhere otherwise, so that a normal run prints only what the program itself says.
void OutputDebugStringA(const char* text);
