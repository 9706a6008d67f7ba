#include "cli/session.h"

#include "cli/action_table.h"
#include "run/result_commands.h"
#include "run/startup.h"

namespace vellumar::cli {

SessionResult runSession(CalibrationState& state, HeadlessUi& ui, const Options& options) {
  Session session{state, ui, {}};
  StartupOptions startup;
  startup.fetchNotices = false;
  startUp(state, ui, startup);
  // After each action the items that use a result are enabled as the
  // window enables them.
  for (const Action& action : options.actions) {
    action.row->apply(session, action);
    showResultCommands(state.results, ui);
  }
  session.result.factorsShown = !ui.text(Control::gFact).empty() && !ui.text(Control::bFact).empty();
  shutDown(state.settings, state.images, state.pixels, state.folders, state.reuse, ui, options.saveSettings);
  return session.result;
}

}  // namespace vellumar::cli
