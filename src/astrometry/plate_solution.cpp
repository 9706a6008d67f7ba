#include "astrometry/plate_solution.h"

#include <wcslib/wcs.h>
#include <wcslib/wcsfix.h>
#include <wcslib/wcshdr.h>
#include <wcslib/wcsmath.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "astrometry/celestial_frames.h"
#include "astrometry/wcslib_header.h"
#include "core/errors.h"
#include "core/number_text.h"
#include "fits/header_cards.h"

namespace vellumar {

namespace {

bool present(const std::vector<std::string>& cards, std::string_view keyword) {
  return findCard(cards, keyword) != nullptr;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// "RA---TAN" gives RA and TAN with no suffix; "RA---TAN-SIP" the suffix SIP.
struct AxisType {
  std::string coordinate, projection, suffix;
};
AxisType splitAxisType(const std::string& ctype) {
  AxisType t;
  const size_t dash = ctype.find('-');
  t.coordinate = ctype.substr(0, dash);
  if (dash == std::string::npos) return t;
  size_t code = ctype.find_first_not_of('-', dash);
  if (code == std::string::npos) return t;
  const size_t end = ctype.find('-', code);
  t.projection = ctype.substr(code, end == std::string::npos ? std::string::npos : end - code);
  if (end != std::string::npos) t.suffix = ctype.substr(end + 1);
  return t;
}

const char* const distortionKeywords[] = {"A_ORDER", "B_ORDER", "AP_ORDER", "BP_ORDER"};
const char* const distortionPrefixes[] = {"PV1_", "PV2_", "DP1", "DP2", "DQ1", "DQ2", "CPDIS", "CQDIS", "D2IM"};

bool hasDistortionKeywords(const std::vector<std::string>& cards) {
  for (const std::string& card : cards) {
    const std::string keyword = upperAscii(trimBlanks(std::string_view(card).substr(0, 8)));
    for (const char* k : distortionKeywords)
      if (keyword == k) return true;
    for (const char* p : distortionPrefixes)
      if (startsWith(keyword, p)) return true;
  }
  return false;
}

std::string quotedOrAbsent(const std::vector<std::string>& cards, const char* keyword) {
  const auto value = cardString(cards, keyword);
  return value ? std::string(keyword) + " '" + *value + "'" : std::string("no ") + keyword;
}

void freeWcs(wcsprm* wcs) {
  if (!wcs) return;
  wcsfree(wcs);
  std::free(wcs);
}

struct Parsed {
  wcsprm* all = nullptr;
  int count = 0;
  ~Parsed() { wcsvfree(&count, &all); }
};

// The refusal for a status of wcsset.
std::string setRefusal(int status, const std::vector<std::string>& cards) {
  switch (status) {
    case WCSERR_SINGULAR_MTX:
      return "The plate solution's scale matrix (CD or PC with CDELT) is singular: its two pixel axes point the same "
             "way on the sky.";
    case WCSERR_BAD_CTYPE:
      return "The plate solution's axis types (" + quotedOrAbsent(cards, "CTYPE1") + ", " +
             quotedOrAbsent(cards, "CTYPE2") + ") name no projection that wcslib knows, or two that do not fit.";
    default:
      return std::string("wcslib cannot use the plate solution: ") +
             (status > 0 && status < 15 ? wcs_errmsg[status] : "unknown error") + ".";
  }
}

}  // namespace

bool isClassicTanForm(const std::vector<std::string>& cards) {
  if (hasDistortionKeywords(cards)) return false;
  for (const char* keyword : {"CTYPE1", "CTYPE2"}) {
    const auto ctype = cardString(cards, keyword);
    if (!ctype) continue;
    const AxisType t = splitAxisType(*ctype);
    if ((t.coordinate != "RA" && t.coordinate != "DEC") || t.projection != "TAN" || !t.suffix.empty()) return false;
  }
  auto radesys = cardString(cards, "RADESYS");
  if (!radesys) radesys = cardString(cards, "RADECSYS");
  if (radesys && *radesys != "ICRS" && *radesys != "FK5") return false;
  if (!radesys || *radesys != "ICRS") {
    auto equinox = cardNumber(cards, "EQUINOX");
    if (!equinox && !present(cards, "EQUINOX")) equinox = cardNumber(cards, "EPOCH");
    if (equinox && *equinox != 2000.0) return false;
  }
  return true;
}

std::string irafDistortion(const std::vector<std::string>& cards) {
  for (const char* keyword : {"CTYPE1", "CTYPE2"}) {
    const auto ctype = cardString(cards, keyword);
    if (!ctype) continue;
    const AxisType t = splitAxisType(*ctype);
    for (const char* code : {"TNX", "ZPX"})
      if (t.suffix == code || t.projection == code)
        return std::string(code) + " (" + keyword + " '" + *ctype + "')";
  }
  return {};
}

std::vector<std::string> irafLinearPart(const std::vector<std::string>& cards) {
  std::vector<std::string> linear = cards;
  for (std::string& card : linear) {
    for (const char* keyword : {"CTYPE1", "CTYPE2"}) {
      if (!cardKeywordIs(card, keyword)) continue;
      const auto ctype = cardString(std::vector<std::string>{card}, keyword);
      if (!ctype) continue;
      const AxisType t = splitAxisType(*ctype);
      const bool iraf = t.suffix == "TNX" || t.suffix == "ZPX" || t.projection == "TNX" || t.projection == "ZPX";
      if (!iraf) continue;
      std::string type = t.coordinate;
      type.resize(std::max<size_t>(type.size() + 1, 5), '-');
      card = std::string(keyword) + "  = '" + type + "TAN'";
      card.resize(80, ' ');
    }
  }
  return linear;
}

std::shared_ptr<PlateSolution> PlateSolution::read(const std::vector<std::string>& cards, std::string& refusal) {
  // What wcslib would fill in with defaults must be in the header.
  if (const std::string iraf = irafDistortion(cards); !iraf.empty()) {
    refusal = "The plate solution uses the IRAF distortion " + iraf +
              ", which Vellumar cannot read; solve the image again with SIP or TPV distortion.";
    return nullptr;
  }
  if (!present(cards, "CRVAL1") || !present(cards, "CRVAL2")) {
    refusal = "The plate solution has no reference position on the sky (CRVAL1, CRVAL2).";
    return nullptr;
  }
  if (!present(cards, "CRPIX1") || !present(cards, "CRPIX2")) {
    refusal = "The plate solution has no reference pixel (CRPIX1, CRPIX2).";
    return nullptr;
  }
  const bool haveCd = present(cards, "CD1_1") || present(cards, "CD1_2") || present(cards, "CD2_1") ||
                      present(cards, "CD2_2");
  if (!haveCd && (!present(cards, "CDELT1") || !present(cards, "CDELT2"))) {
    refusal = "The plate solution has no scale: neither a CD matrix (CD1_1 .. CD2_2) nor CDELT1 and CDELT2.";
    return nullptr;
  }

  // Numbers the solution is made of must be numbers a 32-bit float holds.
  for (const char* keyword : {"CRVAL1", "CRVAL2", "CRPIX1", "CRPIX2", "CDELT1", "CDELT2", "CROTA1", "CROTA2", "CD1_1",
                              "CD1_2", "CD2_1", "CD2_2", "PC1_1", "PC1_2", "PC2_1", "PC2_2"}) {
    const std::string* card = findCard(cards, keyword);
    if (!card) continue;
    const auto value = cardNumber(cards, keyword);
    if (!value || !std::isfinite(*value) || std::fabs(*value) > 3.4e38) {
      refusal = std::string("The plate solution's ") + keyword + " (" + std::string(cardValueToken(*card)) +
                ") is not a number Vellumar can use.";
      return nullptr;
    }
  }

  // Only what wcslib reads safely reaches it (wcslib_header.h).
  WcslibHeader header;
  if (!wcslibHeader(cards, header, refusal)) return nullptr;

  Parsed parsed;
  int rejected = 0;
  int status = wcspih(header.records.data(), static_cast<int>(header.records.size() / 80), WCSHDR_all, 0, &rejected, &parsed.count,
                      &parsed.all);
  if (status != 0) {
    refusal = std::string("wcslib cannot read the plate solution's keywords: ") +
              (status > 0 && status < 6 ? wcshdr_errmsg[status] : "unknown error") + ".";
    return nullptr;
  }
  int alternates[27];
  wcsidx(parsed.count, &parsed.all, alternates);
  if (parsed.count == 0 || alternates[0] < 0) {
    refusal = "The header holds no primary plate solution that wcslib can read.";
    return nullptr;
  }
  wcsprm* source = parsed.all + alternates[0];

  // The first two axes only: a colour image's third axis is its planes.
  wcsprm* wcs = static_cast<wcsprm*>(std::calloc(1, sizeof(wcsprm)));
  wcs->flag = -1;
  int axes[2] = {1, 2};
  int count = 2;
  status = source->naxis >= 2 ? wcssub(1, source, &count, axes, wcs) : WCSERR_BAD_SUBIMAGE;
  if (status != 0) {
    freeWcs(wcs);
    refusal = "The plate solution does not describe the image's first two axes.";
    return nullptr;
  }
  std::shared_ptr<PlateSolution> solution(new PlateSolution(wcs));
  // A singular matrix is refused here: wcsset would fail on it part way.
  const double det = (wcs->altlin & 2) ? wcs->cd[0] * wcs->cd[3] - wcs->cd[1] * wcs->cd[2]
                                       : wcs->cdelt[0] * wcs->cdelt[1] * (wcs->pc[0] * wcs->pc[3] - wcs->pc[1] * wcs->pc[2]);
  if (!(det != 0.0) || !std::isfinite(det)) {
    refusal = setRefusal(WCSERR_SINGULAR_MTX, cards);
    return nullptr;
  }
  // Non-standard units, then AIPS-style NCP and GLS projections (which
  // wcsset reads as they are; celfix writes them out as SIN and SFL). Not
  // cdfix: it would give a CD matrix with a missing row a scale of one
  // degree. The solution is set before celfix, which would set it itself:
  // wcslib keeps the matrices of a failed setting when it is set again.
  unitfix(1, wcs);
  status = wcsset(wcs);
  if (status == 0) {
    celfix(wcs);
    status = wcsset(wcs);
  }
  if (status != 0) {
    refusal = setRefusal(status, cards);
    return nullptr;
  }
  if (wcs->lng < 0 || wcs->lat < 0) {
    refusal = "The plate solution has no celestial axes (" + quotedOrAbsent(cards, "CTYPE1") + ", " +
              quotedOrAbsent(cards, "CTYPE2") + "): it does not say where on the sky the image lies.";
    return nullptr;
  }

  // The frame: J2000 equatorial, or turned into it.
  std::string radesys = wcs->radesys;
  while (!radesys.empty() && radesys.back() == ' ') radesys.pop_back();
  const double equinox = undefined(wcs->equinox) ? 0.0 : wcs->equinox;
  if (std::string(wcs->lngtyp) == "RA" && radesys.empty())
    radesys = equinox == 0.0 ? "ICRS" : equinox < 1984.0 ? "FK4" : "FK5";
  const auto rotation = rotationToJ2000(wcs->lngtyp, radesys, equinox, refusal);
  if (!rotation) return nullptr;
  std::string frame = std::string(wcs->lngtyp) == "RA" ? radesys : std::string(wcs->lngtyp) + "/" + wcs->lattyp;
  if (std::string(wcs->lngtyp) == "RA" && radesys != "ICRS") frame += equinox == 0.0 ? "" : " " + formatFixed(equinox, 0, 1);
  const bool identity = rotation->m[0][0] == 1.0 && rotation->m[1][1] == 1.0 && rotation->m[2][2] == 1.0;
  if (!identity) {
    // wcsccs takes the rotation as the old pole in J2000 and the J2000 pole
    // in the old frame.
    double poleRa = 0, poleDec = 0, newPoleLon = 0, newPoleLat = 0;
    toJ2000(*rotation, 0.0, 90.0, poleRa, poleDec);
    fromJ2000(*rotation, 0.0, 90.0, newPoleLon, newPoleLat);
    status = wcsccs(wcs, poleRa, poleDec, newPoleLon, "RA", "DEC", "FK5", 2000.0, "");
    if (status == 0) status = wcsset(wcs);
    if (status != 0) {
      refusal = "wcslib cannot turn the plate solution's frame (" + frame + ") into J2000 coordinates.";
      return nullptr;
    }
    frame += " turned into FK5 J2000";
  }
  solution->description_ = std::string(wcs->ctype[0]) + " / " + wcs->ctype[1] + ", " + frame;
  solution->passedOver_ = header.passedOver;
  return solution;
}

PlateSolution::~PlateSolution() { freeWcs(wcs_); }

bool PlateSolution::toPixel(double ra, double dec, double& x, double& y) {
  double world[2];
  world[wcs_->lng] = ra;
  world[wcs_->lat] = dec;
  double imgcrd[2], phi = 0, theta = 0, pixcrd[2];
  int stat[1] = {0};
  const int status = wcss2p(wcs_, 1, 2, world, &phi, &theta, imgcrd, pixcrd, stat);
  if (status == WCSERR_BAD_WORLD || stat[0] != 0) return false;
  if (status != 0) throw OperationError(std::string("wcslib: ") + wcs_errmsg[status]);
  if (!std::isfinite(pixcrd[0]) || !std::isfinite(pixcrd[1])) return false;
  x = pixcrd[0];
  y = pixcrd[1];
  return true;
}

bool PlateSolution::toSky(double x, double y, double& ra, double& dec) {
  double pixcrd[2] = {x, y};
  double imgcrd[2], phi = 0, theta = 0, world[2];
  int stat[1] = {0};
  const int status = wcsp2s(wcs_, 1, 2, pixcrd, imgcrd, &phi, &theta, world, stat);
  if (status == WCSERR_BAD_PIX || stat[0] != 0) return false;
  if (status != 0) throw OperationError(std::string("wcslib: ") + wcs_errmsg[status]);
  double alpha = std::fmod(world[wcs_->lng], 360.0);
  if (alpha < 0) alpha += 360.0;
  if (alpha >= 360.0) alpha = 0.0;
  ra = alpha;
  dec = world[wcs_->lat];
  return std::isfinite(ra) && std::isfinite(dec);
}

}  // namespace vellumar
