#include "ZephaltCore/JsonDocument.h"

// `nlohmann::json`, compiled once for the whole program (see JsonDocument.h).
template class nlohmann::basic_json<>;
