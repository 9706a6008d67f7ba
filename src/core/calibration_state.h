// The calibration state: everything the operations share — the menu-held
// settings, the run's flags and re-use keys, the chosen images and their
// pixels, the WCS parameter set, the catalogue stars, the measurements and
// the results. One instance per window (or per test), passed explicitly.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/constants.h"
#include "core/pixel_array.h"
#include "core/private_folder.h"
#include "core/records.h"
#include "core/ui.h"

namespace vellumar {

// A plate solution read with wcslib (astrometry/plate_solution.h). The state
// only holds it; the astrometry subsystem makes and reads it.
class PlateSolution;

struct CalibrationState {
  CalibrationState();

  // --- the program's folder: "vizier.tsv", temporary copies, SExtractor's
  // catalogues and configuration, and the settings file unless settingsFolder
  // names another. The executable's folder when it can be written, else the
  // user's cache folder (findProgramFolders); a folder of their own for the
  // headless front end's --folder and the tests.
  std::filesystem::path programFolder;
  // The folder of the settings file "VellNOMAD.ini"; empty: programFolder.
  std::filesystem::path settingsFolder;
  // Where the files the program ships (SExtractor's launcher and
  // configuration) lie: beside the executable, or the installed data folder.
  std::filesystem::path shippedFolder;

  // --- settings held by the menus
  // The one record of the method in force: 1 Classic, 2 SExtractor,
  // 3 SExtractor Relaxed; 0 none chosen (measured as Classic).
  int32_t calibrationMethod = 0;
  int32_t serverLoc = 0;          // 1..8, Server menu order; 0 none chosen
  int32_t GridSize = 10;          // n x n background cells
  int32_t ApertureSize = 0;       // 0 Auto, 1..5 for 3x3 .. 11x11
  int32_t PhotometricMethod = localBackground;

  // --- settings families (indexed by classicSettings, sextractorSettings)
  std::array<tDefaultSettings, 3> defaultSettings;
  int32_t currentSettings = classicSettings;

  // --- flags and keys of the run
  bool sexCancel = false;
  bool downloadCancel = false;
  bool pixelReadError = false;
  std::string sexFileSet;
  std::string lastDownloadKey;
  std::string pixelFileSet;
  // The catalogue answer and SExtractor's catalogues "r.txt", "g.txt",
  // "b.txt" (by channel) as this window last wrote them. Another window or
  // script working in the same program folder may have replaced them since:
  // then they are made again rather than taken over.
  std::optional<FileIdentity> answerFile;
  std::array<std::optional<FileIdentity>, 4> sextractorCatalogueFiles;
  // The folder of this window's own in the program's folder where SExtractor
  // writes its catalogues and from which they are read: made afresh (mode
  // 0700) by each set of SExtractor runs, removed with the window. None
  // before the first runs.
  std::shared_ptr<PrivateFolder> sextractorFolder;
  // A run is in progress (it lets window messages run): a second one is refused.
  bool runInProgress = false;

  // --- images and pixels (slots 1..4; index 0 unused)
  std::array<TimageData, 5> imageInfo;
  std::array<std::optional<std::vector<std::string>>, 5> fitsHeaders;
  std::array<int32_t, 4> fileTypes{};  // pixel-format code per colour slot
  int32_t fileType = 0;                // code of the red image
  int32_t wcsFileType = 0;             // code of the plate-solved image
  std::array<PixelArray, 4> imageData;  // channel pixels, x + y * naxis1
  // Per channel, the pixel value (in imageData's units) from which a star's
  // light counts as clipped; noSaturationLevel when none applies. Found
  // after each load (fits/saturation.h).
  std::array<int64_t, 4> saturationLevels{noSaturationLevel, noSaturationLevel, noSaturationLevel,
                                          noSaturationLevel};
  // The "saturationLevel" setting: a level the user set for every channel,
  // in the data's own units (after BZERO/BSCALE); empty for automatic.
  std::optional<double> saturationLevelSetting;
  // The "seeingFwhm" setting: the stars' FWHM in pixels that the SExtractor
  // runs are told; empty for the width measured by a first pass.
  std::optional<double> seeingFwhmSetting;
  // Where each slot's pixels lie in its file: the plane of a colour image,
  // an extension, a compressed image (slots 1..4).
  std::array<ImageLayout, 5> imageLayouts;
  // The range of each loaded channel's values, written by the loaders.
  std::array<ChannelRange, 4> channelRanges;
  std::array<std::string, 4> tempFileNames;

  // --- the WCS parameter set, indexed from 1 like the keywords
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

  // --- catalogue
  std::vector<CatalogStar> catalogStars;
  std::string dataFileName;  // full path of the saved answer, empty until the first download
  int32_t serverIndex = 0;   // 2..9, the mirror the download uses
  // Server menu "Try Other Mirrors": a failed download tries the other
  // mirrors. Off in a bare state; start-up's settings read turns it on
  // unless the settings file says "0".
  bool tryOtherMirrors = false;
  int32_t minStarValue = 0;  // minimum star flux, converted by the parser
  int32_t lastCatalogIndex = 0;
  // The B - V and V - R window of the last parse (as typed then).
  ColourWindow colourWindow;

  // --- mirror and web addresses (settings, never written by the program)
  std::array<std::string, 10> serverAddress;  // by serverIndex 2..9
  std::string webSite;
  std::string supportMail;

  // --- measurements and results
  std::vector<std::vector<GridCell>> bgGrid;               // [i][j]
  std::vector<std::vector<std::vector<int32_t>>> bgLevels;  // [c][i][j], empty until the first estimation
  std::array<std::vector<tSexStar>, 4> sexStars;
  std::array<float, 4> colorFactors{};
  std::array<float, 4> stdDevs{};
  std::vector<float> greenRatios;
  std::vector<float> blueRatios;
  int32_t starsUsedCount = 0;
  // Stars of the last fill left out because their light is clipped.
  int32_t saturatedStarCount = 0;
  // Their records in catalogStars (indices), for the star map.
  std::vector<int32_t> saturatedStars;
  float greenNomadFactor = 1.0f;
  float blueNomadFactor = 1.0f;
  // fileSetKey of the images the factors on screen were found for: set when
  // a run shows them, empty while none are shown (resetResults). The
  // calibrated images are made only while those images are the chosen ones.
  std::string resultFileSet;

  // --- shared scratch
  std::vector<std::string> workList;
  std::string updateUrl;
};

// sextractorMethodInForce: calibrationMethod is 2 ("SExtractor") or 3
// ("SExtractor Relaxed"): the stars are measured from SExtractor's
// catalogues, placed in its convention (first pixel 1) and not refined.
bool sextractorMethodInForce(const CalibrationState& state);
// relaxedMethodInForce: calibrationMethod is 3 ("SExtractor Relaxed"): its
// catalogues are read with the relaxed quality criteria, fresh or re-used.
bool relaxedMethodInForce(const CalibrationState& state);

// defaultServerAddress: the built-in base address ("http://HOST/viz-bin/
// asu-tsv?") of the mirror `serverIndex` (2..9); empty for other indices.
std::string defaultServerAddress(int serverIndex);
inline constexpr const char* defaultWebSite = "http://www.vellumar.com";
inline constexpr const char* defaultSupportMail = "support@vellumar.com";

// fileSetKey: the texts of Edit5, Edit1, Edit2 and Edit3 concatenated in that
// order; equal keys mean the same four files are chosen. Never fails.
std::string fileSetKey(const Ui& ui);

// resetResults: the outcome of the previous run cleared: Label33, rFact,
// gFact, gStdDev, bFact, bStdDev, gRMS, bRMS and starsUsed emptied,
// pixelReadError false, saturatedStarCount 0 and saturatedStars empty,
// resultFileSet empty, sexStars emptied, the star table cleared
// (clearStarTable), "Remove Outliers" (Button7) and the NOMAD switch
// (nomadBtn) disabled.
void resetResults(CalibrationState& state, Ui& ui);

// clearStarTable: StringGrid1 with 10 rows, rows 1 to 9 holding one blank in
// every cell. The rows beyond 2 are dropped first and window messages run
// once, so that the window shows the old rows gone.
void clearStarTable(Ui& ui);

// releaseImageData: imageData[channel] emptied and its memory returned.
void releaseImageData(CalibrationState& state, int channel);

// releaseUnkeptImageData: releaseImageData for each colour channel, unless
// the pixels are kept for the chosen files (pixelFileSet equals fileSetKey).
void releaseUnkeptImageData(CalibrationState& state, const Ui& ui);

// programFile: programFolder / name.
std::filesystem::path programFile(const CalibrationState& state, const std::string& name);

}  // namespace vellumar
