// End-to-end runs of vellumar-cli: the real executable, a program folder of
// its own whose settings point the mirrors at the local catalogue server on
// loopback, and generated fields.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/scratch_folder.h"
#include "synthetic_sky/synthetic_sky.h"

namespace vellumar::testing {

// The local catalogue server tool, started on a free loopback port for the
// life of the object, serving one answer file (and what `moreOptions` ask
// for: "--gaia-answer FILE", "--tap-error TEXT", ...).
class CatalogueServerProcess {
 public:
  explicit CatalogueServerProcess(const std::filesystem::path& answerFile,
                                  const std::filesystem::path& logFile,
                                  const std::vector<std::string>& moreOptions = {});
  ~CatalogueServerProcess();
  CatalogueServerProcess(const CatalogueServerProcess&) = delete;
  CatalogueServerProcess& operator=(const CatalogueServerProcess&) = delete;

  // "http://127.0.0.1:PORT/viz-bin/asu-tsv?"
  const std::string& mirrorAddress() const { return address_; }
  // "http://127.0.0.1:PORT/tap", its TAP service's base address
  const std::string& tapBase() const { return tapBase_; }
  // The requests logged so far, one line each.
  std::vector<std::string> requests() const;

 private:
  int pid_ = -1;
  std::string address_;
  std::string tapBase_;
  std::filesystem::path log_;
};

struct CliResult {
  int exitStatus = -1;
  std::string output;  // standard output
  std::string errors;  // standard error
};

// Runs build/bin/vellumar-cli with the arguments and waits for it. With a
// file-size limit (bytes) the program runs under that RLIMIT_FSIZE, as under
// a shell's "ulimit -f" (SIGXFSZ at its default: the program must ignore it
// itself for a write beyond the limit to fail with its message).
CliResult runCli(const std::vector<std::string>& arguments, std::optional<long> fileSizeLimit = std::nullopt);

// A field of 320 x 240 pixels with 25 solar stars (and a few of each other
// kind): a whole calibration in a fraction of a second, with the limits
// "--set edMinMag=16.0 --set edMaxMag=19.0 --set minStar=50".
synthetic::FieldOptions smallFieldOptions();

// Writes a settings file into the program folder whose eight mirror
// addresses are `mirrorAddress`, plus any further "key=value" lines.
void writeMirrorSettings(const std::filesystem::path& programFolder, const std::string& mirrorAddress,
                         const std::vector<std::string>& moreLines = {});

// A generated field, its catalogue server and a program folder pointing at it.
struct Scene {
  explicit Scene(const synthetic::FieldOptions& options)
      : field(synthetic::generateField(options, images.path())),
        server(field.answer, program.file("requests.log")) {
    writeMirrorSettings(program.path(), server.mirrorAddress());
  }
  // The four file options choosing the field's images.
  std::vector<std::string> files() const {
    return {"--red", field.red.string(), "--green", field.green.string(), "--blue", field.blue.string(),
            "--wcs", field.wcs.string()};
  }
  // Calibrates with the actions `before` the files are chosen, `chosen` after
  // them (choosing the plate-solved image resets the PixInsight boxes) and
  // `after` the calibration; the report as JSON. With a file-size limit the
  // program runs under it (runCli).
  CliResult calibrate(std::vector<std::string> before = {}, std::vector<std::string> after = {},
                      std::vector<std::string> chosen = {}, std::optional<long> fileSizeLimit = std::nullopt) const {
    std::vector<std::string> args = {"--folder", program.path().string()};
    args.insert(args.end(), before.begin(), before.end());
    for (const std::string& a : files()) args.push_back(a);
    args.insert(args.end(), chosen.begin(), chosen.end());
    args.push_back("--calibrate");
    args.insert(args.end(), after.begin(), after.end());
    args.push_back("--json");
    return runCli(args, fileSizeLimit);
  }

  ScratchFolder images;
  ScratchFolder program;
  synthetic::SyntheticField field;
  CatalogueServerProcess server;
};

// The value of a "state" member in vellumar-cli's JSON report, as text.
std::optional<std::string> jsonStateValue(const std::string& json, const std::string& member);
// A numeric "state" member of the report; NaN (and a test failure) when absent.
double jsonNumber(const std::string& json, const std::string& member);
// The text of a control in vellumar-cli's JSON report.
std::optional<std::string> jsonControlText(const std::string& json, const std::string& control);
// The "enabled" of a control in a --json report; false for a control the
// report does not name.
bool jsonControlEnabled(const std::string& json, const std::string& control);
// The "checked" of a control in a --json report; false for a control the
// report does not name.
bool jsonControlChecked(const std::string& json, const std::string& control);
// The rows of the star table in vellumar-cli's JSON report.
std::vector<std::vector<std::string>> jsonTable(const std::string& json);
// The messages of vellumar-cli's JSON report.
std::vector<std::string> jsonMessages(const std::string& json);
// The texts of the questions of vellumar-cli's JSON report.
std::vector<std::string> jsonQuestions(const std::string& json);

}  // namespace vellumar::testing
