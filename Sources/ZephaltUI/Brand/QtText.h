#pragma once

#include <QString>
#include <string_view>

namespace zephalt {

/// `utf8` (a name, path or formatted text from the Qt-free modules, which keep text in UTF-8
/// std::string) as a QString. Invalid sequences become U+FFFD. Any thread.
inline QString qtText(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

/// `text` for a menu item, action or button, whose "&" marks the next letter as a keyboard
/// mnemonic: every "&" doubled, so a name like "Tom & Jerry" shows as it is. Any thread.
inline QString withoutMnemonics(QString text) { return text.replace(QLatin1Char('&'), QLatin1String("&&")); }

}  // namespace zephalt
