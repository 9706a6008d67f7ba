#include "fits/mono_copy.h"

#include <fitsio.h>

#include <new>

#include "core/errors.h"
#include "core/number_text.h"
#include "fits/cfitsio_file.h"
#include "fits/fits_header.h"
#include "fits/header_cards.h"

namespace vellumar {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// A WCS keyword of the third axis: CTYPE3, CRPIX3, CD3_1, PC1_3, ...
bool thirdAxisKeyword(std::string_view k) {
  for (std::string_view stem : {"CTYPE", "CRPIX", "CRVAL", "CDELT", "CUNIT", "CROTA", "CNAME", "CRDER", "CSYER"})
    if (k == std::string(stem) + "3") return true;
  if ((startsWith(k, "PC") || startsWith(k, "CD") || startsWith(k, "PV") || startsWith(k, "PS")) && k.size() == 5 &&
      k[3] == '_')
    return k[2] == '3' || k[4] == '3';
  return false;
}

}  // namespace

bool describesStorage(const std::string& card) {
  const std::string k = upperAscii(trimBlanks(std::string_view(card).substr(0, 8)));
  if (k == "SIMPLE" || k == "XTENSION" || k == "BITPIX" || k == "EXTEND" || k == "PCOUNT" || k == "GCOUNT" ||
      k == "BZERO" || k == "BSCALE" || k == "BLANK" || k == "CHECKSUM" || k == "DATASUM" || k == "WCSAXES" ||
      k == "END" || k == "INHERIT" || k == "EXTNAME" || k == "EXTVER")
    return true;
  if (startsWith(k, "NAXIS")) return true;
  // The keywords of tile compression.
  for (std::string_view z : {"ZIMAGE", "ZCMPTYPE", "ZBITPIX", "ZSIMPLE", "ZTENSION", "ZEXTEND", "ZBLOCKED",
                             "ZPCOUNT", "ZGCOUNT", "ZHECKSUM", "ZDATASUM", "ZQUANTIZ", "ZDITHER0", "ZBLANK",
                             "ZSCALE", "ZZERO", "ZMASKCMP"})
    if (k == z) return true;
  for (std::string_view z : {"ZNAXIS", "ZTILE", "ZNAME", "ZVAL"})
    if (startsWith(k, z)) return true;
  return thirdAxisKeyword(k);
}

std::vector<float> readPlaneValues(const std::filesystem::path& path, const ImageLayout& layout, int plane,
                                   FileIdentity* opened) {
  CfitsioFile file = CfitsioFile::openForReading(path);
  if (opened) *opened = file.identity();
  file.moveToPixels(layout.hdu);
  const size_t planeSize = static_cast<size_t>(layout.width) * static_cast<size_t>(layout.height);
  std::vector<float> values;
  try {
    values.resize(planeSize);
  } catch (const std::bad_alloc&) {
    throw OperationError("Not enough memory for the pixels of \"" + path.string() + "\"");
  }
  int status = 0, anyNull = 0;
  fits_read_img(file.get(), TFLOAT, static_cast<LONGLONG>(plane - 1) * static_cast<LONGLONG>(planeSize) + 1,
                static_cast<LONGLONG>(planeSize), nullptr, values.data(), &anyNull, &status);
  file.check(status, "Cannot read the pixels of");
  return values;
}

void writeMonoCopy(const std::filesystem::path& path, const std::vector<std::string>& sourceCards, int32_t width,
                   int32_t height, const std::vector<float>& values) {
  CfitsioFile file = CfitsioFile::create(path);
  long axes[2] = {width, height};
  int status = 0;
  fits_create_img(file.get(), FLOAT_IMG, 2, axes, &status);
  file.check(status, "Cannot write the header of");
  for (const std::string& card : sourceCards) {
    if (card.find_first_not_of(' ') == std::string::npos || describesStorage(card)) continue;
    std::string record = card.substr(0, 80);
    fits_write_record(file.get(), record.c_str(), &status);
    file.check(status, "Cannot write the header of");
  }
  fits_write_img(file.get(), TFLOAT, 1, static_cast<LONGLONG>(values.size()), const_cast<float*>(values.data()),
                 &status);
  file.check(status, "Cannot write the pixels of");
  file.close();
}

}  // namespace vellumar
