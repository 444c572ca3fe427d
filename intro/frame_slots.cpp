// frame_slots.cpp -- the ten per-frame callback slots and the overlay slot.
#include "intro/runtime.h"

frame_callback frame_callbacks[frame_slot_count] = {};  // null = empty
frame_callback overlay_callback = nullptr;              // null = empty

// Takes the first empty slot; when all slots are full, f is dropped.
void add_frame_callback(frame_callback f)
{
    for (frame_callback& slot : frame_callbacks) {
        if (slot == nullptr) {
            slot = f;
            return;
        }
    }
}

// Empties only the first slot holding f.
void remove_frame_callback(frame_callback f)
{
    for (frame_callback& slot : frame_callbacks) {
        if (slot == f) {
            slot = nullptr;
            return;
        }
    }
}

void clear_frame_slots()
{
    for (frame_callback& slot : frame_callbacks)
        slot = nullptr;
    overlay_callback = nullptr;
}

void run_frame_callbacks()
{
    // Each slot is read when the loop reaches it, so a callback added to a later slot runs in this
    // same frame.
    for (frame_callback slot : frame_callbacks) {
        if (slot != nullptr)
            slot();
    }
}
