#pragma once

// The sentences the upload queue shows, and its retry schedule, as free functions over plain
// values. Pure; any thread.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "ZephaltUI/Store/QueuedUpload.h"

namespace zephalt {

/// The warning set when photos are copied while the Amazon Photos application is not running.
inline constexpr std::string_view amazonPhotosNotOpenWarning =
    "Amazon Photos isn't open. Zephalt is putting photos in its folder, but they won't upload to Amazon until you "
    "open Amazon Photos.";

/// A record's status line: "Waiting its turn"; "Uploading N%" with N the whole per cent not above
/// `progress` × 100; "Paused"; the disconnected-drive sentence naming the folder; or a failure's
/// own message.
std::string uploadStatusText(const QueuedUpload& upload);

/// "A photo in "<name>" changed after you dragged it in. …": the failure of a photo that changed
/// between the analysis and its copy.
std::string photoChangedText(std::string_view name);

/// "The upload of "<name>" stopped, maybe because the internet connection dropped. …": every
/// failure that is retried on a schedule.
std::string connectionFailureText(std::string_view name);

/// The reminder after an upload that handed `photoCount` photos to Amazon Photos ("1 photo",
/// "1,204 photos", grouped in the user's locale).
std::string amazonPhotosReminder(std::int64_t photoCount, std::string_view name);

/// The warning before removing an upload of which some pieces are stored: "Part of "<name>" is
/// already stored. … cost about <amount> over their first 6 months, …".
std::string removalWarningText(std::string_view name, std::string_view amount);

/// How long after its (n + 1)-th scheduled failure an upload is tried again, `earlierFailures`
/// being n: min(60 × 2^n, 1800) seconds, so 60, 120, 240, 480, 960 and then always 1800.
std::chrono::microseconds retryDelay(int earlierFailures);

}  // namespace zephalt
