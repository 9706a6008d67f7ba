/*
 * Models a plate solution, writes it as FITS keywords and converts positions between pixels and
 * J2000 sky through wcslib. The options become a model whose CD matrix is derived from its scales
 * and rotation, so it has to be composed again whenever one of those changes. A projection is set
 * up either straight from the model's numbers or by letting wcslib parse the generated keywords.
 * wcslib works in the solution's own frame; callers see J2000, with the frame rotation applied
 * after wcslib on the way to the sky and before it on the way back.
 */
#include "plate_solution.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <string>

#include <wcslib/wcs.h>
#include <wcslib/wcshdr.h>

#include "fits_output.h"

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
  // With a rotation of 0 and a positive CDELT2 this product is -0.0, and adding 0.0 makes it 0.0.
  // With scales -0.001 and 0.001 and a rotation of 90 degrees, both off-diagonal terms come out as
  // -0.001.
  s.cd[0][1] = -s.cdelt2 * r + 0.0;
  s.cd[1][0] = s.cdelt1 * r + 0.0;
  s.cd[1][1] = s.cdelt2 * c + 0.0;
}

std::string wcsError(const char* what, int status) {
  // Codes outside 0 to 14 become "unknown" instead of indexing the message table.
  return std::string("wcslib ") + what + " failed with status " + std::to_string(status) + " (" +
         (status >= 0 && status < 15 ? wcs_errmsg[status] : "unknown") + ")";
}

// Rows: the frame's axes in J2000 equatorial coordinates, so that
// frame = M * j2000 and j2000 = M^T * frame.
using Matrix = double[3][3];
// A rotation, so its transpose is its inverse and one matrix serves both directions. The third row
// is the galactic north pole, at declination asin(0.4559837762), about 27.13 degrees.
constexpr Matrix galacticFromJ2000 = {{-0.0548755604, -0.8734370902, -0.4838350155},
                                      {0.4941094279, -0.4448296300, 0.7469822445},
                                      {-0.8676661490, -0.1980763734, 0.4559837762}};
// j2000 = B * b1950, so b1950 = B^T * j2000.
constexpr Matrix j2000FromB1950 = {{0.9999256782, -0.0111820611, -0.0048579477},
                                   {0.0111820610, 0.9999374784, -0.0000271765},
                                   {0.0048579479, -0.0000271474, 0.9999881997}};

struct Vector {
  double v[3];
};

// The first axis points to right ascension 0, declination 0 and the third to the pole: (90, 0)
// gives (0, 1, 0) up to rounding.
Vector unit(SkyPosition p) {
  return {{std::cos(p.dec * degree) * std::cos(p.ra * degree), std::cos(p.dec * degree) * std::sin(p.ra * degree),
           std::sin(p.dec * degree)}};
}

SkyPosition angles(const Vector& u) {
  double ra = std::atan2(u.v[1], u.v[0]) / degree;
  // atan2 gives -180 to 180, so the vector (0, -1, 0) first yields -90 and then 270.
  if (ra < 0) ra += 360.0;
  // Using atan2 with hypot instead of an arc sine keeps precision near the poles and tolerates a
  // length slightly off 1 after a rotation.
  return {ra, std::atan2(u.v[2], std::hypot(u.v[0], u.v[1])) / degree};
}

Vector times(const Matrix& m, const Vector& u, bool transposed) {
  // The braces zero the sums that the loop adds to.
  Vector out{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out.v[i] += (transposed ? m[j][i] : m[i][j]) * u.v[j];
  return out;
}

std::string axisType(const std::string& name, const PlateSolutionModel& s) {
  // Padding to five characters makes the projection code start at the sixth, as FITS requires:
  // "RA" becomes "RA---TAN" and "GLON" becomes "GLON-TAN".
  std::string type = name;
  while (type.size() < 5) type += '-';
  type += s.projection;
  if (s.sipK != 0.0) type += "-SIP";
  return type;
}

}  // namespace

// The two matrices are stored in opposite directions, one leading to J2000 and the other away from
// it, hence the opposite transpose flags here and in j2000ToFrame. J2000 positions pass through
// without rounding.
SkyPosition frameToJ2000(SkyFrame frame, SkyPosition p) {
  switch (frame) {
    case SkyFrame::J2000:
      return p;
    case SkyFrame::B1950:
      return angles(times(j2000FromB1950, unit(p), false));
    case SkyFrame::Galactic:
      return angles(times(galacticFromJ2000, unit(p), true));
  }
  return p;
}

SkyPosition j2000ToFrame(SkyFrame frame, SkyPosition p) {
  switch (frame) {
    case SkyFrame::J2000:
      return p;
    case SkyFrame::B1950:
      return angles(times(j2000FromB1950, unit(p), true));
    case SkyFrame::Galactic:
      return angles(times(galacticFromJ2000, unit(p), false));
  }
  return p;
}

PlateSolutionModel makePlateSolution(const FieldOptions& options) {
  PlateSolutionModel s;
  s.form = options.plateSolution;
  s.projection = options.projection;
  s.frame = options.frame;
  // The centre is given in J2000, but CRVAL has to be in the frame that the keywords announce.
  const SkyPosition reference = j2000ToFrame(options.frame, {options.centreRa, options.centreDec});
  s.crval1 = reference.ra;
  s.crval2 = reference.dec;
  // An option of 0 selects the image centre. FITS counts pixel centres from 1, so a width of 100
  // gives 50.5.
  s.crpix1 = options.crpix1 != 0.0 ? options.crpix1 : (options.width + 1) / 2.0;
  s.crpix2 = options.crpix2 != 0.0 ? options.crpix2 : (options.height + 1) / 2.0;
  // Arcseconds to degrees per pixel.
  const double scale = options.pixelScale / 3600.0;
  // With east on the left, right ascension falls as the column number grows, hence the negative
  // scale.
  s.cdelt1 = options.eastLeft ? -scale : scale;
  s.cdelt2 = scale;
  s.crota = options.rotation;
  // Needs both scales and the rotation, so it comes after them.
  composeCd(s);
  if (options.sipCornerShift != 0.0) {
    // The corner farthest from the reference pixel moves by the shift.
    const double u = std::max(s.crpix1 - 1.0, options.width - s.crpix1);
    const double v = std::max(s.crpix2 - 1.0, options.height - s.crpix2);
    // The distortion grows with the cube of the distance from the reference pixel. For u = 300, v
    // = 400 and a shift of 5 pixels, the distance is 500 and the coefficient 5 / 500^3 = 4e-8.
    s.sipK = options.sipCornerShift / std::pow(std::hypot(u, v), 3);
  }
  return s;
}

PlateSolutionModel mirroredRows(const PlateSolutionModel& solution, int height) {
  PlateSolutionModel s = solution;
  // Row y becomes row height + 1 - y: for a height of 100, reference row 20 moves to 81. Negating
  // CDELT2 then flips the second column of the CD matrix, so each star keeps its sky position. The
  // rotation stays as it is, and so does the SIP coefficient, because the row distortion changes
  // sign along with the row offset.
  s.crpix2 = height + 1 - solution.crpix2;
  s.cdelt2 = -solution.cdelt2;
  composeCd(s);
  return s;
}

HeaderKeywords plateSolutionKeywords(const PlateSolutionModel& s) {
  const bool galactic = s.frame == SkyFrame::Galactic;
  const char* what = s.projection == "TAN" ? "gnomonic projection" : "projection";
  HeaderKeywords k = {
      {"CTYPE1", axisType(galactic ? "GLON" : "RA", s),
       std::string(what) + (galactic ? ", galactic longitude" : ", right ascension")},
      {"CTYPE2", axisType(galactic ? "GLAT" : "DEC", s),
       std::string(what) + (galactic ? ", galactic latitude" : ", declination")},
  };
  // Galactic coordinates get no equinox, as they do not depend on one.
  if (s.frame == SkyFrame::J2000) k.push_back({"EQUINOX", 2000.0, "equinox of the coordinates"});
  if (s.frame == SkyFrame::B1950) {
    k.push_back({"RADESYS", std::string("FK4"), "reference frame of the coordinates"});
    k.push_back({"EQUINOX", 1950.0, "equinox of the coordinates"});
  }
  const char* lon = galactic ? "galactic longitude" : "right ascension";
  const char* lat = galactic ? "galactic latitude" : "declination";
  k.push_back({"CRVAL1", s.crval1, std::string(lon) + " of the reference pixel, deg"});
  k.push_back({"CRVAL2", s.crval2, std::string(lat) + " of the reference pixel, deg"});
  k.push_back({"CRPIX1", s.crpix1, "reference pixel, axis 1"});
  k.push_back({"CRPIX2", s.crpix2, "reference pixel, axis 2"});
  // Each form writes only its own description of the scale and rotation, so a reader never finds
  // two competing ones.
  switch (s.form) {
    case PlateSolution::CdMatrix:
      k.push_back({"CD1_1", s.cd[0][0], "deg per pixel"});
      k.push_back({"CD1_2", s.cd[0][1], "deg per pixel"});
      k.push_back({"CD2_1", s.cd[1][0], "deg per pixel"});
      k.push_back({"CD2_2", s.cd[1][1], "deg per pixel"});
      break;
    case PlateSolution::CdeltCrota:
      k.push_back({"CDELT1", s.cdelt1, "deg per pixel, axis 1"});
      k.push_back({"CDELT2", s.cdelt2, "deg per pixel, axis 2"});
      k.push_back({"CROTA1", s.crota, "rotation, deg"});
      k.push_back({"CROTA2", s.crota, "rotation, deg"});
      break;
    case PlateSolution::PcMatrix: {
      k.push_back({"CDELT1", s.cdelt1, "deg per pixel, axis 1"});
      k.push_back({"CDELT2", s.cdelt2, "deg per pixel, axis 2"});
      const double c = std::cos(s.crota * degree) + 0.0;
      const double r = std::sin(s.crota * degree);
      k.push_back({"PC1_1", c, "rotation matrix"});
      // FITS multiplies row i of PC by CDELTi, so the ratio cancels CDELT1 and leaves -r * CDELT2,
      // the same CD1_2 as in composeCd. Neither scale may be zero.
      k.push_back({"PC1_2", -r * (s.cdelt2 / s.cdelt1) + 0.0, "rotation matrix"});
      k.push_back({"PC2_1", r * (s.cdelt1 / s.cdelt2) + 0.0, "rotation matrix"});
      k.push_back({"PC2_2", c, "rotation matrix"});
      break;
    }
    // The rotation is not written, so a projection built from these keywords has none, whatever
    // the model's value.
    case PlateSolution::CdeltOnly:
      k.push_back({"CDELT1", s.cdelt1, "deg per pixel, axis 1"});
      k.push_back({"CDELT2", s.cdelt2, "deg per pixel, axis 2"});
      break;
  }
  // Together the terms give k * u * (u² + v²) and k * v * (u² + v²), a purely radial shift. For k
  // = 4e-8, u = 300 and v = 400 these are 3 and 4 pixels, 5 in all. The ll suffix selects the
  // integer alternative of the keyword value.
  if (s.sipK != 0.0) {
    k.push_back({"A_ORDER", 3ll, "SIP polynomial order, axis 1"});
    k.push_back({"A_3_0", s.sipK, "SIP coefficient"});
    k.push_back({"A_1_2", s.sipK, "SIP coefficient"});
    k.push_back({"B_ORDER", 3ll, "SIP polynomial order, axis 2"});
    k.push_back({"B_2_1", s.sipK, "SIP coefficient"});
    k.push_back({"B_0_3", s.sipK, "SIP coefficient"});
  }
  return k;
}

namespace {

// The two forms the generator wrote from the start are set up in wcslib
// directly from the model's numbers, as they always were, so that their
// fields stay the same to the last digit; every other form goes through its
// header.
bool directForm(const PlateSolutionModel& s) {
  // The direct setup has fixed RA and DEC TAN axis types and sets neither an equinox nor SIP
  // terms, so models that need those are excluded here.
  return s.projection == "TAN" && s.frame == SkyFrame::J2000 && s.sipK == 0.0 &&
         (s.form == PlateSolution::CdMatrix || s.form == PlateSolution::CdeltCrota);
}

}  // namespace

Projection::Projection(const PlateSolutionModel& s) : frame_(s.frame) {
  if (directForm(s)) {
    // Allocated with calloc because wcsvfree later releases the array with free, just as it does
    // one made by wcspih.
    wcs_ = static_cast<wcsprm*>(std::calloc(1, sizeof(wcsprm)));
    count_ = 1;
    // Tells wcsini that the struct has never been initialised, so it does not take the contents
    // for memory it owns.
    wcs_->flag = -1;
    if (int status = wcsini(1, 2, wcs_); status != 0) {
      // The destructor does not run when a constructor throws, so each failure after an allocation
      // releases it first.
      std::free(wcs_);
      throw std::runtime_error(wcsError("wcsini", status));
    }
    std::strcpy(wcs_->ctype[0], "RA---TAN");
    std::strcpy(wcs_->ctype[1], "DEC--TAN");
    wcs_->crval[0] = s.crval1;
    wcs_->crval[1] = s.crval2;
    wcs_->crpix[0] = s.crpix1;
    wcs_->crpix[1] = s.crpix2;
    if (s.form == PlateSolution::CdMatrix) {
      // altlin tells wcsset which description of the linear part to use: 2 for CD, 4 for CROTA.
      // The cd array is filled row by row.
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
  } else {
    const std::string header = headerText(plateSolutionKeywords(s));
    int rejected = 0;
    // wcspih takes a non-const pointer but leaves the header unchanged when its control argument
    // is 0. The card count is the length divided by 80.
    const int status = wcspih(const_cast<char*>(header.c_str()), static_cast<int>(header.size() / 80),
                              WCSHDR_all, 0, &rejected, &count_, &wcs_);
    if (status != 0) throw std::runtime_error(wcsError("wcspih", status));
    // A single rejected card is an error even if a solution was found, since all of them were
    // generated here.
    if (count_ < 1 || rejected != 0) {
      wcsvfree(&count_, &wcs_);
      throw std::runtime_error("wcslib read no plate solution from the generated keywords");
    }
  }
  // Derives wcslib's internal values now, so an inconsistent solution fails at construction and
  // not at the first conversion.
  if (int set = wcsset(wcs_); set != 0) {
    wcsvfree(&count_, &wcs_);
    throw std::runtime_error(wcsError("wcsset", set));
  }
}

Projection::~Projection() { wcsvfree(&count_, &wcs_); }

SkyPosition Projection::toSky(PixelPosition pixel) {
  double pixcrd[2] = {pixel.x, pixel.y};
  double imgcrd[2], phi, theta, world[2];
  int stat[1];
  // One position with two coordinates per call. The pixel goes in as given and so counts like
  // CRPIX; one that the projection cannot map ends in an exception.
  if (int status = wcsp2s(wcs_, 1, 2, pixcrd, imgcrd, &phi, &theta, world, stat); status != 0)
    throw std::runtime_error(wcsError("wcsp2s", status));
  return frameToJ2000(frame_, {world[0], world[1]});
}

PixelPosition Projection::toPixel(SkyPosition sky) {
  // Undoes the rotation toSky applies last, so the two methods are inverses up to rounding.
  const SkyPosition inFrame = j2000ToFrame(frame_, sky);
  double world[2] = {inFrame.ra, inFrame.dec};
  double imgcrd[2], phi, theta, pixcrd[2];
  int stat[1];
  if (int status = wcss2p(wcs_, 1, 2, world, &phi, &theta, imgcrd, pixcrd, stat); status != 0)
    throw std::runtime_error(wcsError("wcss2p", status));
  return {pixcrd[0], pixcrd[1]};
}

}  // namespace vellumar::synthetic
