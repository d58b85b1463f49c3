#pragma once

#include <QUrl>
#include <functional>

namespace zephalt {

/// Opens a web address in the user's default browser. The wizard's steps take one, so tests can
/// record the pages they would open instead of starting a browser. Called on the GUI thread.
using OpenURL = std::function<void(const QUrl& url)>;

/// The desktop's opener: QDesktopServices::openUrl, which hands the address to the desktop
/// (xdg-open on Linux desktops). Returns at once; a desktop without a browser does nothing.
OpenURL systemOpenURL();

}  // namespace zephalt
