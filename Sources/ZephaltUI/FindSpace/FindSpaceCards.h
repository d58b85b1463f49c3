#pragma once

// The two guidance cards of the Find-space screen: the Full Disk Access card and the list of
// places the last scan left out.

#include <QWidget>
#include <functional>

#include "ZephaltCore/DiskScan.h"
#include "ZephaltUI/Brand/CardModifier.h"

class QPushButton;

namespace zephalt {

class DisclosureGroup;
class ErrorNote;
class FindSpaceModel;
class LinkButton;

/// The content of the Full Disk Access card (the screen puts it in a card on zpSurface), its items
/// 10 apart: the title "Let Zephalt look through your computer", why the scan wants the access, the three
/// steps (4 apart), the error note "Zephalt doesn't have Full Disk Access yet. …" while the model's
/// `fullDiskAccessStillOff` holds, and the buttons: "Open System Settings" (calls
/// `openSystemSettings`, changing nothing else; this platform has no such gate, so the application
/// passes nothing and it does nothing), "I turned it on" (`model.requestScan`) and, at the trailing
/// end, the link "Scan without it" (`model.scanWithoutFullDiskAccess`). The model must outlive
/// it. GUI thread only.
class FullDiskAccessCard : public QWidget {
  Q_OBJECT
 public:
  static constexpr int spacing = 10;
  static constexpr int stepSpacing = 4;

  FullDiskAccessCard(FindSpaceModel& model, std::function<void()> openSystemSettings, QWidget* parent = nullptr);

  QPushButton* openSettingsButton() const { return openSettings_; }
  QPushButton* turnedOnButton() const { return turnedOn_; }
  LinkButton* withoutButton() const { return without_; }
  /// Whether the error note shows.
  bool showsError() const;

 private:
  void showStillOff();

  FindSpaceModel& model_;
  ErrorNote* error_;
  QPushButton* openSettings_;
  QPushButton* turnedOn_;
  LinkButton* without_;
};

/// The not-scanned card, container included: a disclosure group in the body font, collapsed when
/// the card is made, titled "Not scanned (n)" over one caption line per entry of the scan's
/// `notScanned`, in order: the home-relative path, ": " and the reason. The screen shows it only
/// when the list has entries, and makes it anew for every result. GUI thread only.
class NotScannedCard : public CardModifier {
  Q_OBJECT
 public:
  static constexpr int lineSpacing = 4;
  static constexpr int disclosureSpacing = 8;

  NotScannedCard(const DiskScanResult& scan, const QString& home, QWidget* parent = nullptr);

  DisclosureGroup* disclosure() const { return disclosure_; }
  /// The title.
  QString title() const;
  /// The lines, in order.
  QStringList lines() const;

 private:
  DisclosureGroup* disclosure_ = nullptr;
};

}  // namespace zephalt
