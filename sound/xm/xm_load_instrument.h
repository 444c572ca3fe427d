// xm_load_instrument.h -- reading one instrument with its samples, for the module loader.
#pragma once

#include "sound/xm/xm_byte_reader.h"
#include "sound/xm/xm_module.h"

// Reads instrument index from the reader's position into module->instruments[index] and leaves the reader
// after its sample data. False for more than 16 samples or a header cut off by the file's end; whatever
// was allocated stays in the record for xm_free.
bool xm_read_instrument(xm_module* module, xm_byte_reader& reader, int index);
