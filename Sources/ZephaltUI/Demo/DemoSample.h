#pragma once

// The sample folder "--demo-analyze" hands to the analysis: 84 holiday files whose sizes look real
// (two of them above the bundling cut-off, 59 GiB in all) but which take almost no disk space,
// because every file is sparse: created empty and then given its length. No Qt.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zephalt::Demo {

/// The sample folder's name in the demo folder.
inline constexpr std::string_view sampleFolderName = "Summer 2026";

/// One file of the sample folder.
struct SampleFile {
  std::string relativePath;  ///< "/"-separated, below the sample folder
  std::int64_t size = 0;     ///< the length it is given, in bytes

  bool operator==(const SampleFile&) const = default;
};

/// The 84 sample files in the order they are made: "Notes/packing list.pdf"; the two drone
/// videos; "Beach/IMG_4101.HEIC" to "IMG_4124.HEIC"; "Beach/IMG_4201.MOV" to "IMG_4218.MOV";
/// "Camping/IMG_5201.JPG" to "IMG_5230.JPG"; "Camping/clip 1.mov" to "clip 9.mov". Pure.
std::vector<SampleFile> sampleFiles();

/// Makes "Summer 2026" in `demoFolder` with every sample file, in order: its parent folders,
/// then the file created empty and set to its size, so it is sparse. Every failure is ignored (a
/// file that cannot be made is simply missing). Returns the sample folder's path. Never throws.
std::filesystem::path makeSampleFolder(const std::filesystem::path& demoFolder);

}  // namespace zephalt::Demo
