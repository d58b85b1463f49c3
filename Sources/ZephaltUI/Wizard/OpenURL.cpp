#include "ZephaltUI/Wizard/OpenURL.h"

#include <QDesktopServices>

namespace zephalt {

OpenURL systemOpenURL() {
  return [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

}  // namespace zephalt
