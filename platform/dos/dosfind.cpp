// Listing a DOS directory's regular files, as find-first and find-next would.
#include "platform/dos/dosfind.h"

#include <dirent.h>
#include <sys/stat.h>

#include "platform/dos/dosnames.h"

namespace platform {

std::vector<std::string> RegularFilesInDosDirectory(std::string_view dos_dir, bool (*accept)(std::string_view name)) {
  // A name in the directory resolves the directory itself, case and drive included.
  const ResolvedPath probe = ResolveDosPath(std::string(dos_dir) + "X");
  std::vector<std::string> names;
  if (probe.error != 0) return names;
  const std::string::size_type slash = probe.host_path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : probe.host_path.substr(0, slash + 1);
  DIR* listing = opendir(dir.c_str());
  if (listing == nullptr) return names;
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (!accept(name)) continue;
    struct stat facts {};
    if (stat((dir + "/" + std::string(name)).c_str(), &facts) == 0 && S_ISREG(facts.st_mode)) names.emplace_back(name);
  }
  closedir(listing);
  return names;
}

}  // namespace platform
