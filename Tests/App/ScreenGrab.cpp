// Writes a picture of one X window, or of the whole screen, to a PNG file:
//   ScreenGrab FILE [WINDOW-ID]
// Used by the start-up checks under Xvfb, which has no screenshot tool of its own.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: ScreenGrab FILE [WINDOW-ID]\n");
    return 2;
  }
  QGuiApplication application(argc, argv);
  const WId window = argc > 2 ? static_cast<WId>(std::stoull(argv[2], nullptr, 0)) : 0;
  const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(window);
  if (picture.isNull() || !picture.save(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "ScreenGrab: could not write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
