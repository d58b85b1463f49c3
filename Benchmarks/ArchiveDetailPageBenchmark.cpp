// The archive detail page over a 1,000,000-file catalog, side by side with the command-line tool
// doing the same search on the same data in the same run. Run: Benchmarks/archive_detail_page.sh.
//   - opening the page (model, tree, item models, views, first paint), beside building the tree
//     alone;
//   - one keystroke in the search field to the repainted list, for 1 to 4 typed characters,
//     beside `grep -F -i -c` over the catalog's JSON;
//   - the memory the page adds beyond the record, its tree and its search index, with every file
//     of the catalog listed as a search result.

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QTreeView>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "HomeFolderRecord.h"
#include "MemoryProbe.h"
#include "ZephaltCore/CatalogCodec.h"
#include "ZephaltCore/Files.h"
#include "ZephaltUI/Main/ArchiveDetailModel.h"
#include "ZephaltUI/Main/ArchiveDetailView.h"
#include "ZephaltUI/Main/FileListModels.h"
#include "ZephaltUI/Main/SectionPagesHost.h"
#include "ZephaltUI/Worker.h"

namespace fs = std::filesystem;
using namespace zephalt;

using bench::bestOfCommand;
using bench::residentBytes;

namespace {

/// The page needs no more of the application than its clock and prices while nothing is restored.
class BenchHost final : public SectionPagesHost {
 public:
  std::shared_ptr<LocalStore> store() const override { return nullptr; }
  std::shared_ptr<StorageService> service() const override { return nullptr; }
  const PriceTable& prices() const override { return PriceTable::usEast1(); }
  Date now() const override { return currentDate(); }
  UploadQueue& queue() override { std::abort(); }
  RestoresModel& restores() override { std::abort(); }
  const std::vector<std::shared_ptr<const ArchiveRecord>>& archives() const override { return archives_; }
  const std::optional<std::string>& dropMessage() const override { return none_; }
  const std::optional<std::string>& demoOpenArchiveID() const override { return none_; }
  void setDemoOpenArchiveID(std::optional<std::string>) override {}
  const std::optional<std::set<std::string>>& demoRestorePaths() const override { return paths_; }
  void setDemoRestorePaths(std::optional<std::set<std::string>>) override {}
  void analyze(const std::vector<std::filesystem::path>&) override {}
  void dismissDropMessage() override {}

 private:
  std::vector<std::shared_ptr<const ArchiveRecord>> archives_;
  std::optional<std::string> none_;
  std::optional<std::set<std::string>> paths_;
};

double megabytes(std::int64_t bytes) { return static_cast<double>(bytes) / 1e6; }

/// Lets posted work run and paints the page now.
void settle(QWidget& page) {
  QCoreApplication::processEvents();
  page.repaint();
}

void waitForWorkers() {
  while (runningWorkerCount() > 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  QCoreApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  const fs::path catalogFile = folder / "zephalt-detail-page-catalog.json";
  BenchHost host;

  const ArchiveRecord record = bench::homeFolderRecord();
  writeFileAtomically(catalogFile, CatalogCodec::encode(record));
  std::printf("%zu files; catalog JSON %.0f MB\n", record.files.size(),
              megabytes(static_cast<std::int64_t>(fs::file_size(catalogFile))));

  // Opening, beside the tree alone (best of 3 each; each opening starts from a copy of the
  // record, as the archive list hands the page one).
  double tree = 1e9, open = 1e9;
  for (int round = 0; round < 3; ++round) {
    tree = std::min(tree, bench::secondsFor([&] { FileTree built(record.files); }));
    ArchiveRecord copy = record;
    std::unique_ptr<ArchiveDetailView> page;
    open = std::min(open, bench::secondsFor([&] {
                      auto model =
                          std::make_unique<ArchiveDetailModel>(std::move(copy), PriceTable::usEast1(), currentDate());
                      page = std::make_unique<ArchiveDetailView>(host, std::move(model), [] {});
                      page->resize(960, 760);
                      page->show();
                      settle(*page);
                    }));
    waitForWorkers();
  }
  std::printf("\nopening: best of 3 %.3f s; the tree alone %.3f s; ratio %.2f (target at most 1.5)\n", open, tree,
              open / tree);

  // Memory: the model with its tree and index first, then the page over it with every file listed.
  ArchiveRecord copy = record;
  const std::int64_t before = residentBytes();
  auto model = std::make_unique<ArchiveDetailModel>(std::move(copy), PriceTable::usEast1(), currentDate());
  model->tree();
  model->setSearch("x");
  model->matchingFiles();  // makes the search index now
  model->setSearch("");
  waitForWorkers();
  const std::int64_t modelBytes = residentBytes() - before;
  ArchiveDetailView page(host, std::move(model), [] {});
  page.resize(960, 760);
  page.show();
  settle(page);
  page.searchField()->setText(" ");  // blanks alone: every file, flat
  settle(page);
  const std::int64_t pageBytes = residentBytes() - before - modelBytes;
  std::printf(
      "\nmemory: record + tree + search index %.0f MB; the page with all %d files listed adds %.1f MB "
      "(target under 20)\n",
      megabytes(modelBytes), page.matchesModel()->rowCount(), megabytes(pageBytes));
  page.searchField()->clear();
  settle(page);

  std::printf("\nkeystroke to repainted list (best of 5)\n");
  for (const char* typed : {"t", "tr", "tri", "trip", "q", "qz", "2019", "é"}) {
    const QString text = QString::fromUtf8(typed);
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
      page.searchField()->setText(text.chopped(1));
      settle(page);
      best = std::min(best, bench::secondsFor([&] {
                        page.searchField()->setText(text);  // the last character typed
                        settle(page);
                      }));
    }
    const double grep = bestOfCommand(std::string("grep -F -i -c '") + typed + "' '" + catalogFile.string() + "'", 3);
    std::printf("  \"%s\": %7d files in %6.1f ms (target under 50); grep -F -i -c %6.1f ms\n", typed,
                page.matchesModel()->rowCount(), best * 1000, grep * 1000);
  }
  fs::remove(catalogFile);
  return 0;
}
