// debug_output.h -- the debugger output channel, which here is standard error.
#pragma once

// Writes a terminated string to the debugger output (standard error) as it stands.
void OutputDebugStringA(const char* text);
