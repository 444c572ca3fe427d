// debug_output.cpp -- the debugger output channel on standard error, opened by an environment variable.
#include "platform/core/debug_output.h"

#include <cstdio>
#include <cstdlib>

void OutputDebugStringA(const char* text)
{
    const char* enabled = std::getenv(debug_output_variable);
    if (text == nullptr || enabled == nullptr || *enabled == '\0')
        return;
    std::fputs(text, stderr);
    std::fflush(stderr);
}
