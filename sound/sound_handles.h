// sound_handles.h -- the 32-bit handles the library hands out for its sound sources.
#pragma once

#include "sound/audio_server.h"

class SoundSource;

// A new handle for source (never 0, never one that is in use); 0 when no memory is left.
SoundHandle register_sound(SoundSource* source);

// The source behind handle, or null for 0, a freed or an unknown handle.
SoundSource* find_sound(SoundHandle handle);

// Forgets handle and returns its source (null when unknown); the caller destroys the source.
SoundSource* unregister_sound(SoundHandle handle);
