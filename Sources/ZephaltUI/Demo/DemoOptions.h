#pragma once

// The command line of demo mode: "--demo" chooses it, and a few more options, read only then,
// open the application at a chosen screen. Every option is one whole argument: a flag equals it,
// an option with a value is its name, "=" and the value written together (a following separate
// argument is never read), and the bare name gives the value "welcome". The first occurrence
// counts. Pure functions without Qt; safe from any thread.

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zephalt::Demo {

/// The argument that starts demo mode.
inline constexpr std::string_view demoSwitch = "--demo";
/// Opens the first-run wizard at a page (value: a page name).
inline constexpr std::string_view wizardOption = "--demo-wizard";
/// Selects a sidebar section (value: a section id).
inline constexpr std::string_view sectionOption = "--demo-section";
/// Flag: makes the sample folder and opens its analysis.
inline constexpr std::string_view analyzeOption = "--demo-analyze";
/// Opens an archive's detail (value: an archive id, "welcome" for the first seeded archive).
inline constexpr std::string_view archiveOption = "--demo-archive";
/// Flag: opens the restore sheet for a folder of the first seeded archive.
inline constexpr std::string_view restoreOption = "--demo-restore";

/// The value the bare name of an option gives.
inline constexpr std::string_view bareValue = "welcome";

/// The wizard's page names in page order; they are the case names of `WizardModel::Step`.
inline constexpr std::array<std::string_view, 7> wizardPages{"welcome",      "createAccount", "signIn", "setup",
                                                             "photosChoice", "amazonSetup",   "done"};
/// The sidebar's section ids in sidebar order; they are the raw values of `AppModel::Section`.
inline constexpr std::array<std::string_view, 5> sectionIDs{"archives", "findSpace", "restores", "costs", "settings"};

/// The archive that "--demo-archive" without an id and "--demo-restore" open.
inline constexpr std::string_view welcomeArchiveID = "demo-family";
/// The folder of `welcomeArchiveID` that "--demo-restore" picks.
inline constexpr std::string_view restoreFolder = "2019/";

/// True when some argument is exactly "--demo", wherever it stands ("--demo-wizard" is not it).
bool isDemoMode(const std::vector<std::string>& arguments);

/// True when some argument is exactly `flag`.
bool hasFlag(std::string_view flag, const std::vector<std::string>& arguments);

/// The value of the option `name`: the arguments are walked in order, and the first one that
/// equals `name` gives "welcome", the first that begins with `name` followed by "=" gives the rest
/// of it after the "=" (possibly empty). Absent when no argument matches; an argument that merely
/// begins with `name` ("--demo-wizardry") does not match.
std::optional<std::string> option(std::string_view name, const std::vector<std::string>& arguments);

/// What the demo options ask the application to open, decided once at start.
struct Requests {
  /// The wizard page to jump to: the "--demo-wizard" value when it names a page of `wizardPages`,
  /// else "welcome"; absent without the option.
  std::optional<std::string> wizardPage;
  /// The section to select: the "--demo-section" value when it is one of `sectionIDs`; absent
  /// without the option or for any other value.
  std::optional<std::string> section;
  /// "--demo-analyze" is present: make the sample folder and analyse it.
  bool analyze = false;
  /// The archive whose detail the archive list opens first: the "--demo-archive" value ("welcome"
  /// stands for `welcomeArchiveID`), and `welcomeArchiveID` whenever "--demo-restore" is present.
  /// An id that names no archive is kept; the archive list then opens nothing.
  std::optional<std::string> openArchiveID;
  /// With "--demo-restore": the paths the archive detail picks for the restore sheet
  /// ({`restoreFolder`}); absent otherwise.
  std::optional<std::set<std::string>> restorePaths;

  /// Setup counts as complete exactly when no wizard page was asked for.
  bool setupComplete() const { return !wizardPage; }

  bool operator==(const Requests&) const = default;
};

/// The requests of `arguments` in demo mode; absent without "--demo" (the real application reads
/// none of the demo options).
std::optional<Requests> requests(const std::vector<std::string>& arguments);

}  // namespace zephalt::Demo
