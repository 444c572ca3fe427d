// xm_load_instrument.h -- reading an instrument's headers and its sample data, for the module loader.
#pragma once

#include "sound/xm/xm_byte_reader.h"
#include "sound/xm/xm_module.h"

// Sample sizes in bytes as an instrument's sample headers state them.
struct xm_stated_sizes {
    std::uint32_t bytes[xm_max_samples];
};

enum class xm_instrument_read {
    whole,    // header and sample headers read
    cut,      // the file ends inside them: the instrument is left empty and the file holds no more
    refused,  // more than 16 samples: the file is not a module we play
};

// Reads instrument index (its header and sample headers) from the reader's position into
// module->instruments[index], allocating its samples, and leaves the reader after the sample headers.
// What a refused instrument allocated stays in the record for xm_free.
xm_instrument_read xm_read_instrument_headers(xm_module* module, xm_byte_reader& reader, int index,
                                              xm_stated_sizes& sizes);

// Reads the data of the instrument's samples from the reader's position, in header order, each sample's
// length cut to the bytes the file still holds, and leaves the reader after the stated sizes.
void xm_read_instrument_samples(xm_module* module, xm_byte_reader& reader, int index, const xm_stated_sizes& sizes);
