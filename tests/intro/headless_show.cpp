// headless_show.cpp -- the whole intro driven as the host drives it, without a window.
#include "tests/intro/headless_show.h"

#include "intro/runtime.h"
#include "tests/support/test_support.h"

HeadlessShow::HeadlessShow(std::int32_t start_time, std::int32_t lightbeat) : options_{start_time, lightbeat}
{
    reset_program_start_state();
    intro_set_options(&options_);
    intro_init();
}

HeadlessShow::~HeadlessShow()
{
    // A later show may already have handed over its own record; only a pointer to this one is taken back.
    if (options_ptr == &options_)
        intro_set_options(nullptr);
}

void HeadlessShow::frame(int ms)
{
    intro_frame(screen_.get(), &palette_, ms);
}

int HeadlessShow::frame_polys() const
{
    return static_cast<int>(poly_list_write - poly_list);
}

std::string HeadlessShow::screen_digest() const
{
    return test_support::digest({screen_->pixel, sizeof screen_->pixel});
}
