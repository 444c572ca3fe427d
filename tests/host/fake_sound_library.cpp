// fake_sound_library.cpp -- a stand-in sound library that logs every operation it is given, for the binding test.
#include "sound/audio_server.h"

#include <string>

namespace {

// Supplies a sound server whose operations each append a line to g_log naming the operation, with
// its argument for some of them, and return fixed results. CreateSoundServer returns the one
// static server built on g_ops, and fake_sound_log exposes the text gathered so far. A test can
// call through the table and then compare the log with the calls it expects, in order.
std::string g_log;  // one line per operation: "Name(arguments)"

void log(const std::string& line) { g_log += line + "\n"; }

void Noop(AudioServer*, std::uint32_t) { log("Noop"); }
std::uint32_t IsPlaying(AudioServer*, SoundHandle h) { log("IsPlaying(" + std::to_string(h) + ")"); return 0; }
void SetLoop(AudioServer*, SoundHandle h) { log("SetLoop(" + std::to_string(h) + ")"); }
void Stop(AudioServer*, SoundHandle h) { log("Stop(" + std::to_string(h) + ")"); }
SoundResult Play(AudioServer*, SoundHandle h) { log("Play(" + std::to_string(h) + ")"); return 0; }
void FreeStream(AudioServer*, SoundHandle h) { log("FreeStream(" + std::to_string(h) + ")"); }
SoundHandle OpenStream(AudioServer*, const char* name) { log(std::string("OpenStream(") + name + ")"); return 5; }
void Release(AudioServer*) { log("Release"); }
std::uint32_t Init(AudioServer*, std::uint32_t rate) { log("Init(" + std::to_string(rate) + ")"); return 1; }
SoundHandle CreateSynthStream(AudioServer*, SynthCallback, std::uint32_t) { log("CreateSynthStream"); return 0; }
void Destroy(AudioServer*, std::uint32_t) { log("Destroy"); }
SoundHandle LoadSample(AudioServer*, const char*) { log("LoadSample"); return 0; }
void PlaySample(AudioServer*, SoundHandle, std::uint32_t, std::uint32_t) { log("PlaySample"); }
void StopSample(AudioServer*, SoundHandle, std::uint32_t) { log("StopSample"); }
void FreeSample(AudioServer*, SoundHandle) { log("FreeSample"); }
void SetVolume(AudioServer*, SoundHandle, std::uint32_t) { log("SetVolume"); }
void SetModuleGain(AudioServer*, std::uint32_t) { log("SetModuleGain"); }

// Aggregate initialisation is positional, so this order must match the order of the
// function-pointer members in AudioServerOps.
const AudioServerOps g_ops = {Noop, IsPlaying, SetLoop, Stop, Play, FreeStream, OpenStream, Release, Init,
                              CreateSynthStream, Destroy, LoadSample, PlaySample, StopSample, FreeSample,
                              SetVolume, SetModuleGain};
AudioServer g_server{&g_ops};

} // namespace

extern "C" AudioServer* CreateSoundServer(void)
{
    log("CreateSoundServer");
    return &g_server;
}

// The operations logged so far, one per line.
extern "C" const char* fake_sound_log(void)
{
    // Any later logged operation appends to g_log and can invalidate this pointer, so it must be
    // read or copied before the next call.
    return g_log.c_str();
}
