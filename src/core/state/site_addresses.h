// The mirror and web addresses: settings read from the settings file at
// start-up (run/settings_file) with the real addresses as defaults, never
// written by the program otherwise; read by the download and the notices.
#pragma once

#include <array>
#include <string>

namespace vellumar {

// defaultServerAddress: the built-in base address ("http://HOST/viz-bin/
// asu-tsv?") of the mirror `serverIndex` (2..9); empty for other indices.
std::string defaultServerAddress(int serverIndex);
// defaultServerAddresses: defaultServerAddress of every index 0..9.
std::array<std::string, 10> defaultServerAddresses();
inline constexpr const char* defaultWebSite = "http://www.vellumar.com";
inline constexpr const char* defaultSupportMail = "support@vellumar.com";

struct SiteAddresses {
  std::array<std::string, 10> serverAddress = defaultServerAddresses();  // by serverIndex 2..9
  std::string webSite = defaultWebSite;
  std::string supportMail = defaultSupportMail;
};

}  // namespace vellumar
