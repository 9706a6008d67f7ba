// A plate solution read with wcslib from a kept header, for every form
// beyond the two the documented transforms read (TAN with a CD matrix, TAN
// with CDELT and CROTA, neither with distortion terms): PC with CDELT, CDELT
// with or without CROTA, CD; SIP and TPV distortion; every projection wcslib
// knows; equatorial frames of another equinox, FK4, galactic, ecliptic and
// supergalactic axes, turned into J2000 equatorial coordinates (wcsccs).
//
// Sky positions are J2000 right ascension and declination in degrees;
// pixel positions are FITS positions (the first pixel is 1), fractions
// allowed. A solution is not safe to use from two threads at once: wcslib
// keeps scratch memory in it for the distortion.
#pragma once

#include <memory>
#include <string>
#include <vector>

struct wcsprm;

namespace vellumar {

class PlateSolution {
 public:
  // Reads the primary plate solution of the header cards (80 characters
  // each, as fitsHeaders keeps them). Its celestial axes must be the image's
  // first two axes; any further axes (a colour image's planes) are dropped.
  // Gives the solution, or nullptr with `refusal` set to a sentence a user
  // understands: no celestial axes, no reference position or pixel, no
  // scale, a singular matrix, an unknown projection, an IRAF distortion
  // (TNX, ZPX), a frame that cannot be turned into J2000, an axis count
  // below 0 or beyond 999. Nothing is shown. Distortion functions (HST's
  // lookup tables, CPDISja and their DPja records) are passed over, and
  // passedOver() says so.
  static std::shared_ptr<PlateSolution> read(const std::vector<std::string>& cards, std::string& refusal);

  ~PlateSolution();
  PlateSolution(const PlateSolution&) = delete;
  PlateSolution& operator=(const PlateSolution&) = delete;

  // The pixel of a sky position. False when the position has none in the
  // projection (it lies beyond the projection's limb); x, y unchanged then.
  // Errors of wcslib raise OperationError.
  bool toPixel(double ra, double dec, double& x, double& y);
  // The sky position of a pixel, ra in [0, 360). False when the pixel has
  // none (beyond the limb of a SIN projection, say); ra, dec unchanged then.
  bool toSky(double x, double y, double& ra, double& dec);

  // What was read, for reports: "RA---TAN-SIP / DEC--TAN-SIP, FK5 J2000".
  const std::string& description() const { return description_; }
  // The distortion of the header that the solution does not apply (lookup
  // tables, other distortion functions and their records; wcslib_header.h),
  // as a sentence for the user; empty when there is none.
  const std::string& passedOver() const { return passedOver_; }

 private:
  explicit PlateSolution(wcsprm* wcs) : wcs_(wcs) {}
  wcsprm* wcs_;
  std::string description_;
  std::string passedOver_;
};

// True when the header holds one of the two forms the documented transforms
// read, with nothing that asks for more: CTYPE1 and CTYPE2, where present,
// of RA and DEC in the TAN projection without a suffix; no distortion
// keywords (A_ORDER, B_ORDER, AP_ORDER, BP_ORDER, PV1_m, PV2_m, DPj, DQj,
// CPDISj, CQDISj, D2IMDISj); RADESYS absent, ICRS or FK5, and EQUINOX (or
// EPOCH) absent or 2000 unless RADESYS is ICRS. Quiet; reads the cards only.
bool isClassicTanForm(const std::vector<std::string>& cards);

// The IRAF distortion the axis types name (TNX or ZPX, as the projection
// or as a suffix), with the card that names it: "TNX (CTYPE1 'RA---TNX')";
// empty when they name none.
std::string irafDistortion(const std::vector<std::string>& cards);

// The cards with the axis types of an IRAF distortion read as their linear
// part, the gnomonic projection: CTYPE1 'RA---TNX' becomes 'RA---TAN'; the
// distortion terms (WAT cards) are not read in any case. Other cards, and
// every card of a header without such a distortion, stay as they are.
std::vector<std::string> irafLinearPart(const std::vector<std::string>& cards);

}  // namespace vellumar
