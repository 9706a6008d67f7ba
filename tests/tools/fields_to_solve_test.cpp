// Fields to plate-solve: written without any plate solution (the truth kept
// apart), with their stars as a FITS table for build-astrometry-index, with
// a capture program's hints, and with real stars taken from Debian's
// Tycho-2 index file. Checked with astropy, independently of the generator.
#include <gtest/gtest.h>

#include <cmath>

#include "field_fixture.h"
#include "support/process_run.h"
#include "support/scratch_folder.h"

namespace vellumar::testing {
namespace {

TEST(FieldsToSolve, CarryNoSolutionButTheirTruthTableAndHints) {
  ScratchFolder scratch;
  synthetic::FieldOptions o = smallField();
  o.withoutSolution = true;
  o.starTable = true;
  o.headerHints = true;
  o.colourCube = true;
  o.rotation = 30;
  o.centreRa = 56.75;  // 3h 47m 00.00s: no "60" when rounded
  o.centreDec = -24.12;
  const auto field = synthetic::generateField(o, scratch.path());
  ASSERT_FALSE(field.truth.empty());
  ASSERT_FALSE(field.starTable.empty());

  std::string stars;
  for (const auto& s : field.stars)
    if (s.onImage) stars += std::to_string(s.ra) + " " + std::to_string(s.dec) + " " + std::to_string(s.wcsX) + " " +
                            std::to_string(s.wcsY) + "\n";
  const std::string check = R"(import sys, numpy, warnings
from astropy.io import fits
from astropy.wcs import WCS
from astropy.coordinates import Angle
warnings.simplefilter('ignore')
truth, table, middle_ra, middle_dec, scale, stars = sys.argv[1], sys.argv[2], float(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5]), sys.argv[6]
for path in sys.argv[7:]:
    h = fits.getheader(path)
    assert not WCS(h).has_celestial, path
    assert not any(k in h for k in ('CTYPE1', 'CRVAL1', 'CD1_1', 'CDELT1')), path
    assert abs(Angle(h['OBJCTRA'], unit='hourangle').degree - middle_ra) < 0.01 / 240, h['OBJCTRA']
    assert abs(Angle(h['OBJCTDEC'], unit='deg').degree - middle_dec) < 0.1 / 3600, h['OBJCTDEC']
    assert abs(206.264806 * h['XPIXSZ'] * h['XBINNING'] / h['FOCALLEN'] - scale) < 1e-9
w = WCS(fits.getheader(truth))
h = fits.getheader(truth)
assert (h['IMAGEW'], h['IMAGEH']) == (240, 200)
worst = 0
for line in open(stars):
    ra, dec, x, y = map(float, line.split())
    px, py = w.all_world2pix([[ra, dec]], 1)[0]
    worst = max(worst, abs(px - x), abs(py - y))
assert worst < 0.01, worst  # positions passed with 6 decimals
t = fits.getdata(table, 1)
assert list(t.columns.names) == ['RA', 'DEC', 'MAG']
assert numpy.all(numpy.diff(t['MAG']) >= 0)
print(len(t))
)";
  writeFile(scratch.file("stars.txt"), stars);
  const RunResult result = runProgram(
      {"/usr/bin/python3", "-c", check, field.truth.string(), field.starTable.string(),
       std::to_string(field.middleRa), std::to_string(field.middleDec), std::to_string(o.pixelScale),
       scratch.file("stars.txt").string(), field.wcs.string(), field.red.string(), field.cube.string()});
  EXPECT_EQ(result.output, std::to_string(field.stars.size()) + "\n");
}

TEST(FieldsToSolve, RealStarsComeFromDebiansTycho2IndexFile) {
  // Atlas (27 Tauri) in the Pleiades: RA 03h 49m 09.74s, Dec +24 03' 12.3",
  // V 3.6; the brightest star of the index within a degree.
  const auto stars = synthetic::readIndexStars("/usr/share/astrometry/index-tycho2-10.littleendian.fits", 56.75,
                                               24.12, 1.0);
  ASSERT_GT(stars.size(), 5u);
  int found = 0;
  for (const auto& s : stars) {
    EXPECT_LT(std::hypot((s.ra - 56.75) * std::cos(24.12 * M_PI / 180), s.dec - 24.12), 1.0 + 1e-9);
    if (std::hypot((s.ra - 57.290583) * std::cos(24.0534 * M_PI / 180), s.dec - 24.053417) < 2.0 / 3600 &&
        std::abs(s.vMag - 3.6) < 0.1)
      ++found;
    EXPECT_GE(s.vMag, 3.5);
    EXPECT_LT(s.vMag, 13.0);
  }
  EXPECT_EQ(found, 1);
  EXPECT_THROW(synthetic::readIndexStars("/usr/share/astrometry/no-such-index.fits", 0, 0, 1), std::runtime_error);
}

}  // namespace
}  // namespace vellumar::testing
