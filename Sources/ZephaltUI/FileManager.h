#pragma once

// Showing files in the desktop's file manager: the freedesktop FileManager1 interface over
// D-Bus, falling back to opening a folder with the desktop's default handler. No shell and no
// command line is ever built from a path.

#include <QDBusConnection>
#include <filesystem>

namespace zephalt {

/// Asks the file manager on `bus` to open a window with `item` selected
/// (org.freedesktop.FileManager1.ShowItems). When the bus is not connected or the call fails
/// (no file manager answers), opens `fallback` with the desktop's default handler instead.
/// Returns at once and never fails; the D-Bus call and the fallback run on the GUI thread, so any
/// thread may call it. Does nothing without a Qt application.
void showInFileManager(const std::filesystem::path& item, const std::filesystem::path& fallback,
                       const QDBusConnection& bus = QDBusConnection::sessionBus());

/// Shows `item` selected in the file manager, or opens the folder that holds it (the item itself
/// for "/") where no file manager answers. The opener Find space's "Reveal" uses.
void revealInFileManager(const std::filesystem::path& item, const QDBusConnection& bus = QDBusConnection::sessionBus());

}  // namespace zephalt
