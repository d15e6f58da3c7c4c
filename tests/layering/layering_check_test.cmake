# Runs the layering check on a small core that breaks each rule once, and on the real core, which
# must pass. Given CHECK_SCRIPT, ORDER_FILE, FIXTURE_DIR and CORE_DIR.

execute_process(
  COMMAND "${CMAKE_COMMAND}" -DCORE_DIR=${FIXTURE_DIR} -DORDER_FILE=${ORDER_FILE}
          -P "${CHECK_SCRIPT}"
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(out "${out}${err}")
if(result EQUAL 0)
  message(FATAL_ERROR "the check passed a core that includes upwards:\n${out}")
endif()
foreach(expected
    "include/brenmoorwick/text.hpp: module 'text' includes 'model', which stands above it"
    "src/model/read.cpp: module 'model' includes text/fold.hpp, a private header of 'text'"
    "include/brenmoorwick/widget.hpp: module 'widget' is not in the module order")
  string(FIND "${out}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing finding \"${expected}\" in:\n${out}")
  endif()
endforeach()
foreach(unexpected "src/text/text.cpp" "include/brenmoorwick/model.hpp")
  string(FIND "${out}" "${unexpected}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "a file that keeps the rules was refused (${unexpected}):\n${out}")
  endif()
endforeach()

execute_process(
  COMMAND "${CMAKE_COMMAND}" -DCORE_DIR=${CORE_DIR} -DORDER_FILE=${ORDER_FILE}
          -P "${CHECK_SCRIPT}"
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${out}${err}")
endif()
