#pragma once

class QHBoxLayout;
class QVBoxLayout;
class QWidget;

namespace zephalt {

/// A vertical layout installed on `owner`, with no margins and `spacing` between items.
QVBoxLayout* stack(QWidget* owner, int spacing);
/// A horizontal layout installed on `owner`, with no margins and `spacing` between items (-1: the
/// style's default).
QHBoxLayout* row(QWidget* owner, int spacing = -1);

}  // namespace zephalt
