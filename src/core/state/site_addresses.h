// The mirror, TAP service and web addresses: settings read from the
// settings file at start-up (run/settings_file) with the real addresses as
// defaults, never written by the program otherwise; read by the downloads
// and the notices.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace vellumar {

// defaultServerAddress: the built-in base address ("http://HOST/viz-bin/
// asu-tsv?") of the mirror `serverIndex` (2..9); empty for other indices.
std::string defaultServerAddress(int serverIndex);
// defaultServerAddresses: defaultServerAddress of every index 0..9.
std::array<std::string, 10> defaultServerAddresses();
inline constexpr const char* defaultWebSite = "http://www.vellumar.com";
inline constexpr const char* defaultSupportMail = "support@vellumar.com";

// The base addresses of the TAP services that serve Gaia DR3's gaia_source
// and synthetic_photometry_gspc tables (the settings gaiaTapService1 to
// gaiaTapService3); a query goes to BASE/sync.
struct GaiaTapServices {
  std::array<std::string, 3> bases;
};

// The built-in services: the ESA Gaia archive, then the Gaia mirrors of the
// Astronomisches Rechen-Institut in Heidelberg and of the AIP in Potsdam.
inline constexpr std::array<const char*, 3> defaultGaiaTapBases = {
    "https://gea.esac.esa.int/tap-server/tap",
    "https://gaia.ari.uni-heidelberg.de/tap",
    "https://gaia.aip.de/tap",
};
inline GaiaTapServices defaultGaiaTapServices() {
  GaiaTapServices services;
  for (size_t i = 0; i < services.bases.size(); ++i) services.bases[i] = defaultGaiaTapBases[i];
  return services;
}

struct SiteAddresses {
  std::array<std::string, 10> serverAddress = defaultServerAddresses();  // by serverIndex 2..9
  std::string webSite = defaultWebSite;
  std::string supportMail = defaultSupportMail;
  GaiaTapServices gaiaTapServices = defaultGaiaTapServices();
};

}  // namespace vellumar
