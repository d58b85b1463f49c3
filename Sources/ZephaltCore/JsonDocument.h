#pragma once

// The nlohmann JSON document types. Include this instead of <nlohmann/json.hpp>: the two document
// classes are compiled once, in JsonDocument.cpp and OrderedJsonDocument.cpp, rather than again
// in every file that uses them, which was a large part of the build's time. Member templates
// (`get<T>`, `value`, `parse` of a given input) are still made where they are used. Headers that
// only name the types include <nlohmann/json_fwd.hpp>.

#include <nlohmann/json.hpp>

extern template class nlohmann::basic_json<>;
extern template class nlohmann::basic_json<nlohmann::ordered_map>;
