// Listing a directory, as DOS's find-first/find-next would: the regular
// files of a DOS directory whose names a test accepts.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// dos_dir ends in a separator ("C:\BBS\NODE2\", "/bbs/node2\") or is empty
// for the current directory. Names are as they stand on the disk; a missing
// directory gives none.
std::vector<std::string> RegularFilesInDosDirectory(std::string_view dos_dir, bool (*accept)(std::string_view name));

}  // namespace platform
