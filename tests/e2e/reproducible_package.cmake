# SPDX-License-Identifier: MIT
# One commit packs to the same bytes from any clean build. The program is configured, built and
# packed from nothing twice: once from the sources where they are (the commit's time found through
# git), once from a copy of them in a directory of another name and depth, made after the first
# build, so every file has another time (that time handed over as SOURCE_DATE_EPOCH, as Debian's
# builds do). The two .debs are identical, and every time stamp in them is the last commit's.
#   cmake -D CPACK=... -D SOURCE_DIR=... -D OUT=... -D GENERATOR=... -D BUILD_TYPE=... -D JOBS=...
#         -P reproducible_package.cmake
file(REMOVE_RECURSE ${OUT})

execute_process(COMMAND git -C ${SOURCE_DIR} log -1 --format=%ct
  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status ERROR_QUIET)
if(NOT status EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
  set(epoch "")
endif()

set(failed FALSE)
macro(fail)
  message(SEND_ERROR ${ARGN})
  set(failed TRUE)
endmacro()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    string(JOIN " " command ${ARGN})
    message(FATAL_ERROR "${command} failed (${result}):\n${output}")
  endif()
endfunction()

# Configures, builds and packs the sources in SOURCE into a .deb under BUILD/deb, with the
# environment ENV (cmake -E env arguments); the .deb's path in OUT_VAR.
function(build_and_pack source build out_var)
  set(env ${CMAKE_COMMAND} -E env ${ARGN})
  # With debug data, as Debian's builds have it for their debug packages: a path the compiler
  # keeps there changes the build id the package's program carries.
  run(${env} ${CMAKE_COMMAND} -S ${source} -B ${build} -G ${GENERATOR} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
    -DCMAKE_CXX_FLAGS=-g -DBUILD_TESTING=OFF -DBRISVANE_BENCHMARKS=OFF)
  run(${env} ${CMAKE_COMMAND} --build ${build} -j ${JOBS})
  run(${env} ${CPACK} -G DEB --config ${build}/CPackConfig.cmake -B ${build}/deb)
  file(GLOB deb ${build}/deb/*.deb)
  list(LENGTH deb count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one .deb in ${build}/deb, found: ${deb}")
  endif()
  set(${out_var} ${deb} PARENT_SCOPE)
endfunction()

build_and_pack(${SOURCE_DIR} ${OUT}/1/build first --unset=SOURCE_DATE_EPOCH)

# The copy as a release tarball has it: no build trees, no repository; extracted with the time of
# extraction on every file.
set(copy ${OUT}/second-build-elsewhere/brisvane-sources)
file(MAKE_DIRECTORY ${copy})
run(sh -c "tar -C \"$1\" --exclude='./build*' --exclude=./.git -cf - . | tar -C \"$2\" -m -xf -"
  sh ${SOURCE_DIR} ${copy})
if(epoch)
  set(second_env SOURCE_DATE_EPOCH=${epoch})
else()
  set(second_env --unset=SOURCE_DATE_EPOCH)
endif()
build_and_pack(${copy} ${copy}/obj-build second ${second_env})

file(SHA256 ${first} first_sum)
file(SHA256 ${second} second_sum)
if(NOT first_sum STREQUAL second_sum)
  # Where they differ: the files inside that do, and in how many bytes.
  function(bytes_apart a b out)
    execute_process(COMMAND sh -c "cmp -l \"$1\" \"$2\" 2>/dev/null | wc -l" sh ${a} ${b}
      OUTPUT_VARIABLE count OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(${out} ${count} PARENT_SCOPE)
  endfunction()
  bytes_apart(${first} ${second} bytes)
  set(files)
  file(MAKE_DIRECTORY ${OUT}/unpacked)
  foreach(deb first second)
    run(dpkg-deb -R ${${deb}} ${OUT}/unpacked/${deb})
  endforeach()
  file(GLOB_RECURSE members RELATIVE ${OUT}/unpacked/first ${OUT}/unpacked/first/*)
  foreach(member IN LISTS members)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
      ${OUT}/unpacked/first/${member} ${OUT}/unpacked/second/${member} RESULT_VARIABLE same)
    if(NOT same EQUAL 0)
      bytes_apart(${OUT}/unpacked/first/${member} ${OUT}/unpacked/second/${member} member_bytes)
      list(APPEND files "${member} (${member_bytes} bytes)")
    endif()
  endforeach()
  string(JOIN ", " files ${files})
  fail("two clean builds of one commit differ in ${bytes} bytes: ${first} ${second}\n"
    "files that differ: ${files}")
endif()

if(epoch)
  # The archive's own members, then every file and directory inside the data.
  file(READ ${first} member_time OFFSET 24 LIMIT 12)
  string(STRIP "${member_time}" member_time)
  if(NOT member_time STREQUAL epoch)
    fail("the .deb's first member is dated ${member_time}, the commit ${epoch}")
  endif()
  execute_process(COMMAND date -u -d @${epoch} "+%Y-%m-%d %H:%M" OUTPUT_VARIABLE when OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC dpkg-deb -c ${first} OUTPUT_VARIABLE listing)
  string(REPLACE "\n" ";" listing "${listing}")
  foreach(entry IN LISTS listing)
    if(entry AND NOT entry MATCHES " ${when} ")
      fail("not dated ${when}, the commit's time: ${entry}")
    endif()
  endforeach()
endif()

# Kept when they differ, to look at.
if(NOT failed)
  file(REMOVE_RECURSE ${OUT})
endif()
