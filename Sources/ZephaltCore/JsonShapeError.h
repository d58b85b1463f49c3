#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace zephalt {

/// A JSON document that does not have the expected shape; the message names the key. Thrown by
/// the strict document reads (Json.h) and the streaming reader (JsonStream.h) alike.
class JsonShapeError : public std::runtime_error {
 public:
  JsonShapeError(std::string key, const std::string& problem)
      : std::runtime_error("\"" + key + "\": " + problem), key_(std::move(key)) {}
  const std::string& key() const { return key_; }

 private:
  std::string key_;
};

}  // namespace zephalt
