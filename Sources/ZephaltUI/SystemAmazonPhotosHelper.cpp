/*
 * Gives the app's Amazon Photos support on a Linux desktop: it finds the Amazon Photos application
 * through desktop entries in the probe's data folders and process listings under its process root,
 * starts it from its entry's launch line, and keeps a backup folder holding one generated test
 * photo. The photo is made in memory by testJPEG and written only when nothing already has its
 * name, by an exclusive create that never follows a link. Revealing the folder goes to the file
 * manager over the D-Bus connection given at construction.
 */
#include "ZephaltUI/SystemAmazonPhotosHelper.h"

#include <fcntl.h>
#include <unistd.h>

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <cerrno>
#include <string_view>
#include <system_error>

#include "ZephaltCore/Files.h"
#include "ZephaltCore/PosixFile.h"
#include "ZephaltUI/DesktopApplication.h"
#include "ZephaltUI/FileManager.h"

namespace zephalt {
namespace {

constexpr auto folderName = "Zephalt for Amazon Photos";

constexpr int photoSide = 600;
constexpr QColor photoFill(29, 101, 133);  // the brand primary's light value, 1D6585
constexpr QRectF photoCircle(175, 175, 250, 250);

std::filesystem::path localPath(const QString& path) {
  // QFile::encodeName turns Qt's string into the file system's own bytes, so a folder name with
  // characters that are not ASCII keeps the bytes Qt would use to open it.
  return std::filesystem::path(QFile::encodeName(path).toStdString());
}

[[noreturn]] void throwFileError(const std::string& what, const std::filesystem::path& path, int error) {
  throw std::filesystem::filesystem_error(what, path, std::error_code(error, std::system_category()));
}

/// Creates `target` with `bytes`, never replacing an existing file or following a link. Returns
/// false when the name is taken, leaving it alone.
bool createFileExclusively(const std::filesystem::path& target, const QByteArray& bytes) {
  // With O_CREAT and O_EXCL, any entry at the name fails with EEXIST, a symbolic link included. So
  // a link is never written through, and a name that another process took since the caller's check
  // is left alone.
  FileDescriptor file(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!file.isOpen()) {
    // errno is read at once, before any other call can change it.
    if (errno == EEXIST) return false;
    throwFileError("Could not create the test photo", target, errno);
  }
  try {
    writeAll(file.get(), std::string_view(bytes.constData(), std::size_t(bytes.size())),
             "Could not write the test photo");
  } catch (const std::system_error& error) {
    // A partial photo would be taken for a finished one by the next call.
    ::unlink(target.c_str());
    throw std::filesystem::filesystem_error(error.what(), target, error.code());
  }
  return true;
}

}  // namespace

AmazonAppProbe AmazonAppProbe::system() {
  AmazonAppProbe probe;
  // The order Qt returns is kept, and the user's own data folder comes first. A desktop entry
  // found there therefore takes precedence over a system one with the same id.
  for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
    probe.dataDirs.push_back(localPath(folder));
  return probe;
}

SystemAmazonPhotosHelper::SystemAmazonPhotosHelper(std::filesystem::path folder, AmazonAppProbe probe,
                                                   const QDBusConnection& bus)
    : folder_(std::move(folder)), probe_(std::move(probe)), bus_(bus) {}

bool SystemAmazonPhotosHelper::isAmazonAppInstalled() {
  return findDesktopEntry(probe_.dataDirs, bundleID).has_value();
}

bool SystemAmazonPhotosHelper::isAmazonAppRunning() { return isApplicationRunning(probe_.processRoot, bundleID); }

std::filesystem::path SystemAmazonPhotosHelper::writeTestPhoto() {
  std::filesystem::create_directories(folder_);
  const auto target = folder_ / testPhotoName;
  // A file (or a link to one) already there is the user's to keep, edited or not.
  if (std::filesystem::exists(target)) return target;
  // A false return means the name was taken. If exists() is false after that, the name is a link
  // pointing nowhere, because exists() follows links. That case throws. A real file created by
  // someone else in between is returned as the photo.
  if (!createFileExclusively(target, testJPEG()) && !std::filesystem::exists(target))
    throwFileError("Something that is not a photo has the test photo's name", target, EEXIST);
  return target;
}

void SystemAmazonPhotosHelper::revealFolder() {
  std::error_code ignored;
  // A folder that cannot be made still goes to the file manager, so errors are ignored here.
  std::filesystem::create_directories(folder_, ignored);  // the file manager is asked either way
  showInFileManager(folder_, folder_, bus_);
}

void SystemAmazonPhotosHelper::openAmazonApp() {
  const auto entry = findDesktopEntry(probe_.dataDirs, bundleID);
  if (!entry) return;
  const auto arguments = launchArguments(*entry);
  // The first argument is the program and the rest are passed as they are. An entry with no launch
  // arguments starts nothing.
  if (arguments.empty()) return;
  QStringList rest;
  for (auto argument = arguments.begin() + 1; argument != arguments.end(); ++argument)
    rest << QString::fromStdString(*argument);
  QProcess::startDetached(QString::fromStdString(arguments.front()), rest,
                          QString::fromStdString(entry->workingDirectory));
}

QByteArray SystemAmazonPhotosHelper::testJPEG() {
  QImage image(photoSide, photoSide, QImage::Format_RGB32);
  image.setColorSpace(QColorSpace::SRgb);
  image.fill(photoFill);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  // The rectangle spans 175 to 425 on both axes, so its centre is 300, half of the 600 side.
  painter.drawEllipse(photoCircle);
  painter.end();

  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  // An empty buffer is treated as a failure even when the writer reports success.
  if (!writer.write(image) || bytes.isEmpty())
    throw std::filesystem::filesystem_error("Could not encode the test photo: " + writer.errorString().toStdString(),
                                            std::make_error_code(std::errc::io_error));
  return bytes;
}

std::filesystem::path defaultAmazonPhotosFolder() {
  QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  // Qt may report no pictures location. In that case "Pictures" in the home folder is used.
  if (pictures.isEmpty()) pictures = QDir::home().filePath("Pictures");
  return localPath(pictures) / folderName;
}

}  // namespace zephalt
