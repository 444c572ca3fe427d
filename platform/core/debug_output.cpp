// debug_output.cpp -- the debugger output channel on standard error.
#include "platform/core/debug_output.h"

#include <cstdio>

void OutputDebugStringA(const char* text)
{
    if (text == nullptr)
        return;
    std::fputs(text, stderr);
    std::fflush(stderr);
}
