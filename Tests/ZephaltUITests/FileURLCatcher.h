#pragma once

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

namespace zephalt::test {

/// Takes the desktop's "open this URL" for file URLs while it lives, recording what it was given.
class FileURLCatcher : public QObject {
  Q_OBJECT
 public:
  FileURLCatcher() { QDesktopServices::setUrlHandler("file", this, "open"); }
  ~FileURLCatcher() override { QDesktopServices::unsetUrlHandler("file"); }
  QList<QUrl> opened;

 public slots:
  void open(const QUrl& url) { opened.append(url); }
};

}  // namespace zephalt::test
