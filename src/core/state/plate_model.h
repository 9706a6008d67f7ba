// The plate solution of the plate-solved image and the field position the
// query asks for. Written by the plate-solution reading and the field
// position (astrometry); read by the star location, the download and the
// calibrated images.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vellumar {

// A plate solution read with wcslib (astrometry/plate_solution.h). The state
// only holds it; the astrometry subsystem makes and reads it.
class PlateSolution;

struct PlateModel {
  // The WCS parameter set, indexed from 1 like the keywords.
  float cd[3][3] = {};   // radians per pixel
  float cdelt[3] = {};   // degrees per pixel
  float crpix[3] = {};   // pixels, first pixel is 1
  float crval[3] = {};   // radians
  float crota[3] = {};   // degrees
  bool haveCD = true;
  bool haveCDELT = true;
  // Set when the plate solution is in a form beyond TAN with CD or with CDELT
  // and CROTA (PC, CDELT alone, SIP, TPV, another projection or frame):
  // the transforms then go through it. Empty for those two forms.
  std::shared_ptr<PlateSolution> plateSolution;
  // The chosen plate solution holds no image size (a header-only solution
  // without IMAGEW/IMAGEH): its centre and search radius wait for the red
  // image's size.
  bool plateSizeFromRed = false;
  std::string vizierPosition;  // "&-c=...&-c.rm=..." part of the query
  int32_t deadZoneWidth = 0;   // border in pixels in which stars are ignored
};

}  // namespace vellumar
