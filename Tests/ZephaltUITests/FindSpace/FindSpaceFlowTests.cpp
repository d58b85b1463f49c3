// The whole Find-space flow on the offscreen platform over a real tree in a temporary home, the
// real disk scan and the real freedesktop Trash: scan, read the rows, cancel the sheet, confirm it,
// and check what went to the Trash.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <string>

#include "FindSpaceTesting.h"
#include "Support/ScanFixtures.h"
#include "Support/TestDates.h"
#include "ZephaltUI/FindSpace/FindSpaceEnvironment.h"
#include "ZephaltUI/FindSpace/FindSpacePageState.h"
#include "ZephaltUI/FindSpace/FindSpaceView.h"
#include "ZephaltUI/FindSpace/MoveToTrashSheet.h"
#include "ZephaltUI/FindSpace/RowButton.h"
#include "ZephaltUI/FindSpace/SuggestionListCard.h"
#include "ZephaltUI/FindSpace/TreemapCard.h"
#include "ZephaltUITests/TestHome.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using test::processEventsUntil;
using test::settle;
using test::utc;
using test::writeScannedFile;
using Model = FindSpaceModel;

// Every file the flow writes gets this one modification time.
const Date flowFileModified = utc(2014, 3, 1, 10);

class FindSpaceFlowTest : public test::FindSpaceTest {
 protected:
  /// Files of `size` bytes named "<prefix><n>.bin", n from `first` on.
  static void writeFiles(const fs::path& folder, const std::string& prefix, int first, int count, std::size_t size) {
    for (int n = first; n < first + count; ++n)
      writeScannedFile(folder, prefix + std::to_string(n) + ".bin", std::string(size, static_cast<char>('a' + n)),
                       flowFileModified);
  }
  std::size_t trashedFileCount() const {
    const fs::path files = trash.files();
    // A missing files folder means nothing has been trashed yet. It returns 0 instead of letting
    // directory_iterator throw.
    return fs::exists(files) ? std::distance(fs::directory_iterator(files), fs::directory_iterator()) : 0;
  }
  // Finds a row by comparing its suggestion path with the folder's string form. It returns null
  // when no row matches, which the asserts below rely on.
  static RowButton* rowFor(const SuggestionListCard& list, const fs::path& folder) {
    for (RowButton* button : list.rowButtons())
      if (button->suggestion().path == folder.string()) return button;
    return nullptr;
  }

  test::DesktopTrash trash;
};

TEST_F(FindSpaceFlowTest, ScanThenFreeAStoredFolder) {
  // Stored is archived whole. Mixed is archived and then gets two more files. Fresh is never
  // archived. Each should end up with a different row control.
  const fs::path stored = home / "Stored", mixed = home / "Mixed", fresh = home / "Fresh";
  writeFiles(stored, "s", 0, 3, 40'000);
  test::archiveFolder(store(), stored, "20240101-000000-aaaaaa", clock);
  writeFiles(mixed, "m", 0, 3, 30'000);
  test::archiveFolder(store(), mixed, "20240102-000000-bbbbbb", clock);
  writeFiles(mixed, "m", 3, 2, 30'000);  // new since
  writeFiles(fresh, "f", 0, 2, 20'000);
  auto settings = store().settings();
  // The folders hold only 120,000, 150,000 and 40,000 bytes, so the minimum is lowered to 1 byte
  // to make all three suggestions.
  settings.minimumSuggestionBytes = 1;
  store().setSettings(settings);
  makeModel(FindSpaceEnvironment::system(home));

  FindSpaceView view(model());
  view.resize(900, 1400);
  view.show();
  settle();
  ASSERT_TRUE(view.scanButton());
  ASSERT_EQ(view.scanButton()->text(), "Scan my computer");
  QTest::mouseClick(view.scanButton(), Qt::LeftButton);
  // Rows appear first and then check their state in the background with a spinner, so the wait
  // lasts until all three have stopped spinning.
  ASSERT_TRUE(processEventsUntil([&] {
    const auto* list = view.listCard();
    return list && list->rowButtons().size() == 3 &&
           std::none_of(list->rowButtons().begin(), list->rowButtons().end(),
                        [](RowButton* b) { return b->isSpinning(); });
  }));
  ASSERT_TRUE(view.scanButton());
  EXPECT_EQ(view.scanButton()->text(), "Scan again");
  EXPECT_TRUE(view.treemapCard());
  SuggestionListCard& list = *view.listCard();
  RowButton* storedRow = rowFor(list, stored);
  ASSERT_TRUE(storedRow && rowFor(list, mixed) && rowFor(list, fresh));
  ASSERT_TRUE(storedRow->button());
  EXPECT_TRUE(storedRow->button()->text().startsWith("Free "));
  // Only m3 and m4 are missing from Mixed's archive, so its button offers to back up 2 files.
  // Fresh has no archive at all and shows plain "Back up".
  EXPECT_EQ(rowFor(list, mixed)->button()->text(), "Back up 2 new files");
  EXPECT_EQ(rowFor(list, fresh)->button()->text(), "Back up");

  // Escape moves nothing.
  QTest::mouseClick(storedRow->button(), Qt::LeftButton);
  ASSERT_TRUE(view.sheet());
  EXPECT_TRUE(view.sheet()->question().startsWith("About "));
  // The sheet must state a real size for the stored files, not zero.
  EXPECT_FALSE(view.sheet()->question().startsWith("About Zero KB"));
  QTest::keyClick(view.sheet(), Qt::Key_Escape);
  EXPECT_FALSE(view.sheet());
  EXPECT_FALSE(view.pageState().confirming());
  settle();
  // Events are settled before counting so any trashing wrongly queued by Escape would already have
  // happened.
  EXPECT_EQ(trashedFileCount(), 0u);

  // Return moves exactly the stored files.
  QTest::mouseClick(storedRow->button(), Qt::LeftButton);
  ASSERT_TRUE(view.sheet());
  QTest::keyClick(view.sheet(), Qt::Key_Return);
  EXPECT_FALSE(view.sheet());
  // Trashing runs off the GUI thread, and the note appears only once it has finished.
  ASSERT_TRUE(processEventsUntil([&] { return !view.noteText().isEmpty(); }));
  EXPECT_EQ(view.noteText(), "Moved 3 files to the Trash.");
  EXPECT_EQ(trashedFileCount(), 3u);
  for (int n = 0; n < 3; ++n) {
    EXPECT_FALSE(fs::exists(stored / ("s" + std::to_string(n) + ".bin")));
    EXPECT_TRUE(fs::exists(trash.files() / ("s" + std::to_string(n) + ".bin")));
    EXPECT_TRUE(fs::exists(trash.info() / ("s" + std::to_string(n) + ".bin.trashinfo")));
  }
  // Mixed keeps all five files, including the three that are archived: only the chosen folder is
  // touched.
  for (int n = 0; n < 5; ++n) EXPECT_TRUE(fs::exists(mixed / ("m" + std::to_string(n) + ".bin")));
  for (int n = 0; n < 2; ++n) EXPECT_TRUE(fs::exists(fresh / ("f" + std::to_string(n) + ".bin")));
  settle();
  // Once its files are gone, the Stored row drops out and leaves Mixed and Fresh.
  EXPECT_EQ(list.rowButtons().size(), 2u);
  EXPECT_FALSE(rowFor(list, stored));
}

}  // namespace
}  // namespace zephalt
