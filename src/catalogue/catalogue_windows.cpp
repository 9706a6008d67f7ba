#include "catalogue/catalogue_windows.h"

#include <cmath>
#include <limits>

#include "core/number_text.h"

namespace vellumar {

namespace {

// A double as a 32-bit float; nothing for a value beyond the float range,
// which no magnitude, position or setting can be (and which would travel on
// as an infinity into the star positions).
std::optional<float> toFloat32(double value) {
  if (!(std::fabs(value) <= std::numeric_limits<float>::max())) return std::nullopt;
  return static_cast<float>(value);
}

// The text of an edit field without its leading blanks, or nothing when
// what remains is empty or ends (or starts) with a blank or control
// character: a typed number may not carry trailing blanks.
std::optional<std::string_view> typedNumberText(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size() && text[begin] == ' ') ++begin;
  text.remove_prefix(begin);
  if (text.empty()) return std::nullopt;
  if (static_cast<unsigned char>(text.front()) <= ' ' || static_cast<unsigned char>(text.back()) <= ' ')
    return std::nullopt;
  return text;
}

std::optional<float> typedNumber(const Ui& ui, Control field) {
  std::string text = ui.text(field);
  std::optional<std::string_view> body = typedNumberText(text);
  if (!body) return std::nullopt;
  std::optional<double> value = parseDecimal(*body);
  if (!value) return std::nullopt;
  return toFloat32(*value);
}

std::optional<int32_t> typedWholeNumber(const Ui& ui, Control field) {
  std::string text = ui.text(field);
  std::optional<std::string_view> body = typedNumberText(text);
  if (!body) return std::nullopt;
  return parseInteger(*body);
}

// One typed number into `into`, or its message and false.
bool typedNumberInto(Ui& ui, Control field, float& into, const char* message) {
  std::optional<float> value = typedNumber(ui, field);
  if (!value) {
    ui.showMessage(message);
    return false;
  }
  into = *value;
  return true;
}

bool inWindow(float value, float low, float high) { return low <= value && value <= high; }

}  // namespace

std::optional<MagnitudeLimits> typedMagnitudeLimits(Ui& ui) {
  MagnitudeLimits limits;
  if (!typedNumberInto(ui, Control::edMaxMag, limits.maxMag, "Max magnitude is not a number."))
    return std::nullopt;
  if (!typedNumberInto(ui, Control::edMinMag, limits.minMag, "Min magnitude is not a number."))
    return std::nullopt;
  return limits;
}

void startStars(CatalogueStars& catalogue, const CatalogueWindows& windows, PhotometryCatalogue source) {
  catalogue.lastCatalogIndex = -1;
  catalogue.catalogStars.clear();
  catalogue.starsCatalogue = source;
  catalogue.colourWindow = {windows.bvMin, windows.bvMax, windows.vrMin, windows.vrMax};
}

std::optional<CatalogueWindows> readCatalogueWindows(CatalogueStars& catalogue, Ui& ui) {
  CatalogueWindows w;
  if (!typedNumberInto(ui, Control::bvMin, w.bvMin, "Min b-v is not a number")) return std::nullopt;
  if (!typedNumberInto(ui, Control::bvMax, w.bvMax, "Max b-v is not a number")) return std::nullopt;
  if (!typedNumberInto(ui, Control::vrMin, w.vrMin, "Min v-r is not a number.")) return std::nullopt;
  if (!typedNumberInto(ui, Control::vrMax, w.vrMax, "Max v-r is not a number.")) return std::nullopt;
  std::optional<MagnitudeLimits> magnitudes = typedMagnitudeLimits(ui);
  if (!magnitudes) return std::nullopt;
  w.minMag = magnitudes->minMag;
  w.maxMag = magnitudes->maxMag;

  std::optional<int32_t> minFlux = typedWholeNumber(ui, Control::minStar);
  if (!minFlux) {
    ui.showMessage("Min Star Value is not a number.");
    return std::nullopt;
  }
  catalogue.minStarValue = *minFlux;
  if (*minFlux < 0) {
    ui.showMessage("Invalid value for Min Star Value.");
    return std::nullopt;
  }
  return w;
}

bool readNomadConstants(Results& results, Ui& ui) {
  if (!typedNumberInto(ui, Control::grnConstant, results.greenNomadFactor,
                       "The green NOMAD constant is not a number."))
    return false;
  if (results.greenNomadFactor < 0.85f || results.greenNomadFactor > 1.00f) {
    ui.showMessage("The green NOMAD constant is out of range.\nEnter a number from 0.85 to 1.00.");
    return false;
  }
  if (!typedNumberInto(ui, Control::blueConstant, results.blueNomadFactor,
                       "The blue NOMAD constant is not a number."))
    return false;
  if (results.blueNomadFactor < 0.80f || results.blueNomadFactor > 1.00f) {
    ui.showMessage("The blue NOMAD constant is out of range.\nEnter a number from 0.80 to 1.00.");
    return false;
  }
  return true;
}

std::optional<float> catalogueNumber(std::string_view field) {
  std::optional<double> value = parseDecimal(trimBlanks(field));
  if (!value) return std::nullopt;
  return toFloat32(*value);
}

std::optional<CatalogStar> windowedStar(float b, float v, float r, float ra, float dec,
                                        const CatalogueWindows& w) {
  if (!inWindow(b, w.minMag, w.maxMag) || !inWindow(v, w.minMag, w.maxMag) ||
      !inWindow(r, w.minMag, w.maxMag))
    return std::nullopt;
  const float bv = b - v;
  const float vr = v - r;
  if (!inWindow(bv, w.bvMin, w.bvMax) || !inWindow(vr, w.vrMin, w.vrMax)) return std::nullopt;
  CatalogStar star;
  star.bMag = b;
  star.vMag = v;
  star.bvIndex = bv;
  star.rMag = r;
  star.ra = ra;
  star.dec = dec;
  return star;
}

}  // namespace vellumar
