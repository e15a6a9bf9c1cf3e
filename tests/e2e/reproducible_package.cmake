# SPDX-License-Identifier: MIT
# One commit packs to the same bytes: the .deb built twice, a second and more apart, is identical,
# and every time stamp in it is the last commit's.
#   cmake -D CPACK=... -D CONFIG=... -D OUT=... -D SOURCE_DIR=... -P reproducible_package.cmake
file(REMOVE_RECURSE ${OUT})
set(debs)
foreach(run 1 2)
  if(run EQUAL 2)
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1.5)  # so that "now" is another second
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=SOURCE_DATE_EPOCH
                          ${CPACK} -G DEB --config ${CONFIG} -B ${OUT}/${run}
    RESULT_VARIABLE result OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cpack failed: ${result}")
  endif()
  file(GLOB deb ${OUT}/${run}/*.deb)
  list(APPEND debs ${deb})
endforeach()
list(GET debs 0 first)
list(GET debs 1 second)
file(SHA256 ${first} first_sum)
file(SHA256 ${second} second_sum)
if(NOT first_sum STREQUAL second_sum)
  message(SEND_ERROR "two builds of one commit differ: ${first} ${second}")
endif()

execute_process(COMMAND git -C ${SOURCE_DIR} log -1 --format=%ct
  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status ERROR_QUIET)
if(status EQUAL 0 AND epoch MATCHES "^[0-9]+$")
  # The archive's own members, then every file and directory inside the data.
  file(READ ${first} member_time OFFSET 24 LIMIT 12)
  string(STRIP "${member_time}" member_time)
  if(NOT member_time STREQUAL epoch)
    message(SEND_ERROR "the .deb's first member is dated ${member_time}, the commit ${epoch}")
  endif()
  execute_process(COMMAND date -u -d @${epoch} "+%Y-%m-%d %H:%M" OUTPUT_VARIABLE when OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC dpkg-deb -c ${first} OUTPUT_VARIABLE listing)
  string(REPLACE "\n" ";" listing "${listing}")
  foreach(entry IN LISTS listing)
    if(entry AND NOT entry MATCHES " ${when} ")
      message(SEND_ERROR "not dated ${when}, the commit's time: ${entry}")
    endif()
  endforeach()
endif()
file(REMOVE_RECURSE ${OUT})
