/*
 * Builds one demo run: it wipes the demo folder and opens the store on its support folder. It then
 * makes the fake services, seeds settings, archives, queue, restores and download log in that
 * order, and adds the sample folder only on request. The second overload differs only in reading
 * the clock itself.
 */
#include "ZephaltUI/Demo/DemoStart.h"

#include "ZephaltUI/Demo/DemoSample.h"
#include "ZephaltUI/Demo/DemoSeed.h"
#include "ZephaltUI/Fakes/FakeAmazonPhotosHelper.h"
#include "ZephaltUI/Fakes/FakeStorageService.h"
#include "ZephaltUI/Fakes/SilentNotifier.h"
#include "ZephaltUI/Store/LocalStore.h"

namespace zephalt::Demo {

Start start(const std::vector<std::string>& arguments, const Location& location, Date now) {
  // Deleting first makes every start reseed from nothing, so no earlier run's store files survive
  // into this one.
  removeFolder(location.folder);
  const auto supportDirectory = location.folder / supportFolder;
  auto store = std::make_shared<LocalStore>(supportDirectory);

  auto service = std::make_shared<FakeStorageService>();
  service->setUploadDelay(uploadDelay);
  auto amazon = std::make_shared<FakeAmazonPhotosHelper>(supportDirectory / amazonPhotosFolder, true, true);

  // Arguments the options cannot read fall back to the default requests, so the demo still starts,
  // just without options.
  auto asked = requests(arguments).value_or(Requests{});
  seedSettings(*store, asked.setupComplete());
  seedArchives(*store, now);
  seedQueue(*store, location.folder, now);
  seedRestores(*store, now);
  seedDownloadLog(*store, now);

  std::optional<std::filesystem::path> sample;
  // Stays empty unless the options ask for analysis, so screens can tell a missing sample from an
  // empty one.
  if (asked.analyze) sample = makeSampleFolder(location.folder);

  return {location,
          std::move(store),
          std::move(service),
          std::move(amazon),
          std::make_shared<SilentNotifier>(),
          PriceTable::usEast1(),
          now,
          std::move(asked),
          std::move(sample)};
}

Start start(const std::vector<std::string>& arguments, const Location& location) {
  return start(arguments, location, floorToMilliseconds(currentDate()));
}

}  // namespace zephalt::Demo
