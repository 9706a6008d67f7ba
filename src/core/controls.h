// The window's controls by name. The logic reaches every field, label,
// button, panel, menu item and grid of the windows through these names; the
// Qt front end gives each widget the same object name, and the headless front
// end keeps one plain value record per name.
#pragma once

#include <optional>
#include <string_view>

namespace vellumar {

// X-macro list: one entry per control, named exactly as the windows name them.
// Controls of the secondary windows carry their window's name as a prefix
// where the bare name is taken by the main window (Form6's Button1 is
// "Form6_Button1"); the Qt front end strips the prefix for the object name.
#define VELLUMAR_CONTROLS(X)                                                  \
  /* main window */                                                           \
  X(Form1)                                                                    \
  /* image files */                                                           \
  X(Edit1) X(Edit2) X(Edit3) X(Edit5) X(Label28)                              \
  /* field data */                                                            \
  X(raLabel) X(decLabel) X(searLabel)                                         \
  /* catalogue limits */                                                      \
  X(edMinMag) X(edMaxMag) X(minStar) X(deadZone) X(Button10)                  \
  /* colour window */                                                         \
  X(bvPanel) X(bvMin) X(bvMax) X(vrMin) X(vrMax) X(Button1)                   \
  /* NOMAD adjustment */                                                      \
  X(gbPanel) X(grnConstant) X(blueConstant) X(nomadBtn)                       \
  /* PixInsight */                                                            \
  X(flipForPixInsight) X(forcePixInsight)                                     \
  /* star table */                                                            \
  X(StringGrid1)                                                              \
  /* results */                                                               \
  X(rFact) X(gFact) X(bFact) X(gStdDev) X(bStdDev) X(gRMS) X(bRMS)            \
  X(starsUsed) X(Label33) X(Label20) X(Label21) X(Label22) X(fitCheck)        \
  X(catalogueLabel)                                                           \
  /* commands */                                                              \
  X(Button3) X(Button7)                                                       \
  /* SExtractor progress panel */                                             \
  X(progressPanel) X(ProgressBar1) X(progressLabel) X(Label31) X(Button4)     \
  /* download panel */                                                        \
  X(ftpPanel) X(Animate) X(serverLabel) X(FTPlabel) X(Button8)                \
  /* notice panels */                                                         \
  X(updatePanel) X(Label27) X(Memo1) X(Button5) X(Button6)                    \
  X(messagePanel) X(Memo2) X(Button9)                                         \
  /* menu "&File" */                                                          \
  X(File1) X(SaveCalibratedImages1) X(SaveStarTable1) X(Exit1)               \
  X(SolvePlate1) X(SavePlateSolution1)                                        \
  /* menu "&GridSize" */                                                      \
  X(GridSize1) X(Grid5x51) X(Grid7x71) X(Grid10x101) X(Grid14x141)            \
  X(Grid20x201)                                                               \
  /* menu "&ApertureSize" */                                                  \
  X(ApertureSize1) X(ApertureAuto1) X(Aperture3x31) X(Aperture5x51)           \
  X(Aperture7x71) X(Aperture9x91) X(Aperture11x111)                           \
  /* menu "&Calibration Method" */                                            \
  X(calibrationMethod) X(Vellumar1) X(SExtractor1) X(SExtractor2) X(Manual1)  \
  /* menu "Server" */                                                         \
  X(Server1) X(vizierFrance) X(CambridgeUSA1) X(CambridgeUK1)                 \
  X(VictoriaCanada1) X(PuneIndia1) X(MoscowRussia1) X(BeijngChina1)           \
  X(HiloHawaii1) X(TryOtherMirrors1)                                          \
  /* menu "&Catalogue" */                                                     \
  X(Catalogue1) X(NomadCatalogue1) X(GaiaCatalogue1)                          \
  /* menu "&StayOnTop" */                                                     \
  X(StayOnTop1) X(TurnOn1) X(TurnOff1)                                        \
  /* menu "&ViewFiles" */                                                     \
  X(ViewFiles1) X(Setup1) X(LastDataDownload1) X(FactorPlot1) X(StarMap1)    \
  /* menu "&Credits" */                                                       \
  X(Credits1)                                                                 \
  /* menu "&Help" */                                                          \
  X(Help1) X(UsingPixInsightData1) X(ForcingPixInsightRoutines1) X(About1)    \
  X(GoToVellumarWebPage1) X(SuggestionsReportingBugs1)                        \
  X(DisclaimersandCopyright1)                                                 \
  /* hidden menu "&Photometry  Method" */                                     \
  X(PhotometryMethod1) X(UseLocalBackground1) X(StarCentersOnly1)             \
  /* the plate solve's dialog and its progress panel */                       \
  X(solveDialog) X(solveHeaderHints) X(solveNear) X(solveScale)               \
  X(solveIndex) X(solveTime)                                                  \
  X(solvePanel) X(solveHints) X(solveStages) X(solveCancel)                   \
  /* credits, header viewer, about, disclaimer windows */                     \
  X(Form2) X(Form3) X(Form3_Memo1) X(Form4) X(Form5)                          \
  /* manual calculator */                                                     \
  X(Form6) X(StringGrid2) X(Form6_Label1) X(Form6_Label2) X(Form6_Button1)    \
  X(Form6_Button2) X(Form6_Button3)

enum class Control {
#define VELLUMAR_CONTROL_ENUM(name) name,
  VELLUMAR_CONTROLS(VELLUMAR_CONTROL_ENUM)
#undef VELLUMAR_CONTROL_ENUM
};

inline constexpr int controlCount = 0
#define VELLUMAR_CONTROL_COUNT(name) +1
    VELLUMAR_CONTROLS(VELLUMAR_CONTROL_COUNT)
#undef VELLUMAR_CONTROL_COUNT
    ;

// controlName: the control's full name, as listed above ("Form6_Button1").
std::string_view controlName(Control control);

// controlObjectName: the widget's object name inside its window, the name
// without its window prefix ("Form6_Button1" -> "Button1").
std::string_view controlObjectName(Control control);

// controlByName: the control with the given full name; nothing for any other
// text (names compare exactly).
std::optional<Control> controlByName(std::string_view name);

}  // namespace vellumar
