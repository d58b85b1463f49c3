#include "ZephaltCore/JsonDocument.h"

// `nlohmann::ordered_json`, compiled once for the whole program (see JsonDocument.h); a file of its
// own so that neither document class makes one slow file.
template class nlohmann::basic_json<nlohmann::ordered_map>;
