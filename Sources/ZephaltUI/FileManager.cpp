/*
 * Shows a path in the desktop file manager over D-Bus. showInFileManager turns both paths into
 * file URLs and queues askFileManager onto the application's thread. askFileManager sends an
 * asynchronous ShowItems call and opens the fallback with the default handler when the bus is down
 * or the reply is an error. revealInFileManager picks the fallback as the item's parent folder.
 */
#include "ZephaltUI/FileManager.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFile>
#include <QStringList>
#include <QUrl>
#include <string>

namespace zephalt {
namespace {

constexpr auto fileManagerService = "org.freedesktop.FileManager1";
constexpr auto fileManagerPath = "/org/freedesktop/FileManager1";
constexpr auto fileManagerInterface = "org.freedesktop.FileManager1";

// Decodes the native path bytes with Qt's file-name codec, so non-ASCII names reach the URL
// intact.
QUrl fileUrl(const std::filesystem::path& path) { return QUrl::fromLocalFile(QFile::decodeName(path.c_str())); }

/// The call itself; GUI thread.
void askFileManager(const QDBusConnection& bus, const QUrl& item, const QUrl& fallback) {
  if (!bus.isConnected()) {
    QDesktopServices::openUrl(fallback);
    return;
  }
  auto message = QDBusMessage::createMethodCall(fileManagerService, fileManagerPath, fileManagerInterface, "ShowItems");
  // ShowItems takes a list of URIs and a startup id; the empty string passes no id.
  message << QStringList{item.toString(QUrl::FullyEncoded)} << QString();
  // Parenting the watcher to the application keeps it alive after this returns; the finished
  // handler frees it with deleteLater.
  auto* call = new QDBusPendingCallWatcher(bus.asyncCall(message), QCoreApplication::instance());
  QObject::connect(call, &QDBusPendingCallWatcher::finished, call, [fallback](QDBusPendingCallWatcher* finished) {
    finished->deleteLater();
    if (finished->isError()) QDesktopServices::openUrl(fallback);
  });
}

}  // namespace

void showInFileManager(const std::filesystem::path& item, const std::filesystem::path& fallback,
                       const QDBusConnection& bus) {
  auto* application = QCoreApplication::instance();
  if (application == nullptr) return;
  // AutoConnection runs the lambda directly on the application's thread and queues it from any
  // other thread. The lambda holds its own copies, so the caller's paths need not live on.
  QMetaObject::invokeMethod(
      application, [bus, item = fileUrl(item), fallback = fileUrl(fallback)] { askFileManager(bus, item, fallback); },
      Qt::AutoConnection);
}

void revealInFileManager(const std::filesystem::path& item, const QDBusConnection& bus) {
  std::string text = item.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();  // "a/b/" is the item "a/b"
  const std::filesystem::path shown(text);
  const auto folder = shown.parent_path();
  // For example, "/home/a/x.txt" falls back to "/home/a". A bare name such as "x" has an empty
  // parent and falls back to itself.
  showInFileManager(shown, folder.empty() ? shown : folder, bus);
}

}  // namespace zephalt
