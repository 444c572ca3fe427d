// timeline.cpp -- the fixed table of scene set-ups keyed on show time.
#include "intro/runtime.h"
#include "intro/scene_actions.h"

const timeline_row timeline[] = {
    {1, make_floor_texture},
    {2, build_logo_object},
    {90, start_floor},
    {91, start_logo_objects},
    {99, greetings_init},
    {99999999, nullptr},  // end mark: never run
};
const timeline_row* timeline_cursor = timeline;  // next row to run
