# SPDX-License-Identifier: MIT
# The one time a build records, wherever a time is asked for (the compiled-in resources, the
# .deb's files), so that one commit always builds to the same bytes: SOURCE_DATE_EPOCH when it is
# set, as Debian's builds set it; else the last commit's time; else, in sources that are no git
# checkout of their own (a release tarball), the changelog's release date.
function(brisvane_source_date source_dir out)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(${out} $ENV{SOURCE_DATE_EPOCH} PARENT_SCOPE)
    return()
  endif()
  # Sources unpacked inside some other checkout are not that checkout's commit.
  execute_process(COMMAND git -C "${source_dir}" rev-parse --show-toplevel
    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status ERROR_QUIET)
  file(REAL_PATH "${source_dir}" source_dir)
  if(status EQUAL 0 AND top STREQUAL source_dir)
    execute_process(COMMAND git -C "${source_dir}" log -1 --format=%ct
      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status ERROR_QUIET)
    if(status EQUAL 0 AND epoch MATCHES "^[0-9]+$")
      set(${out} ${epoch} PARENT_SCOPE)
      return()
    endif()
  endif()
  file(STRINGS "${source_dir}/resources/changelog.in" signature REGEX "^ -- " LIMIT_COUNT 1)
  string(REGEX REPLACE "^ -- .*>  " "" released "${signature}")
  execute_process(COMMAND date -u -d "${released}" +%s
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(${out} ${epoch} PARENT_SCOPE)
endfunction()
