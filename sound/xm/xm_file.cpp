// xm_file.cpp -- the installed file function table and the thin xm_file wrappers over it.
#include "sound/xm/xm_file.h"

#include <cstdlib>

namespace {

// The library-wide table; all five are set together or all are null.
struct file_callback_table {
    xm_open_function open;
    xm_close_function close;
    xm_read_function read;
    xm_seek_function seek;
    xm_tell_function tell;
};

// Until a full set is installed, every wrapper returns null or 0, or does nothing.
file_callback_table xm_file_callbacks{};

} // namespace

void xm_set_file_callbacks(xm_open_function open, xm_close_function close, xm_read_function read,
                           xm_seek_function seek, xm_tell_function tell)
{
    // A single null argument clears the whole table, so a partial call never mixes old and new
    // functions.
    if (open && close && read && seek && tell)
        xm_file_callbacks = {open, close, read, seek, tell};
    else
        xm_file_callbacks = {};
}

bool xm_file_functions_installed()
{
    // Checking open is enough because the table holds all five functions or none.
    return xm_file_callbacks.open != nullptr;
}

xm_file* xm_file_open(const char* name)
{
    if (!xm_file_functions_installed())
        return nullptr;
    void* handle = xm_file_callbacks.open(name);
    if (!handle)
        return nullptr;
    auto* file = static_cast<xm_file*>(std::calloc(1, sizeof(xm_file)));
    if (!file) {
        // If the holder can't be allocated, the fresh handle is closed rather than lost.
        xm_file_callbacks.close(handle);
        return nullptr;
    }
    file->handle = handle;
    return file;
}

void xm_file_close(xm_file* file)
{
    if (!file)
        return;
    // The check is repeated because the functions may have been removed after the file was opened.
    // The holder is freed either way.
    if (xm_file_callbacks.close)
        xm_file_callbacks.close(file->handle);
    std::free(file);
}

std::uint32_t xm_file_read(void* buffer, std::uint32_t byte_count, xm_file* file)
{
    if (!file || !xm_file_callbacks.read)
        return 0;
    return xm_file_callbacks.read(buffer, byte_count, file->handle);
}

void xm_file_seek(xm_file* file, std::int32_t offset, std::int32_t origin)
{
    if (file && xm_file_callbacks.seek)
        xm_file_callbacks.seek(file->handle, offset, origin);
}

std::int32_t xm_file_tell(xm_file* file)
{
    if (!file || !xm_file_callbacks.tell)
        return 0;
    return xm_file_callbacks.tell(file->handle);
}
