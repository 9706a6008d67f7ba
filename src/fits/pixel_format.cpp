#include "fits/pixel_format.h"

#include <cmath>

#include "core/errors.h"
#include "fits/fits_header.h"
#include "fits/header_cards.h"

namespace vellumar {

namespace {

// The integer part (truncated toward zero) of a keyword value equals n.
// Works in floating point, so huge or infinite values simply do not match.
bool integerPartIs(float value, int n) { return std::trunc(value) == static_cast<float>(n); }

bool bitpixIs(const ChosenImages& images, Ui& ui, int slot, int32_t bitpix) {
  return fitsKeywordPresent(images, ui, slot, "BITPIX") &&
         getFitsInteger(images, ui, slot, "BITPIX") == bitpix;
}

// BZERO and BSCALE, where present, hold numbers.
bool scalingReadable(const ChosenImages& images, int slot) {
  if (!images.fitsHeaders[slot]) return false;
  for (const char* keyword : {"BZERO", "BSCALE"}) {
    if (!findCard(*images.fitsHeaders[slot], keyword)) continue;
    const auto value = cardNumber(*images.fitsHeaders[slot], keyword);
    if (!value || !std::isfinite(*value)) return false;
  }
  return true;
}

void checkSlot(int slot) {
  if (slot < redIndex || slot > wcsIndex)
    throw OperationError("Image slot " + std::to_string(slot) + " does not exist");
}

}  // namespace

bool unsigned16Bit(ChosenImages& images, Ui& ui, int slot) {
  try {
    checkSlot(slot);
    if (!bitpixIs(images, ui, slot, 16)) return false;
    if (!fitsKeywordPresent(images, ui, slot, "BZERO")) return false;
    float bzero = getFitsDouble(images, ui, slot, "BZERO");
    int32_t offset;
    if (integerPartIs(bzero, 32767))
      offset = 32767;
    else if (integerPartIs(bzero, 32768))
      offset = 32768;
    else
      return false;
    images.imageInfo[slot].bzero = offset;
    if (!fitsKeywordPresent(images, ui, slot, "BSCALE")) return true;
    return integerPartIs(getFitsDouble(images, ui, slot, "BSCALE"), 1);
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function unsigned16Bit.");
    return false;
  }
}

bool signed16BitFile(const ChosenImages& images, Ui& ui, int slot) {
  try {
    checkSlot(slot);
    if (!bitpixIs(images, ui, slot, 16)) return false;
    bool haveBzero = fitsKeywordPresent(images, ui, slot, "BZERO");
    bool haveBscale = fitsKeywordPresent(images, ui, slot, "BSCALE");
    if (!haveBzero && !haveBscale) return true;
    if (!haveBzero || !haveBscale) return false;
    return integerPartIs(getFitsDouble(images, ui, slot, "BZERO"), 0) &&
           integerPartIs(getFitsDouble(images, ui, slot, "BSCALE"), 1);
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function signed16BitFile.");
    return false;
  }
}

bool float32File(const ChosenImages& images, Ui& ui, int slot) {
  try {
    checkSlot(slot);
    return bitpixIs(images, ui, slot, -32);
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function float32File.");
    return false;
  }
}

bool integer32File(const ChosenImages& images, Ui& ui, int slot) {
  try {
    checkSlot(slot);
    return bitpixIs(images, ui, slot, 32);
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function integer32File.");
    return false;
  }
}

int32_t getTypeofFile(ChosenImages& images, Ui& ui, int slot) {
  try {
    checkSlot(slot);
    images.imageInfo[slot].bzero = 0;
    if (unsigned16Bit(images, ui, slot)) return formatUnsigned16;
    if (integer32File(images, ui, slot)) return formatInteger32;
    if (float32File(images, ui, slot)) return formatFloat32;
    if (signed16BitFile(images, ui, slot)) return formatSigned16;
    // The formats read through cfitsio with their BZERO and BSCALE, which
    // must then be numbers.
    if (!fitsKeywordPresent(images, ui, slot, "BITPIX")) return formatUnsupported;
    if (!scalingReadable(images, slot)) return formatUnsupported;
    images.imageInfo[slot].bzero = 0;  // unsigned16Bit may have stored one before refusing
    switch (getFitsInteger(images, ui, slot, "BITPIX")) {
      case 8: return formatUnsigned8;
      case 16: return formatScaled16;
      case 64: return formatInteger64;
      case -64: return formatFloat64;
      default: return formatUnsupported;
    }
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function getTypeofFile");
    return formatUnsupported;
  }
}

int32_t filterColor(Ui& ui, const std::string& path) {
  try {
    std::vector<std::string> cards;
    {
      RawFileReader file(path);
      if (!readHeaderRecords(file, KeptCards::beforeEnd, &cards)) return 0;
    }
    for (const std::string& card : cards) {
      if (!cardKeywordIs(card, "FILTER")) continue;
      std::string value = upperAscii(cardValueToken(card));
      if (value.find("RED") != std::string::npos) return redIndex;
      if (value.find("GREEN") != std::string::npos) return greenIndex;
      if (value.find("BLUE") != std::string::npos) return blueIndex;
    }
    return 0;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function filterColor");
    return 0;
  }
}

bool isPixInsight(const ChosenImages& images, Ui& ui) {
  try {
    if (ui.checked(Control::forcePixInsight)) return true;
    const auto& header = images.fitsHeaders[wcsIndex];
    if (!header) return false;
    const std::string* program = nullptr;
    bool haveCd11 = false;
    for (const std::string& card : *header) {
      if (!program && cardKeywordIs(card, "PROGRAM")) program = &card;
      if (cardKeywordIs(card, "CD1_1")) haveCd11 = true;
    }
    if (!program) return false;
    if (upperAscii(*program).find("PIXINSIGHT") == std::string::npos) return false;
    if (!haveCd11) return false;
    ui.setChecked(Control::forcePixInsight, true);
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function isPixInsight");
    return false;
  }
}

}  // namespace vellumar
