#include "platesolve/solve_command.h"

#include <charconv>

#include "core/errors.h"

namespace vellumar {

namespace {

// The shortest text that reads back as the same double, "." always.
std::string numberText(double value) {
  char text[64];
  auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

}  // namespace

std::vector<std::string> solveFieldArguments(const SolveFieldCall& call) {
  const std::string work = call.workFolder.string();
  std::vector<std::string> a = {call.program.string(),
                                "--config", call.configFile.string(),
                                "--dir", work,
                                "--temp-dir", work,
                                "--out", solutionBaseName,
                                "--overwrite",
                                "--no-plots",
                                "--new-fits", "none",
                                "--index-xyls", "none",
                                "--rdls", "none",
                                "--corr", "none",
                                "--match", "none",
                                "--solved", "none",
                                "--no-verify",
                                "--tweak-order", std::to_string(solveTweakOrder),
                                "--cpulimit", std::to_string(call.cpuSeconds)};
  if (call.width * call.height > downsampleAbovePixels) {
    a.push_back("--downsample");
    a.push_back("2");
  }
  if (call.hints.position) {
    const PositionHint& p = *call.hints.position;
    for (const auto& [option, value] : {std::pair{"--ra", p.ra}, {"--dec", p.dec}, {"--radius", p.radius}}) {
      a.push_back(option);
      a.push_back(numberText(value));
    }
  }
  if (call.hints.scale) {
    a.push_back("--scale-low");
    a.push_back(numberText(call.hints.scale->low));
    a.push_back("--scale-high");
    a.push_back(numberText(call.hints.scale->high));
    a.push_back("--scale-units");
    a.push_back("arcsecperpix");
  }
  a.push_back(call.image.string());
  return a;
}

std::string indexConfigText(const std::filesystem::path& indexFolder, int cpuSeconds) {
  const std::string folder = indexFolder.string();
  if (!indexFolder.is_absolute())
    throw OperationError("The index folder \"" + folder + "\" must be an absolute path.");
  for (unsigned char c : folder)
    if (c < 0x20 || c == 0x7f)
      throw OperationError("The index folder \"" + folder +
                           "\" cannot be given to astrometry.net: its name holds a line break or another "
                           "control character.");
  if (folder.back() == ' ')
    throw OperationError("The index folder \"" + folder +
                         "\" cannot be given to astrometry.net: its name ends in a blank, which "
                         "astrometry.net would leave out.");
  return "inparallel\ncpulimit " + std::to_string(cpuSeconds) + "\nadd_path " + folder + "\nautoindex\n";
}

}  // namespace vellumar
