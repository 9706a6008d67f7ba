/*
 * Answers, for one control at a time, with what it shows before anything has happened: its text,
 * its check mark, and whether it is enabled and visible. A single switch returns a freshly built
 * ControlDefault, with no state kept between calls. Rows give values in the order of the struct's
 * fields and stop early where the remaining defaults fit, so {"Exit"} is an unchecked, enabled,
 * visible control.
 */
#include "core/control_defaults.h"

namespace vellumar {

ControlDefault controlDefault(Control control) {
  // Two of these names stand for false: disabled fills the third position (enabled) and hidden the
  // fourth (visible). A row that needs a later position must write out the ones before it, which
  // is why {"", false, true, hidden} spells out unchecked and enabled.
  constexpr bool checked = true;
  constexpr bool disabled = false;
  constexpr bool hidden = false;
  switch (control) {
    case Control::Form1: return {"Vellumar - NOMAD Data Only - Version 1.0"};
    case Control::Edit1:
    case Control::Edit2:
    case Control::Edit3:
    case Control::Edit5: return {"Double click to select image"};
    case Control::Label28: return {"WCS File"};
    case Control::edMinMag: return {"16.0"};
    case Control::edMaxMag: return {"19.0"};
    case Control::minStar: return {"50"};
    // A doubled && shows as one ampersand in the caption; a single & marks the letter after it as
    // the keyboard mnemonic, as in "&File".
    case Control::Button10: return {"Set Min, Max Mag,  && Flux to Defaults"};
    case Control::bvPanel: return {"Using Nomad Data"};
    case Control::bvMin: return {"0.6"};
    case Control::bvMax: return {"0.7"};
    case Control::vrMin: return {"0.2"};
    case Control::vrMax: return {"0.6"};
    case Control::Button1: return {"Set Defaults"};
    case Control::gbPanel: return {"NOMAD Green && Blue Adjustment Constants"};
    case Control::grnConstant: return {"0.93"};
    case Control::blueConstant: return {"0.88"};
    case Control::nomadBtn: return {"Turn NOMAD Adj OFF"};
    case Control::flipForPixInsight: return {"Flip The RGB Data Vertically"};
    case Control::forcePixInsight: return {"Force PixInsight Routines"};
    case Control::Label20: return {"Avg"};
    case Control::Label21: return {"StdDev"};
    case Control::Label22: return {"RMS"};
    case Control::Button3: return {"Calibrate Image", false, disabled};
    // resetResults disables this button again, so a cleared star table and a first start leave it
    // in the same state.
    case Control::Button7: return {"Remove Outliers", false, disabled};
    case Control::progressPanel: return {"", false, true, hidden};
    case Control::Label31: return {"Press Esc to Cancel"};
    case Control::Button4: return {"Cancel"};
    case Control::ftpPanel: return {"", false, true, hidden};
    case Control::Button8: return {"Cancel Download"};
    case Control::updatePanel: return {"Vell_Nomad Update Info", false, true, hidden};
    case Control::Button5: return {"&DownLoad Update"};
    case Control::Button6: return {"Download &Later"};
    case Control::messagePanel: return {"Vell_NOMAD Message", false, true, hidden};
    case Control::Button9: return {"&Close Message"};
    case Control::File1: return {"&File"};
    case Control::SaveCalibratedImages1: return {"Save &Calibrated Images…", false, disabled};
    case Control::SaveStarTable1: return {"Save Star &Table…", false, disabled};
    case Control::Exit1: return {"Exit"};
    case Control::SolvePlate1: return {"Solve &Plate…"};
    case Control::SavePlateSolution1: return {"Save Plate &Solution…", false, disabled};
    case Control::GridSize1: return {"&GridSize"};
    case Control::Grid5x51: return {"5 x 5"};
    case Control::Grid7x71: return {"7 x 7"};
    // One item of this group carries the check mark, so a change of default means moving `checked`
    // to another row and taking it away here.
    case Control::Grid10x101: return {"10 x 10", checked};
    case Control::Grid14x141: return {"14 x 14"};
    case Control::Grid20x201: return {"20 x 20"};
    case Control::ApertureSize1: return {"&ApertureSize"};
    case Control::ApertureAuto1: return {"Auto", checked};
    case Control::Aperture3x31: return {"3 x 3"};
    case Control::Aperture5x51: return {"5 x 5"};
    case Control::Aperture7x71: return {"7 x 7"};
    case Control::Aperture9x91: return {"9 x 9"};
    case Control::Aperture11x111: return {"11 x 11"};
    // This is the heading of the menu, not the calibrationMethod number in MenuSettings that
    // shares its name.
    case Control::calibrationMethod: return {"&Calibration Method"};
    case Control::Vellumar1: return {"Vellumar Classic", checked};
    case Control::SExtractor1: return {"SExtractor"};
    case Control::SExtractor2: return {"    SExtractor Relaxed"};
    case Control::Manual1: return {"Manual"};
    case Control::Server1: return {"Server"};
    case Control::vizierFrance: return {"Strasbourg, France "};
    case Control::CambridgeUSA1: return {"Cambridge, USA"};
    case Control::CambridgeUK1: return {"Cambridge, UK"};
    case Control::VictoriaCanada1: return {"CADC, Canada"};
    case Control::PuneIndia1: return {"IUCAA, India"};
    // The name and the text differ: this control shows South Africa, so code that looks it up must
    // use the name MoscowRussia1.
    case Control::MoscowRussia1: return {"SAAO, South Africa"};
    case Control::BeijngChina1: return {"Beijng, China "};
    case Control::HiloHawaii1: return {"UKIRT, Hawaii"};
    // No mirror in this menu is checked by the table; this option is the one that starts with a
    // mark.
    case Control::TryOtherMirrors1: return {"Try Other Mirrors", checked};
    case Control::Catalogue1: return {"Ca&talogue"};
    case Control::NomadCatalogue1: return {"NOMAD", checked};
    case Control::GaiaCatalogue1: return {"Gaia DR3 synthetic photometry"};
    case Control::StayOnTop1: return {"&StayOnTop"};
    case Control::TurnOn1: return {"Turn On"};
    case Control::TurnOff1: return {"Turn Off", checked};
    case Control::ViewFiles1: return {"&ViewFiles"};
    case Control::Setup1: return {"&WCS Header"};
    case Control::LastDataDownload1: return {"&Last Data Download"};
    case Control::FactorPlot1: return {"&Factor Plot", false, disabled};
    case Control::StarMap1: return {"Star &Map", false, disabled};
    case Control::Credits1: return {"&Credits"};
    case Control::Help1: return {"&Help"};
    case Control::UsingPixInsightData1: return {"Using PixInsight Data"};
    case Control::ForcingPixInsightRoutines1: return {"Forcing PixInsight Routines"};
    case Control::About1: return {"About"};
    case Control::GoToVellumarWebPage1: return {"Go To Vellumar Web  Page"};
    case Control::SuggestionsReportingBugs1: return {"Suggestions && Reporting Bugs"};
    case Control::DisclaimersandCopyright1: return {"Disclaimers and Copyright"};
    // The heading is hidden while its two items keep their own defaults, so the mark on
    // UseLocalBackground1 is set although the menu is not shown.
    case Control::PhotometryMethod1: return {"&Photometry  Method", false, true, hidden};
    case Control::UseLocalBackground1: return {"Use Local Background", checked};
    case Control::StarCentersOnly1: return {"Star Centers Only"};
    case Control::solveDialog: return {"Solve Plate", false, true, hidden};
    case Control::solvePanel: return {"Solving the Plate", false, true, hidden};
    case Control::solveCancel: return {"Cancel"};
    case Control::Form2:
    case Control::Form4:
    case Control::Form5: return {"", false, true, hidden};
    case Control::Form3: return {"Fits Header", false, true, hidden};
    case Control::Form6: return {"Manual Color Calibration", false, true, hidden};
    case Control::Form6_Button1: return {"Compute Grid"};
    case Control::Form6_Button2: return {"Exit"};
    case Control::Form6_Button3: return {"Clear Grid"};
    // Controls without a row, such as rFact or StringGrid1, get the struct's defaults. A control
    // added to the list without a row here lands in this case too, with an empty text and visible.
    default: return {};
  }
}

}  // namespace vellumar
