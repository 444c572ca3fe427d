// sdl_output.cpp -- the audio output of the sound device: one SDL2 audio device that pulls the mix.
#include "platform/dsound/sound_device.h"

#include "platform/core/debug_output.h"

#include <SDL.h>
#include <dlfcn.h>

#include <string>

namespace {

void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}

// ALSA prints every failure of its device probing straight to standard error, a screenful on a machine
// without sound. SDL loads the library at run time; loading it first lets its error handler be set to one
// that prints nothing (the failure still reaches us through SDL_GetError). Without ALSA there is nothing to do.
void silence_alsa()
{
    using error_handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using set_handler = int (*)(error_handler);
    static void* const alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);  // kept for the process's life
    static const auto set = alsa ? reinterpret_cast<set_handler>(dlsym(alsa, "snd_lib_error_set_handler")) : nullptr;
    if (set != nullptr)
        set(ignore_alsa_error);
}

void report_failure()
{
    OutputDebugStringA((std::string("sound output: ") + SDL_GetError() + "\n").c_str());
}

void SDLCALL pull_mix(void* user, Uint8* stream, int bytes)
{
    auto* device = static_cast<sound_device*>(user);
    std::lock_guard guard(device->lock);
    device->mix(reinterpret_cast<std::int16_t*>(stream), static_cast<std::uint32_t>(bytes) / 4);
}

} // namespace

bool sound_device::open_output(std::uint32_t new_rate)
{
    if (manual || (audio_id != 0 && new_rate == rate)) {
        std::lock_guard guard(lock);
        rate = new_rate;
        return true;
    }
    close_output();  // the audio callback takes the lock, so this runs without it
    silence_alsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        report_failure();
        return false;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(new_rate);
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = pull_mix;
    wanted.userdata = this;
    SDL_AudioSpec got{};
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
    if (id == 0) {
        report_failure();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    {
        std::lock_guard guard(lock);
        audio_id = id;
        rate = static_cast<std::uint32_t>(got.freq);
    }
    SDL_PauseAudioDevice(id, 0);
    return true;
}

void sound_device::close_output()
{
    SDL_AudioDeviceID id;
    {
        std::lock_guard guard(lock);
        id = audio_id;
        audio_id = 0;
    }
    if (id != 0) {
        SDL_CloseAudioDevice(id);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

sound_device::~sound_device()
{
    close_output();
}
