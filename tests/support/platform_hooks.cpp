// Every test program runs with the hooks the programs register at their start.
#include "platform/start.h"

namespace {
[[maybe_unused]] const bool g_platform_hooks_installed = (platform::InstallPlatformHooks(), true);
}  // namespace
