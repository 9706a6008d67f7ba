// The settings file "VellNOMAD.ini": parsed as INI text, read at start-up
// into the state and the menus, written back at close, and read again.
// Reading it may change the working folder ("lastPath"); the target puts the
// fuzzer's own back after each input.
#include <cstddef>
#include <filesystem>
#include <cstdint>
#include <string_view>

#include "core/ini_file.h"
#include "run/settings_file.h"
#include "fuzz_world.h"

using namespace vellumar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  IniFile ini = IniFile::parse(text);
  ini.value("Vellumar", "GridSize");
  ini.writeString("Vellumar", "GridSize", "10");
  ini.writeString("Vellumar", "new key", "a\nb");
  ini.writeString("other section", "x", "1");
  IniFile::parse(ini.text());

  std::filesystem::path workingFolder = std::filesystem::current_path();
  fuzz::World world;
  fuzz::writeInput(settingsFileName, data, size);
  readIniFile(world.state.settings, world.state.addresses, world.state.measuring, world.state.catalogue,
              world.state.solving, world.state.folders, world.ui);
  updateIniFile(world.state.folders, world.state.settings, world.state.solving, world.ui);
  fuzz::World again;
  readIniFile(again.state.settings, again.state.addresses, again.state.measuring, again.state.catalogue,
              again.state.solving, again.state.folders, again.ui);
  std::filesystem::current_path(workingFolder);
  return 0;
}
