#include "ZephaltUI/Upload/UploadTexts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ZephaltUI/Format/Format.h"

namespace zephalt {

std::string uploadStatusText(const QueuedUpload& upload) {
  switch (upload.state.kind()) {
    case QueuedUpload::State::Case::waiting:
      return "Waiting its turn";
    case QueuedUpload::State::Case::uploading: {
      // Written from the floored double itself, so no progress read from a file (however large,
      // or not a number) goes through an integer conversion.
      char percent[64];
      std::snprintf(percent, sizeof percent, "%.0f", std::floor(upload.progress * 100));
      return "Uploading " + std::string(percent) + "%";
    }
    case QueuedUpload::State::Case::paused:
      return "Paused";
    case QueuedUpload::State::Case::driveDisconnected:
      return "Upload paused: the drive with " + Format::quoted(upload.name) +
             " was disconnected. It will continue when you plug it back in.";
    case QueuedUpload::State::Case::failed:
      return upload.state.message();
  }
  return {};
}

std::string photoChangedText(std::string_view name) {
  return "A photo in " + Format::quoted(name) +
         " changed after you dragged it in. Remove this upload and drag the folder in "
         "again.";
}

std::string connectionFailureText(std::string_view name) {
  return "The upload of " + Format::quoted(name) +
         " stopped, maybe because the internet connection dropped. Zephalt will try again in a few minutes, or click "
         "Resume. Anything already uploaded is kept.";
}

std::string amazonPhotosReminder(std::int64_t photoCount, std::string_view name) {
  return Format::count(photoCount, "photo") + " from " + Format::quoted(name) +
         " went to the Amazon Photos folder. Open Amazon Photos in a little while to check they arrived.";
}

std::string removalWarningText(std::string_view name, std::string_view amount) {
  return "Part of " + Format::quoted(name) + " is already stored. Those pieces stay in storage and cost about " +
         std::string(amount) + " over their first 6 months, even if you remove this upload now.";
}

std::chrono::microseconds retryDelay(int earlierFailures) {
  // In floating point, as the schedule is defined: 2^n overflows no integer however many
  // failures a record has had.
  const double seconds = std::min(60.0 * std::pow(2.0, earlierFailures), 1800.0);
  return std::chrono::microseconds(static_cast<std::int64_t>(std::llround(seconds * 1e6)));
}

}  // namespace zephalt
