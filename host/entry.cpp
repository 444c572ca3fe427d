// entry.cpp -- the process entry: records the command line and hands its arguments to wWinMain.
#include "host/host.h"

#include "platform/framework/command_line.h"

int main(int argc, char** argv)
{
    set_process_command_line(argc, argv);
    return wWinMain(nullptr, nullptr, process_arguments(), 1);
}
