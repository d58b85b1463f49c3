#pragma once

#include <string>
#include <string_view>

namespace zephalt {

/// A program's output bytes as UTF-8 text: valid sequences are kept, every byte that does not
/// start a valid sequence becomes U+FFFD.
std::string textFromOutput(std::string_view bytes);

/// The text without white space and line breaks at either end.
std::string trimmedText(std::string_view text);

/// The part of `text` without spaces, tabs, carriage returns and line feeds at either end, as a
/// view into `text` (empty when nothing else is left).
std::string_view trimmedView(std::string_view text);

}  // namespace zephalt
