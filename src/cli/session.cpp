#include "cli/session.h"

#include <signal.h>

#include <csignal>
#include <functional>

#include "cli/action_table.h"
#include "run/plate_solving.h"
#include "run/result_commands.h"
#include "run/startup.h"

namespace vellumar::cli {

namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void noteInterrupt(int) { interrupted = 1; }

// SIGINT and SIGTERM noted, not acted on, while it lives.
class InterruptsNoted {
 public:
  InterruptsNoted() {
    interrupted = 0;
    struct sigaction noting {};
    noting.sa_handler = noteInterrupt;
    sigemptyset(&noting.sa_mask);
    sigaction(SIGINT, &noting, &oldInt_);
    sigaction(SIGTERM, &noting, &oldTerm_);
  }
  ~InterruptsNoted() {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
  }
  InterruptsNoted(const InterruptsNoted&) = delete;
  InterruptsNoted& operator=(const InterruptsNoted&) = delete;

 private:
  struct sigaction oldInt_ {};
  struct sigaction oldTerm_ {};
};

}  // namespace

void solvePlateNow(Session& s) {
  bool solved = false;
  {
    InterruptsNoted noted;
    // The solve lets window messages run every 20 ms: there the signal
    // becomes Cancel.
    std::function<void()> before = s.ui.onProcessMessages;
    s.ui.onProcessMessages = [&] {
      if (interrupted) s.state.run.solveCancel = true;
      if (before) before();
    };
    const auto shown = [&s](const std::string& stage) { s.ui.showMessage("Plate solve: " + stage); };
    solved =
        solvePlateOfChosenImages(s.state.run, s.state.reuse, s.state.images, s.state.pixels, s.state.plate,
                                 s.state.solving, s.state.folders, s.state.measuring, s.ui, shown);
    s.ui.onProcessMessages = before;
    if (interrupted) s.result.interrupted = true;
  }
  if (!solved) s.result.solveFailed = true;
}

SessionResult runSession(CalibrationState& state, HeadlessUi& ui, const Options& options) {
  Session session{state, ui, {}};
  StartupOptions startup;
  startup.fetchNotices = false;
  startUp(state, ui, startup);
  // After each action the items that use a result are enabled as the
  // window enables them.
  for (const Action& action : options.actions) {
    if (session.result.interrupted) break;
    action.row->apply(session, action);
    // A yes to the question on an image without a usable plate solution
    // leads to Solve Plate, as in the window.
    if (state.solving.asked) solvePlateNow(session);
    showResultCommands(state.results, ui);
    showPlateSolutionCommand(state.folders, state.images, ui);
  }
  session.result.factorsShown = !ui.text(Control::gFact).empty() && !ui.text(Control::bFact).empty();
  shutDown(state.settings, state.images, state.pixels, state.folders, state.reuse, state.solving, ui,
           options.saveSettings);
  return session.result;
}

}  // namespace vellumar::cli
