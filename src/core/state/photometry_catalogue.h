// The catalogue whose photometry a calibration uses: NOMAD's (from a VizieR
// mirror, the program's first) or Gaia DR3's synthetic photometry (from a
// TAP service).
#pragma once

namespace vellumar {

enum class PhotometryCatalogue { nomad, gaia };

}  // namespace vellumar
