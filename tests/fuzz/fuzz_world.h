// What every fuzz target stands on: one private program folder per fuzzing
// process (settings file, "vizier.tsv", temporary copies, the input files),
// and a fresh calibration state with a headless window for each input, so
// that no input sees what an earlier one left in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/calibration_state.h"
#include "core/headless_ui.h"

namespace vellumar::fuzz {

// A folder of this process's own under the system's temporary folder,
// created on first use and removed when the process ends.
const std::filesystem::path& programFolder();

// Writes the input bytes to `name` in the program folder, replacing it.
std::filesystem::path writeInput(const std::string& name, const uint8_t* data, size_t size);

// Reads a whole file as bytes; empty when it cannot be read.
std::string readBytes(const std::filesystem::path& path);

// One input's world: a state whose program folder (and shipped folder) is
// programFolder(), and a headless window with the controls as first shown.
struct World {
  World();
  CalibrationState state;
  HeadlessUi ui;
};

}  // namespace vellumar::fuzz
