// Scratch the steps of a run share: the lines of the file a step reads.
#pragma once

#include <string>
#include <vector>

namespace vellumar {

struct RunScratch {
  // The lines of a catalogue answer or a SExtractor catalogue while a step
  // reads them; emptied after each.
  std::vector<std::string> workList;
};

}  // namespace vellumar
