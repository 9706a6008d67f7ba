#include "plate_solution.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <string>

#include <wcslib/wcs.h>

namespace vellumar::synthetic {

namespace {

constexpr double degree = std::numbers::pi / 180.0;

// Composes CDELT and CROTA into the CD matrix (AIPS convention, the rotation
// applied after the scaling).
void composeCd(PlateSolutionModel& s) {
  const double c = std::cos(s.crota * degree);
  const double r = std::sin(s.crota * degree);
  // "+ 0.0" turns a negative zero into a plain zero for the header.
  s.cd[0][0] = s.cdelt1 * c + 0.0;
  s.cd[0][1] = -s.cdelt2 * r + 0.0;
  s.cd[1][0] = s.cdelt1 * r + 0.0;
  s.cd[1][1] = s.cdelt2 * c + 0.0;
}

std::string wcsError(const char* what, int status) {
  return std::string("wcslib ") + what + " failed with status " + std::to_string(status) + " (" +
         (status >= 0 && status < 15 ? wcs_errmsg[status] : "unknown") + ")";
}

}  // namespace

PlateSolutionModel makePlateSolution(const FieldOptions& options) {
  PlateSolutionModel s;
  s.form = options.plateSolution;
  s.crval1 = options.centreRa;
  s.crval2 = options.centreDec;
  s.crpix1 = options.crpix1 != 0.0 ? options.crpix1 : (options.width + 1) / 2.0;
  s.crpix2 = options.crpix2 != 0.0 ? options.crpix2 : (options.height + 1) / 2.0;
  const double scale = options.pixelScale / 3600.0;
  s.cdelt1 = options.eastLeft ? -scale : scale;
  s.cdelt2 = scale;
  s.crota = options.rotation;
  composeCd(s);
  return s;
}

PlateSolutionModel mirroredRows(const PlateSolutionModel& solution, int height) {
  PlateSolutionModel s = solution;
  s.crpix2 = height + 1 - solution.crpix2;
  s.cdelt2 = -solution.cdelt2;
  composeCd(s);
  return s;
}

HeaderKeywords plateSolutionKeywords(const PlateSolutionModel& s) {
  HeaderKeywords k = {
      {"CTYPE1", std::string("RA---TAN"), "gnomonic projection, right ascension"},
      {"CTYPE2", std::string("DEC--TAN"), "gnomonic projection, declination"},
      {"EQUINOX", 2000.0, "equinox of the coordinates"},
      {"CRVAL1", s.crval1, "right ascension of the reference pixel, deg"},
      {"CRVAL2", s.crval2, "declination of the reference pixel, deg"},
      {"CRPIX1", s.crpix1, "reference pixel, axis 1"},
      {"CRPIX2", s.crpix2, "reference pixel, axis 2"},
  };
  if (s.form == PlateSolution::CdMatrix) {
    k.push_back({"CD1_1", s.cd[0][0], "deg per pixel"});
    k.push_back({"CD1_2", s.cd[0][1], "deg per pixel"});
    k.push_back({"CD2_1", s.cd[1][0], "deg per pixel"});
    k.push_back({"CD2_2", s.cd[1][1], "deg per pixel"});
  } else {
    k.push_back({"CDELT1", s.cdelt1, "deg per pixel, axis 1"});
    k.push_back({"CDELT2", s.cdelt2, "deg per pixel, axis 2"});
    k.push_back({"CROTA1", s.crota, "rotation, deg"});
    k.push_back({"CROTA2", s.crota, "rotation, deg"});
  }
  return k;
}

Projection::Projection(const PlateSolutionModel& s) : wcs_(new wcsprm) {
  wcs_->flag = -1;
  if (int status = wcsini(1, 2, wcs_); status != 0) {
    delete wcs_;
    throw std::runtime_error(wcsError("wcsini", status));
  }
  std::strcpy(wcs_->ctype[0], "RA---TAN");
  std::strcpy(wcs_->ctype[1], "DEC--TAN");
  wcs_->crval[0] = s.crval1;
  wcs_->crval[1] = s.crval2;
  wcs_->crpix[0] = s.crpix1;
  wcs_->crpix[1] = s.crpix2;
  if (s.form == PlateSolution::CdMatrix) {
    wcs_->altlin = 2;
    wcs_->cd[0] = s.cd[0][0];
    wcs_->cd[1] = s.cd[0][1];
    wcs_->cd[2] = s.cd[1][0];
    wcs_->cd[3] = s.cd[1][1];
  } else {
    wcs_->altlin = 4;
    wcs_->cdelt[0] = s.cdelt1;
    wcs_->cdelt[1] = s.cdelt2;
    wcs_->crota[0] = s.crota;
    wcs_->crota[1] = s.crota;
  }
  if (int status = wcsset(wcs_); status != 0) {
    wcsfree(wcs_);
    delete wcs_;
    throw std::runtime_error(wcsError("wcsset", status));
  }
}

Projection::~Projection() {
  wcsfree(wcs_);
  delete wcs_;
}

SkyPosition Projection::toSky(PixelPosition pixel) {
  double pixcrd[2] = {pixel.x, pixel.y};
  double imgcrd[2], phi, theta, world[2];
  int stat[1];
  if (int status = wcsp2s(wcs_, 1, 2, pixcrd, imgcrd, &phi, &theta, world, stat); status != 0)
    throw std::runtime_error(wcsError("wcsp2s", status));
  return {world[0], world[1]};
}

PixelPosition Projection::toPixel(SkyPosition sky) {
  double world[2] = {sky.ra, sky.dec};
  double imgcrd[2], phi, theta, pixcrd[2];
  int stat[1];
  if (int status = wcss2p(wcs_, 1, 2, world, &phi, &theta, imgcrd, pixcrd, stat); status != 0)
    throw std::runtime_error(wcsError("wcss2p", status));
  return {pixcrd[0], pixcrd[1]};
}

}  // namespace vellumar::synthetic
