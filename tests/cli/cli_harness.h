// End-to-end runs of vellumar-cli: the real executable, a program folder of
// its own whose settings point the mirrors at the local catalogue server on
// loopback, and generated fields.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vellumar::testing {

// The local catalogue server tool, started on a free loopback port for the
// life of the object, serving one answer file.
class CatalogueServerProcess {
 public:
  explicit CatalogueServerProcess(const std::filesystem::path& answerFile,
                                  const std::filesystem::path& logFile);
  ~CatalogueServerProcess();
  CatalogueServerProcess(const CatalogueServerProcess&) = delete;
  CatalogueServerProcess& operator=(const CatalogueServerProcess&) = delete;

  // "http://127.0.0.1:PORT/viz-bin/asu-tsv?"
  const std::string& mirrorAddress() const { return address_; }
  // The requests logged so far, one line each.
  std::vector<std::string> requests() const;

 private:
  int pid_ = -1;
  std::string address_;
  std::filesystem::path log_;
};

struct CliResult {
  int exitStatus = -1;
  std::string output;  // standard output
  std::string errors;  // standard error
};

// Runs build/bin/vellumar-cli with the arguments and waits for it.
CliResult runCli(const std::vector<std::string>& arguments);

// Writes a settings file into the program folder whose eight mirror
// addresses are `mirrorAddress`, plus any further "key=value" lines.
void writeMirrorSettings(const std::filesystem::path& programFolder, const std::string& mirrorAddress,
                         const std::vector<std::string>& moreLines = {});

// The value of a "state" member in vellumar-cli's JSON report, as text.
std::optional<std::string> jsonStateValue(const std::string& json, const std::string& member);
// A numeric "state" member of the report; NaN (and a test failure) when absent.
double jsonNumber(const std::string& json, const std::string& member);
// The text of a control in vellumar-cli's JSON report.
std::optional<std::string> jsonControlText(const std::string& json, const std::string& control);
// The rows of the star table in vellumar-cli's JSON report.
std::vector<std::vector<std::string>> jsonTable(const std::string& json);
// The messages of vellumar-cli's JSON report.
std::vector<std::string> jsonMessages(const std::string& json);

}  // namespace vellumar::testing
