/*
 * Words the analysis sheet's sentences from plain counts, sizes, dates and plan values. Each
 * function returns one line, or an optional note that is absent when nothing applies. Counts go
 * through `Format::count` with their singular and plural forms, sizes through `Format::bytes` and
 * money through `Format::money`, so the look of every number is decided there.
 */
#include "ZephaltUI/Analyze/AnalysisSummary.h"

#include "ZephaltUI/Format/Format.h"

namespace zephalt {

std::string summaryHeadline(std::int64_t fileCount, std::int64_t totalBytes) {
  return Format::count(fileCount, "file") + ", " + Format::bytes(totalBytes);
}

std::optional<std::string> sourceNote(SourceKind kind) {
  switch (kind) {
    case SourceKind::externalDrive:
      return "This folder is on an external drive. Keep it plugged in while it uploads. If it gets unplugged, the "
             "upload pauses and picks up again when you plug it back in.";
    case SourceKind::iCloudDrive:
      return "This folder is in iCloud Drive. You can store it, but Zephalt won't offer to remove it from this "
             "computer, because that would delete it from all your devices.";
    // Ordinary folders and Photos libraries get no note, and neither does a value outside the
    // switch.
    case SourceKind::regularFolder:
    case SourceKind::photosLibrary:
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::string> libraryNote(std::int64_t filesLeftOut) {
  // Zero or a negative count gives no note; the count itself never appears in the text.
  if (filesLeftOut < 1) return std::nullopt;
  return "The Photos library in this folder was left out. Zephalt can't store a Photos library directly. To store "
         "those photos, export them first: in Photos, choose File > Export > Export Unmodified Originals, then drag "
         "that folder here.";
}

std::optional<std::string> previousNote(std::optional<Date> previousArchiveDate, std::int64_t changedCount,
                                        std::int64_t coveredElsewhere) {
  // An earlier archive of this folder wins over files covered elsewhere. For example, with no
  // date, `coveredElsewhere` 3 and `changedCount` 12, the text is "3 files here are already stored
  // in another archive. Only the other 12 will upload."
  if (previousArchiveDate) {
    return "You archived this folder on " + Format::day(*previousArchiveDate) + ". Since then, " +
           Format::count(changedCount, "file is", "files are") + " new or changed.";
  }
  if (coveredElsewhere >= 1) {
    return Format::count(coveredElsewhere, "file here is", "files here are") +
           " already stored in another archive. Only the other " + std::to_string(changedCount) + " will upload.";
  }
  return std::nullopt;
}

std::string amazonLine(std::int64_t photoCount) {
  return Format::count(photoCount, "photo") + " \u2192 Amazon Photos, free with Prime";
}

std::string deepArchiveLine(std::int64_t fileCount) {
  return Format::count(fileCount, "video and other file", "videos and other files") + " \u2192 Deep Archive";
}

std::string diskNote(std::int64_t extraDiskNeeded, std::int64_t freeDisk, std::int64_t photoCount) {
  return "Your photos are on a different drive, so copying them for Amazon Photos needs " +
         Format::bytes(extraDiskNeeded) + " free on this computer. There's only " + Format::bytes(freeDisk) +
         ", so the " + Format::count(photoCount, "photo") + " go to Deep Archive this time.";
}

// `individual` counts `plan.individualFiles` in both modes. With bundles of 3 and 5 files and 2
// individual files, smart bundling gives "8 files packed into 2 bundles" and "2 files over 1 GB
// stored on their own". The 1 GB wording is fixed text; no size is checked here.
std::vector<std::string> planLines(const ArchivePlan& plan) {
  std::vector<std::string> lines;
  const auto individual = static_cast<std::int64_t>(plan.individualFiles.size());
  switch (plan.mode) {
    case PlanMode::individual:
      if (individual > 0) lines.push_back(Format::count(individual, "file") + " uploaded one by one");
      break;
    case PlanMode::smartBundling: {
      std::int64_t bundled = 0;
      for (const auto& bundle : plan.bundles) bundled += static_cast<std::int64_t>(bundle.files.size());
      if (bundled > 0) {
        lines.push_back(Format::count(bundled, "file") + " packed into " +
                        Format::count(static_cast<std::int64_t>(plan.bundles.size()), "bundle"));
      }
      if (individual > 0) lines.push_back(Format::count(individual, "file") + " over 1 GB stored on their own");
      break;
    }
  }
  return lines;
}

std::string downloadNote(const Decimal& cost) {
  // Only an exact zero counts as free; any positive cost, however small, gets the "about" wording.
  if (cost.isZero()) return "download free (fits in your free 1 TB a month)";
  return "download about " + Format::money(cost) + " (more than your free 1 TB a month)";
}

std::string skippedLine(const SkippedFile& file) {
  switch (file.reason) {
    case SkipReason::symlink:
      return file.relativePath + " (a shortcut to another file)";
    case SkipReason::unreadable:
      return file.relativePath + " (Zephalt isn't allowed to read it)";
    case SkipReason::vanished:
      return file.relativePath + " (it disappeared while scanning)";
  }
  // A reason outside the switch leaves the bare path with no explanation.
  return file.relativePath;
}

}  // namespace zephalt
