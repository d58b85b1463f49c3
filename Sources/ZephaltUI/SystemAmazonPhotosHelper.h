#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <filesystem>
#include <string_view>
#include <vector>

#include "ZephaltUI/Services/Services.h"

namespace zephalt {

/// Where `SystemAmazonPhotosHelper` looks for the Amazon Photos application. Linux desktops list
/// installed applications as desktop entries under the XDG data folders and start each in a
/// systemd unit named after it; tests point both at folders of their own.
struct AmazonAppProbe {
  /// The XDG data folders, most important first; each may hold "applications/<id>.desktop".
  std::vector<std::filesystem::path> dataDirs;
  /// The process listing whose "<pid>/cgroup" files name each process's unit.
  std::filesystem::path processRoot = "/proc";

  /// The user's data folders ($XDG_DATA_HOME, then $XDG_DATA_DIRS, with their defaults) and /proc.
  static AmazonAppProbe system();
};

/// The Amazon Photos desktop application and the folder it backs up, on the Linux desktop.
///
/// Installed means its desktop entry (`bundleID` + ".desktop") is found and not hidden; running
/// means some process runs in an application unit of that id. The test photo is a JPEG written
/// once; revealing uses the freedesktop file manager over D-Bus. Every member is safe from any
/// thread; `revealFolder` hands its D-Bus work to the GUI thread.
class SystemAmazonPhotosHelper final : public AmazonPhotosHelper {
 public:
  /// The application's id: its desktop entry's name and its systemd units' middle part.
  static constexpr std::string_view bundleID = "com.amazon.clouddrive.mac";
  /// The file `writeTestPhoto` places in the folder.
  static constexpr std::string_view testPhotoName = "Zephalt test photo.jpg";

  /// A helper for `folder` (normally `defaultAmazonPhotosFolder()`), looking for the application
  /// through `probe` and reaching the file manager over `bus`.
  explicit SystemAmazonPhotosHelper(std::filesystem::path folder, AmazonAppProbe probe = AmazonAppProbe::system(),
                                    const QDBusConnection& bus = QDBusConnection::sessionBus());

  std::filesystem::path folder() const override { return folder_; }

  /// Whether the application's desktop entry is found (and not hidden by the user).
  bool isAmazonAppInstalled() override;

  /// Whether a process of the application runs now.
  bool isAmazonAppRunning() override;

  /// Creates the folder (with missing parents), then "Zephalt test photo.jpg" in it, unless a
  /// file of that name exists already: that one is left alone and its path returned, so a second
  /// call writes nothing. The photo is created exclusively and never through a symbolic link, so
  /// nothing the user put there is overwritten. Throws std::filesystem::filesystem_error on a file
  /// error (a folder that cannot be made, a dangling link at the photo's name, a failed write;
  /// a partly written photo is removed) or when the photo cannot be encoded (io_error).
  std::filesystem::path writeTestPhoto() override;

  /// Creates the folder (ignoring failure), then asks the file manager to show it selected
  /// (org.freedesktop.FileManager1.ShowItems); when no file manager answers, opens the folder
  /// with the desktop's default handler. Returns at once and never fails. Does nothing without
  /// a Qt application.
  void revealFolder() override;

  /// Starts the application as its desktop entry's Exec line says, as a detached process with an
  /// exact argument list (no shell). Does nothing when it is not installed or cannot be started.
  void openAmazonApp() override;

  /// The test photo: a 600 × 600 sRGB JPEG filled with the brand blue (29, 101, 133) holding a
  /// white circle of diameter 250 centred in it. Throws std::filesystem::filesystem_error
  /// (io_error) when it cannot be encoded.
  static QByteArray testJPEG();

 private:
  std::filesystem::path folder_;
  AmazonAppProbe probe_;
  QDBusConnection bus_;
};

/// "Zephalt for Amazon Photos" in the user's Pictures folder (the XDG pictures folder, by default
/// ~/Pictures): the folder start-up gives `SystemAmazonPhotosHelper`.
std::filesystem::path defaultAmazonPhotosFolder();

}  // namespace zephalt
