#pragma once

// Screenshots of screens in every state for a person to look at: each shot is written in both
// appearances as build/test/gallery/<name>-light.png and <name>-dark.png.

#include <QString>
#include <QWidget>
#include <memory>

namespace zephalt::test {

/// A plain page on zpBackground holding `content` with `margin` around it, `width` wide: the
/// stand-in for the window a view sits in.
std::unique_ptr<QWidget> onPage(QWidget* content, int width, int margin = 20);

/// Lays `widget` out at its current width (a top-level at the height it asks for), renders it at
/// two device pixels per point in the light and in the dark appearance and saves both. Leaves the
/// light appearance in effect. Fails the current test when a file cannot be written.
void saveGalleryShots(QWidget& widget, const QString& name);

}  // namespace zephalt::test
