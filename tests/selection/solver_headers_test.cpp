// Plate solutions as today's solvers and observatories write them, kept as
// text cards in solver_headers/: chosen in the WCS field, each is accepted
// with the centre astropy finds for the image's middle (an independent
// reader: its own SIP code, its own frame conversions) or refused with a
// message that says why.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "selection/image_selection.h"
#include "selection_fixture.h"
#include "support/process_run.h"

namespace vellumar {
namespace {

using testing::Window;

const std::filesystem::path headers = std::filesystem::path(VELLUMAR_SOURCE_DIR) / "tests/selection/solver_headers";

std::vector<std::string> cardsOf(const std::string& name) {
  std::ifstream in(headers / name);
  EXPECT_TRUE(in) << "missing fixture " << name;
  std::vector<std::string> cards;
  for (std::string line; std::getline(in, line);) cards.push_back(line);
  cards.push_back(testing::card("END"));
  return cards;
}

struct SolverHeader {
  const char* file;
  // The red image's size, for a header-only solution that names none; 0
  // when the header gives the size.
  int redWidth = 0, redHeight = 0;
  // Empty: accepted; otherwise the message that says why not.
  std::string refusal;
  // The message an accepted header shows: what of it is not applied.
  std::string note;
};
void PrintTo(const SolverHeader& c, std::ostream* out) { *out << c.file; }

const SolverHeader solverHeaders[] = {
    {"astrometry_net_wcs.txt", 0, 0, ""},           // header only, TAN-SIP, IMAGEW/IMAGEH
    {"astap_wcs.txt", 4640, 3478, ""},        // header only, CD and CDELT/CROTA, no size
    {"pixinsight_rgb.txt", 0, 0, ""},               // a colour image's header, ICRS
    {"dss_b1950_offcentre.txt", 0, 0, ""},          // FK4 B1950, reference pixel off the image
    {"galactic_car_tile.txt", 0, 0, ""},            // galactic plate carree tile
    {"radio_sin_fk5_j2010.txt", 0, 0, ""},          // SIN with PC, FK5 of equinox 2010
    {"scamp_tpv.txt", 0, 0, ""},                    // TPV distortion
    {"zpn_wide_field.txt", 0, 0, ""},               // zenithal polynomial
    // IRAF's TNX with a CD matrix: its linear part.
    {"iraf_tnx.txt", 0, 0, "",
     "The plate solution's IRAF distortion TNX (CTYPE1 'RA---TNX') is not applied; Vellumar reads its linear part: "
     "the CD matrix in the gnomonic (TAN) projection."},
    // SIP beside the detector's lookup tables, which wcslib cannot apply.
    {"hst_sip_lookup.txt", 0, 0, "",
     "The plate solution's distortion (CPDIS1 'LOOKUP', CPDIS2 'LOOKUP', D2IMDIS2 'LOOKUP') is not applied; "
     "Vellumar uses the rest of the solution."},
    {"geocentric_apparent.txt", 0, 0,
     "The plate solution is in geocentric apparent coordinates (RADESYS 'GAPPT'), which Vellumar cannot turn into "
     "J2000 coordinates."},
    {"observatory_linear.txt", 0, 0,
     "The plate solution has no celestial axes (CTYPE1 'LINEAR', CTYPE2 'LINEAR'): it does not say where on the "
     "sky the image lies."},
    // Pointing keywords only: no plate solution to explain.
    {"observatory_pointing_only.txt", 0, 0, ""},
};

// astropy's J2000 (FK5) position of each accepted header's middle pixel,
// by file name: "ra dec".
std::map<std::string, std::pair<double, double>> astropyCentres(const std::filesystem::path& folder) {
  std::vector<std::string> arguments = {"/usr/bin/python3", "-c",
                                        R"(import sys, warnings
warnings.simplefilter('ignore')
from astropy.io import fits
from astropy.wcs import WCS
from astropy.coordinates import FK5
for arg in sys.argv[1:]:
    path, width, height = arg.split(',')
    header = fits.Header.fromfile(path)
    # What the program applies: the linear part of an IRAF distortion, and
    # no lookup tables (they live in extensions a header does not carry).
    for key in ('CTYPE1', 'CTYPE2'):
        header[key] = header[key].replace('TNX', 'TAN')
    for key in [k for k in header if k.startswith(('CPDIS', 'DP1', 'DP2', 'D2IM', 'CPERR'))]:
        del header[key]
    w = WCS(header, naxis=2).celestial
    if width == '0':
        width = header.get('NAXIS1') or header.get('IMAGEW')
        height = header.get('NAXIS2') or header.get('IMAGEH')
    sky = w.pixel_to_world((float(width) + 1) / 2 - 1, (float(height) + 1) / 2 - 1)
    j2000 = sky.transform_to(FK5(equinox='J2000'))
    print(path.split('/')[-1], repr(j2000.ra.deg), repr(j2000.dec.deg))
)"};
  for (const SolverHeader& h : solverHeaders) {
    if (!h.refusal.empty() || std::string(h.file) == "observatory_pointing_only.txt") continue;
    const auto path = folder / (std::string(h.file) + ".fit");
    testing::writeFile(path, testing::headerRecords(cardsOf(h.file)));
    arguments.push_back(path.string() + "," + std::to_string(h.redWidth) + "," + std::to_string(h.redHeight));
  }
  const testing::RunResult run = testing::runProgram(arguments);
  EXPECT_EQ(run.status, 0) << run.output;
  std::map<std::string, std::pair<double, double>> centres;
  std::istringstream lines(run.output);
  std::string name;
  double ra = 0, dec = 0;
  while (lines >> name >> ra >> dec) centres[name.substr(0, name.size() - 4)] = {ra, dec};
  return centres;
}

class SolverHeaders : public ::testing::TestWithParam<SolverHeader> {
 protected:
  static void SetUpTestSuite() { centres_ = astropyCentres(scratch_.path()); }
  static inline testing::ScratchFolder scratch_;
  static inline std::map<std::string, std::pair<double, double>> centres_;
};

TEST_P(SolverHeaders, AreAcceptedWithAstropysCentreOrRefusedWithTheReason) {
  const SolverHeader& c = GetParam();
  Window w;
  if (c.redWidth > 0) {
    // The red image chosen before: its size serves the solution.
    w.state.images.imageInfo[redIndex].fileName = "red.fit";
    w.state.images.imageLayouts[redIndex] = {true, 1, 1, 1, c.redWidth, c.redHeight, 16, 32768.0, 1.0, false};
  }
  const auto path = w.scratch.file(c.file + std::string(".fit"));
  testing::writeFile(path, testing::headerRecords(cardsOf(c.file)));
  w.choose({path.string()});

  askAndChooseWcsFile(w.state.images, w.state.plate, w.state.solving, w.ui);

  if (c.refusal.empty() && std::string(c.file) != "observatory_pointing_only.txt") {
    EXPECT_EQ(w.ui.messages(), c.note.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.note});
    EXPECT_TRUE(w.ui.enabled(Control::Button3));
    ASSERT_EQ(centres_.count(c.file), 1u) << "astropy gave no centre";
    const auto [ra, dec] = centres_[c.file];
    const TimageData& info = w.state.images.imageInfo[wcsIndex];
    std::cout << "[ centre   ] " << c.file << ": " << info.centerRA << " " << info.centerDec << ", astropy " << ra
              << " " << dec << ", apart "
              << std::hypot((info.centerRA - ra) * std::cos(dec * M_PI / 180), info.centerDec - dec) * 3600
              << " arcsec\n";
    // Within an arc second: the frames differ by the FK4 E-terms at most.
    EXPECT_NEAR(info.centerDec, dec, 1.0 / 3600);
    EXPECT_NEAR((info.centerRA - ra) * std::cos(dec * M_PI / 180), 0.0, 1.0 / 3600);
    return;
  }
  std::vector<std::string> expected;
  if (!c.refusal.empty()) expected.push_back(c.refusal);
  expected.push_back(testing::notPlateSolvedText);
  EXPECT_EQ(w.ui.messages(), expected);
  EXPECT_FALSE(w.ui.enabled(Control::Button3));
  EXPECT_EQ(w.ui.text(Control::Edit5), "");
}

INSTANTIATE_TEST_SUITE_P(Solvers, SolverHeaders, ::testing::ValuesIn(solverHeaders),
                         [](const auto& info) {
                           std::string name = info.param.file;
                           name = name.substr(0, name.find('.'));
                           std::erase(name, '_');
                           return name;
                         });

}  // namespace
}  // namespace vellumar
