/*
 * Finds the plate solution of the chosen images and loads it as their WCS file. subjectOf decides
 * what is solved, a chain of checks refuses bad input early, and the request with its file
 * identities goes to solveWithPanel, which reuses a cached solution or loads pixels and runs the
 * solver. Window messages are pumped during the work, so a cancel command can set the flag that
 * the solver polls. The closing functions deal with saving a solution that still lies in the cache
 * folder.
 */
#include "run/plate_solving.h"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "core/busy_cursor.h"
#include "core/calibration_state.h"
#include "core/file_identity.h"
#include "fits/fits_header.h"
#include "platesolve/plate_solve.h"
#include "platesolve/solution_cache.h"
#include "platesolve/solve_hints.h"
#include "platesolve/solve_run.h"
#include "run/calibration_steps.h"
#include "run/folder_turns.h"
#include "run/replace_question.h"
#include "run/solve_settings.h"
#include "selection/image_selection.h"

namespace vellumar {

namespace {

// What a solve is given: the colour images, or one image file.
struct Subject {
  bool colourImages = false;
  bool colourImage = false;  // the colour images are the planes of one file
  // Set when the subject came from solving.asked. A single file from there belongs to no image
  // slot, so subjectUnchanged has nothing to compare it with.
  bool fromQuestion = false;
  std::string file;  // the image file; for the colour images the red one's
  ImageLayout layout;
  std::vector<std::string> cards;  // the header the hints come from
};

// The mode is read from the text the window shows, so changing that text elsewhere changes which
// subject is picked.
bool redFileMode(const Ui& ui) { return ui.text(Control::Edit5) == "Using Red File"; }

// Returns a reference, so a slot without a header needs the static empty list to refer to;
// otherwise the reference is into the images and lives as long as that header.
const std::vector<std::string>& cardsOf(const ChosenImages& images, int slot) {
  static const std::vector<std::string> none;
  return images.fitsHeaders[slot] ? *images.fitsHeaders[slot] : none;
}

// All three slots have to be filled. The loop relies on green lying between the red and blue
// indexes.
bool colourImagesChosen(const ChosenImages& images) {
  for (int c = redIndex; c <= blueIndex; ++c)
    if (images.imageInfo[c].fileName.empty()) return false;
  return true;
}

Subject colourSubject(const ChosenImages& images) {
  Subject subject;
  subject.colourImages = true;
  subject.file = images.imageInfo[redIndex].fileName;
  subject.layout = images.imageLayouts[redIndex];
  subject.cards = cardsOf(images, redIndex);
  // Three planes alone are not enough: the green and blue slots must name the same file as red.
  // Otherwise the images count as separate files.
  subject.colourImage = subject.layout.planes == 3 && images.imageInfo[greenIndex].fileName == subject.file &&
                        images.imageInfo[blueIndex].fileName == subject.file;
  return subject;
}

// Order of preference: a pending question, then a WCS file with an image of its own, then the
// colour images. Nothing is returned when none of these is available.
std::optional<Subject> subjectOf(const ChosenImages& images, const PlateSolving& solving, const Ui& ui) {
  if (solving.asked) {
    // An empty file name in the question stands for the colour images, which may have been unset
    // since; then there is no subject, and the choices further down are not tried.
    if (solving.asked->file.empty()) {
      if (!colourImagesChosen(images)) return std::nullopt;
      Subject subject = colourSubject(images);
      subject.fromQuestion = true;
      return subject;
    }
    Subject subject;
    subject.fromQuestion = true;
    subject.file = solving.asked->file;
    subject.layout = solving.asked->layout;
    subject.cards = solving.asked->cards;
    return subject;
  }
  const TimageData& wcs = images.imageInfo[wcsIndex];
  // A WCS file without an image, or the red-file mode, falls through to the colour images.
  if (!wcs.fileName.empty() && images.imageLayouts[wcsIndex].hdu > 0 && !redFileMode(ui)) {
    Subject subject;
    subject.file = wcs.fileName;
    subject.layout = images.imageLayouts[wcsIndex];
    subject.cards = cardsOf(images, wcsIndex);
    return subject;
  }
  if (colourImagesChosen(images)) return colourSubject(images);
  return std::nullopt;
}

std::string quotedPath(const std::string& path) { return "\"" + path + "\""; }

std::string subjectName(const Subject& subject, const Ui& ui) {
  if (subject.colourImage) return "The colour image " + quotedPath(subject.file) + " (the sum of its planes)";
  if (subject.colourImages) return "The red, green and blue images (their sum)";
  return "The " + ui.text(Control::Label28) + " " + quotedPath(subject.file);
}

std::string sizeOf(const ImageLayout& layout) {
  return std::to_string(layout.width) + " x " + std::to_string(layout.height);
}

// The colour images' sizes agree (their pixels are summed).
bool sameSizes(const ChosenImages& images, Ui& ui) {
  const ImageLayout& red = images.imageLayouts[redIndex];
  // Red is the reference and needs a real size, so three images of 0 x 0 fail although they agree.
  bool same = red.width > 0 && red.height > 0;
  for (int c = greenIndex; c <= blueIndex; ++c)
    same = same && images.imageLayouts[c].width == red.width && images.imageLayouts[c].height == red.height;
  if (!same)
    ui.showMessage("The images to solve differ in size: red " + sizeOf(red) + ", green " +
                   sizeOf(images.imageLayouts[greenIndex]) + ", blue " +
                   sizeOf(images.imageLayouts[blueIndex]) + ".");
  return same;
}

// The chosen files the solve reads are those that were chosen.
bool subjectUnchanged(const ChosenImages& images, const Subject& subject, Ui& ui) {
  // Stays empty for a single file named by the question, which makes the check pass.
  std::vector<int> slots;
  if (subject.colourImages)
    slots = {redIndex, greenIndex, blueIndex};
  else if (!subject.fromQuestion)
    slots = {wcsIndex};
  for (int slot : slots) {
    if (chosenFileUnchanged(images, slot)) continue;
    const std::string name = slot == wcsIndex ? "The " + ui.text(Control::Label28) : slotImageName(slot);
    ui.showMessage(changedFileText(name, images.imageInfo[slot].fileName));
    // Stops at the first changed file, so the user gets one message even when several have
    // changed.
    return false;
  }
  return true;
}

// The files' identities as they are now, the cache's key; false after a
// message when one cannot be looked at.
bool identitiesOf(const std::vector<std::string>& files, std::vector<FileIdentity>& identities, Ui& ui) {
  // Identities are appended in the order of the files. On failure the list is left partly filled,
  // and the caller gives up the request.
  for (const std::string& file : files) {
    std::optional<FileIdentity> identity = fileIdentity(file);
    if (!identity) {
      ui.showMessage("The image " + quotedPath(file) + " cannot be found or read.");
      return false;
    }
    identities.push_back(*identity);
  }
  return true;
}

SolveHints hintsFor(const Subject& subject, const Ui& ui) {
  // The header gives the starting hints and typed values replace them one by one: a typed scale
  // with an empty position field keeps the header's position. Text that does not parse also leaves
  // the header's value, which is why checkTypedHints runs earlier.
  SolveHints hints = readSolveHints(subject.cards);
  if (auto position = parsePositionText(ui.text(Control::solveNear))) hints.position = position;
  if (auto scale = parseScaleText(ui.text(Control::solveScale))) hints.scale = scale;
  return hints;
}

// Marks the solve in progress (a run or a second solve is refused meanwhile)
// and shows its panel, both undone on every path out.
class SolveInProgress {
 public:
  SolveInProgress(RunFlags& run, Ui& ui) : run_(run), ui_(ui) {
    run_.runInProgress = true;
    // Cleared at the start, so a cancel left from an earlier solve does not end this one.
    run_.solveCancel = false;
    ui_.setText(Control::solveStages, "");
    ui_.setVisible(Control::solvePanel, true);
  }
  ~SolveInProgress() {
    ui_.setVisible(Control::solvePanel, false);
    run_.runInProgress = false;
  }
  SolveInProgress(const SolveInProgress&) = delete;
  SolveInProgress& operator=(const SolveInProgress&) = delete;

 private:
  RunFlags& run_;
  Ui& ui_;
};

// The solve itself, with the panel up (hidden again when it returns);
// nothing when the colour images' pixels could not be loaded (the loader
// has said why).
std::optional<PlateSolveResult> solveWithPanel(RunFlags& run, ReuseKeys& reuse, LoadedPixels& pixels,
                                               const WorkFolders& folders,
                                               const MeasurementSettings& measuring,
                                               const ChosenImages& images, Ui& ui, const Subject& subject,
                                               PlateSolveRequest& request,
                                               const SolveStageShown& stageShown) {
  // Declared before the cursor, so it is destroyed after it: the run flag drops last, on early
  // returns and exceptions too.
  SolveInProgress inProgress(run, ui);
  BusyCursor cursor(ui);
  ui.setText(Control::solveHints, hintsText(request.hints));
  const auto show = [&](const std::string& stage) {
    // Stages pile up as lines, the newest at the bottom; the first one gets no leading break.
    const std::string before = ui.text(Control::solveStages);
    ui.setText(Control::solveStages, before.empty() ? stage : before + "\n" + stage);
    if (stageShown) stageShown(stage);
    // Draws the new line and lets a cancel click be handled between stages.
    ui.processMessages();
  };
  // A solution made before is taken without reading the pixels.
  const bool cached = findCachedSolution(request.programFolder / solutionCacheFolderName,
                                         solutionKey(request.identities, request.form))
                          .has_value();
  PlateSolveResult result;
  if (!cached) {
    // What would refuse the solve before it runs (astrometry.net missing,
    // no index file for the image) is said before the pixels are read.
    SolveSetup setup;
    setup.width = subject.layout.width;
    setup.height = subject.layout.height;
    setup.indexFolder = request.indexFolder;
    setup.searchPath = request.searchPath;
    setup.hints = request.hints;
    result.outcome = checkSolveSetup(setup);
    // Returns the refusal as a result, not as nothing, so that the caller shows its message. No
    // pixels have been loaded yet.
    if (!result.outcome.solved()) return result;
  }
  if (subject.colourImages && !cached) {
    show("Reading the red, green and blue images");
    FolderLock folder;
    // The folder comes first, and the loader runs only once it is held. Returning nothing here
    // tells the caller to add no message of its own.
    if (!holdFolderForRun(run, folders, ui, folder) ||
        !loadChannelPixels(reuse, pixels, folders, measuring, images, ui))
      return std::nullopt;
    // These are pointers into the loaded pixels, not copies, so the pixels must stay in place
    // until the solver returns.
    for (int c = redIndex; c <= blueIndex; ++c) request.channels.push_back(&pixels.imageData[c]);
    request.width = subject.layout.width;
    request.height = subject.layout.height;
  }
  // Messages were handled while the pixels were read, so the cancel may already be set; the solver
  // is then not started.
  if (run.solveCancel) {
    result.outcome.failure = SolveFailure::cancelled;
    result.outcome.message = "The plate solve was cancelled.";
  } else {
    SolveControl control;
    control.progress = show;
    control.cancelRequested = [&] {
      // Messages run before the flag is read, since the click that sets it arrives through them.
      ui.processMessages();
      return run.solveCancel;
    };
    result = solvePlate(request, control);
  }
  // Emptied before the pixels are released, so the request does not keep pointers to freed data.
  request.channels.clear();
  // The same condition as for loading: a cached solution or a single file loaded no channels here,
  // so there is nothing to give back.
  if (subject.colourImages && !cached) releaseUnkeptImageData(pixels, reuse, ui);
  return result;
}

}  // namespace

// Describes what the solve would take, using the header's hints without the typed ones. An empty
// string means that there is nothing to solve.
std::string solveSubjectText(const ChosenImages& images, const PlateSolving& solving, const Ui& ui) {
  std::optional<Subject> subject = subjectOf(images, solving, ui);
  if (!subject) return {};
  return subjectName(*subject, ui) + ".\nIts header gives: " + hintsText(readSolveHints(subject->cards)) +
         ".";
}

bool checkTypedHints(Ui& ui) {
  const std::string near = ui.text(Control::solveNear);
  // An empty field is valid and means no hint; only text that cannot be parsed is refused.
  if (!near.empty() && !parsePositionText(near)) {
    ui.showMessage(
        "The position \"" + near +
        "\" is not RA,DEC in degrees (83.82,-5.39) or in hours and degrees (5:35:17,-5:23:28), with an "
        "optional radius in degrees.");
    return false;
  }
  const std::string scale = ui.text(Control::solveScale);
  if (!scale.empty() && !parseScaleText(scale)) {
    ui.showMessage("The pixel scale \"" + scale +
                   "\" is not a number of arc seconds a pixel above 0 and at most 3600.");
    return false;
  }
  return true;
}

bool solvePlateOfChosenImages(RunFlags& run, ReuseKeys& reuse, ChosenImages& images, LoadedPixels& pixels,
                              PlateModel& plate, PlateSolving& solving, const WorkFolders& folders,
                              const MeasurementSettings& measuring, Ui& ui,
                              const SolveStageShown& stageShown) {
  // Window messages are handled during a solve, so this command can arrive again while the first
  // is still at work.
  if (run.runInProgress) return false;
  // The subject holds its own copies of the question's file, layout and cards, so the question can
  // be dropped on the next line. It therefore counts for one attempt, even one that is refused
  // below.
  const std::optional<Subject> subject = subjectOf(images, solving, ui);
  solving.asked.reset();
  if (!subject) {
    ui.showMessage("Choose the red, green and blue images, or a WCS File with pixels, to solve their plate.");
    return false;
  }
  // The checks run from left to right and stop at the first failure, so later ones are not
  // reached. Sizes matter only for the colour images, whose pixels are summed.
  if (!checkTypedHints(ui) || !checkIndexFolder(ui, solving.indexFolder) ||
      !subjectUnchanged(images, *subject, ui) || (subject->colourImages && !sameSizes(images, ui)))
    return false;

  PlateSolveRequest request;
  request.programFolder = folders.programFolder;
  request.hints = hintsFor(*subject, ui);
  request.indexFolder = solving.indexFolder;
  const char* path = std::getenv("PATH");
  // getenv gives null when the variable is unset, and a string cannot be built from null.
  request.searchPath = path ? path : "";
  request.timeBound = std::chrono::seconds(solveSecondsInForce(solving));
  std::vector<std::string> files = {subject->file};
  if (subject->colourImages) {
    // The form joins the file identities in the cache key. It keeps apart solutions of one file
    // that was solved once as the sum of its planes and once as a single plane.
    request.form = subject->colourImage ? "sum of planes" : "sum";
    if (!subject->colourImage)
      files = {subject->file, images.imageInfo[greenIndex].fileName, images.imageInfo[blueIndex].fileName};
  } else {
    request.imageFile = subject->file;
    request.layout = subject->layout;
    // A plane number below 1 is written as 1, so 0 and 1 give the same form, "plane 1", and share
    // a cached solution.
    request.form = "plane " + std::to_string(std::max(1, subject->layout.plane));
  }
  // Taken before the solve, so the cache is searched with the files as they are now.
  if (!identitiesOf(files, request.identities, ui)) return false;

  const std::optional<PlateSolveResult> result =
      solveWithPanel(run, reuse, pixels, folders, measuring, images, ui, *subject, request, stageShown);
  // No result means that loading the pixels stopped the work; it ends without a further message,
  // unlike a solve that failed with a text.
  if (!result) return false;
  if (!result->solved()) {
    ui.showMessage(result->outcome.message);
    return false;
  }
  const std::filesystem::path& solution = result->solution;
  // The colour images' solution is in their own frame: nothing to mirror.
  if (subject->colourImages) ui.setChecked(Control::flipForPixInsight, false);
  loadWcsImage(images, plate, solving, ui, solution.string());
  ui.setBusyCursor(false);
  showFileNameEnds(ui);
  // Success is judged by the slot: if loading did not put the solution there, its file name
  // differs and the answer is false.
  return images.imageInfo[wcsIndex].fileName == solution.string();
}

void cancelPlateSolve(RunFlags& run) { run.solveCancel = true; }

// Compares folders in canonical form, so relative parts or links in either path do not matter. The
// file has to lie directly in the cache folder; a subfolder does not count.
bool plateSolutionMadeHere(const WorkFolders& folders, const ChosenImages& images) {
  const std::string& file = images.imageInfo[wcsIndex].fileName;
  if (file.empty()) return false;
  std::error_code error;
  const std::filesystem::path folder =
      std::filesystem::weakly_canonical(std::filesystem::path(file).parent_path(), error);
  const std::filesystem::path cache =
      std::filesystem::weakly_canonical(folders.programFolder / solutionCacheFolderName, error);
  return !error && folder == cache;
}

void showPlateSolutionCommand(const WorkFolders& folders, const ChosenImages& images, Ui& ui) {
  // Has to be called again after the WCS file changes, as the command's state is not worked out
  // anywhere else here.
  ui.setEnabled(Control::SavePlateSolution1, plateSolutionMadeHere(folders, images));
}

bool askAndSavePlateSolution(const WorkFolders& folders, const ChosenImages& images, Ui& ui) {
  // Repeats the test behind the menu item, so a call made while the item is out of date does
  // nothing.
  if (!plateSolutionMadeHere(folders, images)) return false;
  FileDialogRequest request;
  request.title = "Save the plate solution";
  request.filter = "Plate solutions (*.wcs)";
  request.kind = FileDialogRequest::Kind::save;
  // The name follows the red image without its extension: "m31_red.fits" suggests "m31_red.wcs",
  // and with no red image "plate-solution.wcs" is offered.
  const std::string red = std::filesystem::path(images.imageInfo[redIndex].fileName).stem().string();
  request.suggestedName = (red.empty() ? std::string("plate-solution") : red) + ".wcs";
  const std::vector<std::string> chosen = ui.askForFiles(request);
  // An empty list means that the dialog was left without a choice, which ends quietly.
  if (chosen.empty()) return false;
  const std::filesystem::path target = chosen.front();
  if (!mayReplaceFile(ui, target)) return false;
  // A failed copy throws; its text is shown and false returned, so the success message below
  // appears only after the copy was made.
  try {
    saveSolutionCopy(images.imageInfo[wcsIndex].fileName, target);
  } catch (const std::exception& e) {
    ui.showMessage(e.what());
    return false;
  }
  ui.showMessage("The plate solution is saved in " + quotedPath(target.string()) + ".");
  return true;
}

}  // namespace vellumar
