// Files over 2 GiB, directories on large file systems and times past 2038
// need a 64-bit off_t and time_t. A 32-bit target has them only with
// _FILE_OFFSET_BITS=64 and _TIME_BITS=64 (CMakeLists.txt); a build that
// lost them stops here instead of failing on a caller's directory.
#include <sys/types.h>
#include <time.h>

static_assert(sizeof(off_t) == 8, "off_t must be 64 bits: build with -D_FILE_OFFSET_BITS=64");
static_assert(sizeof(time_t) == 8, "time_t must be 64 bits: build with -D_TIME_BITS=64");
