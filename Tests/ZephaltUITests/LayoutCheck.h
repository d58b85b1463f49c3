#pragma once

// The layout check of the gallery: what a screenshot shows cut short, squeezed or out of place,
// found from the laid-out widgets rather than from the pixels.

#include <QWidget>
#include <string>
#include <vector>

namespace zephalt::test {

/// A widget the layout check passes over, with the reason: a text the design lets shorten where
/// the check cannot see it (say, the sidebar footer's upload name), or a known fault left to
/// another change.
struct LayoutAllowance {
  const QWidget* widget;
  const char* reason;
};

/// The layout faults among the visible widgets under `root`, as laid out now, one line each
/// naming the widget (class, text, size): empty when there is none. A fault is
///  - a text cut short: a wrapping text lower than its lines need, or a one-line text, label or
///    button narrower or lower than its text, so that it is shortened with "…" or clipped; except
///    where the design asks for shortening (a tape label, a text shortened in the middle);
///  - a widget squeezed below its smallest size, so that part of it is not drawn;
///  - a widget reaching outside its parent, which clips it (but for the welcome mark's shadow
///    margin, see LayoutCheck.cpp), and content wider than a scroll area that does not scroll
///    sideways;
///  - a focus ring (FocusRing) reaching past the window or the scroll area's viewport it lies on.
/// Windows of their own (sheets, menus) are not looked into: each is a shot of its own. Rows that
/// item views paint themselves are not looked into either. GUI thread only.
std::vector<std::string> layoutFaults(const QWidget& root, const std::vector<LayoutAllowance>& allowed = {});

}  // namespace zephalt::test
