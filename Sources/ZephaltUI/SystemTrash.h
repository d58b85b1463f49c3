#pragma once

#include <filesystem>

#include "ZephaltUI/TrashRefusals.h"

namespace zephalt {

/// Moves `item` to the user's Trash as the freedesktop.org Trash standard lays down, through
/// GLib's GIO (`g_file_trash`):
/// - an item on the home folder's file system goes to the home Trash ($XDG_DATA_HOME/Trash, made
///   with mode 0700 when missing); an item on another file system goes to that drive's
///   "$topdir/.Trash/$uid" when ".Trash" is a real folder (no link) with the sticky bit, else to
///   "$topdir/.Trash-$uid" when that is a real folder (no link) owned by the user, whatever its
///   mode (made with mode 0700 when missing). A drive whose file system holds no modes (NTFS,
///   FAT, exFAT) shows it as 0777 or 0755, and only the user or root can make a folder the user
///   owns, so the mode protects nothing there. Any other ".Trash-$uid" is refused;
/// - the ".trashinfo" file is created exclusively, and its "Path=" is percent-encoded, so a line
///   feed, a "%" or bytes that are not UTF-8 in a name can neither split the line nor make it name
///   another path;
/// - the path is passed on as bytes: a name that is not valid UTF-8 moves that very file.
///
/// Throws `TrashRefused` (a std::filesystem::filesystem_error naming `item`) with GIO's reason when
/// the move fails (the item is missing, a Trash folder cannot be made or written, the drive has no
/// usable Trash); nothing is moved then. Logs nothing: a caller moving many files collects the
/// refusals in a `TrashRefusals` and logs them once per reason. Never waits for anything but the
/// file system.
///
/// GIO reads $HOME and $XDG_DATA_HOME once per process, the first time any part of the process
/// asks GLib for them, and a forked child keeps what its parent read: a process that changes them
/// later (a test) must make its moves in a process started afresh. Any thread.
void moveToTrash(const std::filesystem::path& item);

}  // namespace zephalt
