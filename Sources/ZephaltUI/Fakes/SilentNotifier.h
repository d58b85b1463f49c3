#pragma once

#include "ZephaltUI/Services/Services.h"

namespace zephalt {

/// Demo mode's notifier: raises nothing, so a demo run never shows a desktop notification.
class SilentNotifier final : public Notifier {
 public:
  void notify(const std::string& title, const std::string& body) override;
};

}  // namespace zephalt
