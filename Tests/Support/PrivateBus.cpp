#include "Support/PrivateBus.h"

namespace zephalt::test {
namespace {

std::filesystem::path writeConfiguration(const TemporaryFolder& folder) {
  const auto file = folder / "bus.conf";
  writeTextFile(file, R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=)" + folder.path().string() +
                          R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/>
  </policy>
</busconfig>
)");
  return file;
}

}  // namespace

PrivateBus::PrivateBus()
    : daemon_(
          {"dbus-daemon", "--config-file=" + writeConfiguration(folder_).string(), "--nofork", "--print-address=1"}),
      address_(daemon_.readLine()) {}

}  // namespace zephalt::test
