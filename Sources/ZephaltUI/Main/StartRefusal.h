#pragma once

#include <QString>
#include <string>

class QMessageBox;

namespace zephalt {

/// The alert shown when Zephalt must not start (its single-instance lock cannot be taken for a
/// reason other than another running copy): titled "Zephalt can't start", with `problem` as its
/// message in plain text (it names a path the user did not type) and one "Quit" button. The
/// caller owns it.
QMessageBox* makeStartRefusal(const std::string& problem);

class QuitSignals;

/// Says `problem` on standard error and in the alert above, and returns once the user has closed
/// it, or a quit signal (`quitSignals`) has. Call on the GUI thread before the event loop runs;
/// the caller then exits non-zero.
void refuseToStart(const std::string& problem, QuitSignals& quitSignals);

}  // namespace zephalt
