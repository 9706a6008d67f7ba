// vellumar-synthetic-sky: writes a synthetic field (red, green, blue and
// plate-solved FITS images and the NOMAD answer) for the demo and the tests.
// Exit status 0 when the files were written, 1 when they could not be, 2 for
// bad usage.
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "command_line.h"
#include "synthetic_sky.h"

int main(int argc, char** argv) {
  using namespace vellumar::synthetic;
  CommandLine line;
  try {
    line = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::invalid_argument& e) {
    std::cerr << "vellumar-synthetic-sky: " << e.what() << "\n\n" << usageText();
    return 2;
  }
  if (line.help) {
    std::cout << usageText();
    return 0;
  }
  try {
    const SyntheticField field = generateField(line.options, line.folder);
    std::cout << summaryText(field);
    return 0;
  } catch (const std::invalid_argument& e) {
    std::cerr << "vellumar-synthetic-sky: " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "vellumar-synthetic-sky: " << e.what() << "\n";
    return 1;
  }
}
