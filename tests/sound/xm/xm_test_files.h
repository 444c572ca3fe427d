// xm_test_files.h -- file functions for the player's tests: modules held in memory by name, or files on disk.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sound/xm/xm_module.h"
#include "sound/xm/xm_writer.h"

namespace xm_test {

struct module_deleter {
    void operator()(xm_module* m) const { xm_free(m); }
};
// A loaded module, freed with xm_free.
using module_ptr = std::unique_ptr<xm_module, module_deleter>;

// Installs file functions that open names registered with add_memory_file first and real files otherwise.
void install_test_files();

// Makes bytes openable under name (replacing an earlier file of that name).
void add_memory_file(const std::string& name, std::vector<std::uint8_t> bytes);

// Installs the test file functions and loads the named file (a memory file or one on disk); null when the
// loader refuses it.
module_ptr load_file(const std::string& name);

// Loads bytes as a module through a memory file; null when the loader refuses it.
module_ptr load_bytes(const std::vector<std::uint8_t>& bytes);

// As load_bytes, then xm_restart; the module is ready to tick.
module_ptr load_and_restart(const std::vector<std::uint8_t>& bytes);

} // namespace xm_test
