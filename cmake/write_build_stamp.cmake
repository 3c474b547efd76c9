# cmake -DSOURCE=<source dir> -DOUT=<file> -P write_build_stamp.cmake
# Writes OUT, the source of tarnvale's build stamp: the revision SOURCE's git checkout is at
# (40 zeros outside git) and the time it was stamped, as ".YYYYMMDD.HHMMSS" in UTC. OUT is
# left untouched while the revision stays the same, so nothing depending on it rebuilds.
set(revision 0000000000000000000000000000000000000000)
find_program(GIT git)
if(GIT AND EXISTS ${SOURCE}/.git)
  execute_process(COMMAND ${GIT} -C ${SOURCE} rev-parse HEAD
                  OUTPUT_VARIABLE head RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT failed AND head MATCHES "^[0-9a-f]+$")
    string(LENGTH "${head}" length)
    if(length EQUAL 40)
      set(revision ${head})
    endif()
  endif()
endif()

if(EXISTS ${OUT})
  file(READ ${OUT} old)
  string(FIND "${old}" "BuildVersion[] = \"${revision}\"" at)
  if(at GREATER -1)
    return()
  endif()
endif()
string(TIMESTAMP date ".%Y%m%d.%H%M%S" UTC)
file(WRITE ${OUT} "// Written by cmake/write_build_stamp.cmake.
#include \"cmd/tarnvale/version_stamp.h\"

namespace cmd {
const char BuildVersion[] = \"${revision}\";
const char BuildDate[] = \"${date}\";
}  // namespace cmd
")
