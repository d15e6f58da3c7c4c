# Runs a client of the library under valgrind memcheck: an invalid access, a definitely lost
# block or a failed check of the client fails, so a client that unloads the library proves that
# each unload gave back what its load took. With -DPOOL=kept the process ends with the library
# still loaded, and the C++ runtime's emergency exception pool inside it must still be held:
# freeing it at exit would pull it from under threads that may still be inside the library.
#   cmake [-DPOOL=kept] -P run_valgrind.cmake <program> [arguments...]
cmake_minimum_required(VERSION 3.25)

set(command)
set(after_script OFF)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE 1 ${last})
  if(after_script)
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} MATCHES "run_valgrind\\.cmake$")
    set(after_script ON)
  endif()
endforeach()

find_program(VALGRIND valgrind)
if(NOT VALGRIND)
  if("$ENV{BRENMOORWICK_REQUIRE_TOOLS}" STREQUAL "1")
    message(FATAL_ERROR "valgrind is required (BRENMOORWICK_REQUIRE_TOOLS=1) but not installed")
  endif()
  message("SKIPPED: valgrind is not installed")
  return()
endif()

# Inline frames are not needed to name the pool's allocation, and reading them again at every
# load of the library would take most of the run.
execute_process(
  COMMAND ${VALGRIND} --error-exitcode=99 --read-inline-info=no --leak-check=full
          --show-leak-kinds=definite,reachable --errors-for-leak-kinds=definite ${command}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE report)
message("${output}${report}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${command} under valgrind: exit status ${status}")
endif()

if(NOT POOL STREQUAL "kept")
  return()
endif()
# The allocation comes from the runtime's static constructor in its eh_alloc unit; a loss record
# is its header line with the stack lines after it, up to the empty line.
set(pool_held OFF)
set(in_record OFF)
string(REPLACE ";" "," report "${report}")
string(REPLACE "\n" ";" lines "${report}")
foreach(line IN LISTS lines)
  if(line MATCHES "bytes in .* blocks are still reachable in loss record")
    set(in_record ON)
  elseif(line MATCHES "^==[0-9]+== *$")
    set(in_record OFF)
  elseif(in_record AND line MATCHES "eh_alloc")
    set(pool_held ON)
  endif()
endforeach()
if(NOT pool_held)
  message(FATAL_ERROR "the emergency exception pool was freed at exit with the library loaded")
endif()
message("the emergency exception pool is still held at exit, as it should be")
