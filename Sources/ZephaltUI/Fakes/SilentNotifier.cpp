/*
 * A notifier that discards every title and body it receives.
 */
#include "ZephaltUI/Fakes/SilentNotifier.h"

namespace zephalt {

void SilentNotifier::notify(const std::string&, const std::string&) {}

}  // namespace zephalt
