// The saved catalogue answer "vizier.tsv": read as lines, cut into fields and
// parsed into catalogue stars with the window's default filter settings.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "catalogue/nomad_parser.h"
#include "fuzz_world.h"

using namespace vellumar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  splitTabFields(text);
  splitTabFields(text, 16);

  fuzz::World world;
  fuzz::writeInput("vizier.tsv", data, size);
  loadAladinData(world.state.pixels, world.state.catalogue, world.state.results, world.state.scratch,
                 world.state.folders, world.state.reuse, world.ui);
  return 0;
}
