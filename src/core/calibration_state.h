// The calibration state: the one object that owns the parts every operation
// shares, each a struct with one job (src/core/state/): the folders, the
// settings the menus hold, the mirror addresses and measurement settings,
// the run's flags and re-use keys, the chosen images, their pixels, the
// plate solution, the catalogue stars, the measurements and the results,
// and the plate solving here.
// One instance per window (or per test), passed explicitly; an operation
// takes the parts it uses.
#pragma once

#include <filesystem>
#include <string>

#include "core/state/catalogue_stars.h"
#include "core/state/chosen_images.h"
#include "core/state/loaded_pixels.h"
#include "core/state/measurement_settings.h"
#include "core/state/measurements.h"
#include "core/state/menu_settings.h"
#include "core/state/notices_state.h"
#include "core/state/plate_model.h"
#include "core/state/plate_solving.h"
#include "core/state/results.h"
#include "core/state/reuse_keys.h"
#include "core/state/run_flags.h"
#include "core/state/run_scratch.h"
#include "core/state/site_addresses.h"
#include "core/state/work_folders.h"
#include "core/ui.h"

namespace vellumar {

struct CalibrationState {
  WorkFolders folders;
  MenuSettings settings;
  SiteAddresses addresses;
  MeasurementSettings measuring;
  RunFlags run;
  ReuseKeys reuse;
  ChosenImages images;
  LoadedPixels pixels;
  PlateModel plate;
  CatalogueStars catalogue;
  Measurements measurements;
  Results results;
  RunScratch scratch;
  NoticeState notices;
  PlateSolving solving;
};

// sextractorMethodInForce: calibrationMethod is 2 ("SExtractor") or 3
// ("SExtractor Relaxed"): the stars are measured from SExtractor's
// catalogues, placed in its convention (first pixel 1) and not refined.
bool sextractorMethodInForce(const MenuSettings& settings);
// relaxedMethodInForce: calibrationMethod is 3 ("SExtractor Relaxed"): its
// catalogues are read with the relaxed quality criteria, fresh or re-used.
bool relaxedMethodInForce(const MenuSettings& settings);

// fileSetKey: the texts of Edit5, Edit1, Edit2 and Edit3 concatenated in that
// order; equal keys mean the same four files are chosen. Never fails.
std::string fileSetKey(const Ui& ui);

// resetResults: the outcome of the previous run cleared: Label33, rFact,
// gFact, gStdDev, bFact, bStdDev, gRMS, bRMS, starsUsed, catalogueLabel and
// fitCheck emptied, pixelReadError false, saturatedStarCount 0 and
// saturatedStars empty, measuredRatios, resultFileSet and fitCount empty,
// sexStars emptied, the star table cleared (clearStarTable), "Remove
// Outliers" (Button7) and the NOMAD switch (nomadBtn) disabled.
void resetResults(RunFlags& run, Measurements& measurements, Results& results, Ui& ui);

// clearStarTable: StringGrid1 with 10 rows, rows 1 to 9 holding one blank in
// every cell. The rows beyond 2 are dropped first and window messages run
// once, so that the window shows the old rows gone.
void clearStarTable(Ui& ui);

// releaseImageData: imageData[channel] emptied and its memory returned.
void releaseImageData(LoadedPixels& pixels, int channel);

// releaseUnkeptImageData: releaseImageData for each colour channel, unless
// the pixels are kept for the chosen files (pixelFileSet equals fileSetKey).
void releaseUnkeptImageData(LoadedPixels& pixels, const ReuseKeys& reuse, const Ui& ui);

// programFile: programFolder / name.
std::filesystem::path programFile(const WorkFolders& folders, const std::string& name);

}  // namespace vellumar
