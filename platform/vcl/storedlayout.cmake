# SPDX-License-Identifier: MIT
# A form's stored layout, compiled by uic into the ui_NAME.h its unit includes. A value uic cannot
# read it leaves out of the form with no more than a warning, and the form then quietly differs
# from its layout (first seen at the first resize): here any word from uic fails the build.
#   brisvane_stored_layout(TARGET Unit5.ui)
if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND ${UIC} --connections pmf -o ${OUT} ${IN}
    RESULT_VARIABLE status ERROR_VARIABLE said OUTPUT_VARIABLE said_too)
  if(NOT status EQUAL 0 OR NOT "${said}${said_too}" STREQUAL "")
    file(REMOVE ${OUT})
    message(FATAL_ERROR "uic would build ${IN} other than it is written:\n${said}${said_too}")
  endif()
  return()
endif()

function(brisvane_stored_layout target ui)
  get_filename_component(name ${ui} NAME_WE)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_layouts)
  set(out ${dir}/ui_${name}.h)
  file(MAKE_DIRECTORY ${dir})
  # Handlers are bound by compile-checked connections (--connections pmf).
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -D UIC=$<TARGET_FILE:Qt6::uic> -D IN=${CMAKE_CURRENT_SOURCE_DIR}/${ui} -D OUT=${out}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    DEPENDS ${ui} ${CMAKE_CURRENT_FUNCTION_LIST_FILE} Qt6::uic
    COMMENT "Compiling the stored layout ${ui}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
  target_include_directories(${target} PRIVATE ${dir})
  # A tree once built with AUTOUIC holds a ui_NAME.h of its own in the autogen directory, which
  # AUTOMOC puts first on the include path.
  file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/include/ui_${name}.h)
endfunction()
