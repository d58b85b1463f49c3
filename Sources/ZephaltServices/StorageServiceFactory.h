#pragma once

// What start-up includes to build the real storage service, so the application sees the storage
// contract only and none of the AWS module's headers.

#include <filesystem>
#include <memory>

#include "ZephaltUI/Services/Services.h"

namespace zephalt {

/// The application's storage service over the user's AWS account: region "us-east-1", secrets in
/// the Secret Service under "app.zephalt", browser sign-in through the AWS command-line tool kept
/// in `supportDirectory`, downloads through CloudFront when the account has a distribution, and
/// 64 MiB upload parts. `supportDirectory` is the local store's folder; it holds "account.json",
/// "upload-state" and the tool's files. Reads and writes nothing until an operation runs.
std::unique_ptr<StorageService> makeRealStorageService(const std::filesystem::path& supportDirectory);

}  // namespace zephalt
