# Checks a built brenmoorwick_ffi from the outside, with the binutils a user would use:
# it exports exactly the interface's thirteen functions, the C header declares exactly those,
# and the library needs nothing beyond the platform's C runtime.
#   cmake -DLIBRARY=<file> -DHEADER=<brenmoorwick.h> -DFORMAT=elf|pe -DNM=<nm> -DOBJDUMP=<objdump>
#         [-DCHECK_RUNTIME=OFF] -P check_library.cmake
cmake_minimum_required(VERSION 3.25)

set(expected
  brenmoorwick_convert brenmoorwick_export_datev_csv brenmoorwick_extract_xml_from_pdf
  brenmoorwick_free_buffer brenmoorwick_generate_zugferd_pdf brenmoorwick_last_error
  brenmoorwick_parse_to_json brenmoorwick_preset_json brenmoorwick_render_html
  brenmoorwick_validate_iban brenmoorwick_validate_json brenmoorwick_validate_leitweg_id
  brenmoorwick_version)

function(run_tool out)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${status}): ${err}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(expect_same what actual)
  list(SORT actual)
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "${what}:\n  got      ${actual}\n  expected ${expected}")
  endif()
  list(LENGTH actual n)
  message(STATUS "${what}: the ${n} names of the interface")
endfunction()

set(exported)
set(needed)
run_tool(dump ${OBJDUMP} -p ${LIBRARY})
string(REPLACE "\n" ";" dump_lines "${dump}")
if(FORMAT STREQUAL "elf")
  run_tool(symbols ${NM} -D --defined-only ${LIBRARY})
  string(REPLACE "\n" ";" lines "${symbols}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-fA-F]* *[A-Za-z] ([^ ]+)$")
      list(APPEND exported ${CMAKE_MATCH_1})
    endif()
  endforeach()
  foreach(line IN LISTS dump_lines)
    if(line MATCHES "^ *NEEDED +([^ ]+)")
      list(APPEND needed ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set(allowed "libc.so.6;libm.so.6;ld-linux-x86-64.so.2")
else()
  # The export table lists "[ordinal] name" under its name pointer table.
  set(in_names OFF)
  foreach(line IN LISTS dump_lines)
    if(line MATCHES "Ordinal/Name Pointer\\] Table")
      set(in_names ON)
    elseif(in_names AND line MATCHES "^[ \t]*\\[ *[0-9]+\\] ([^ ]+)$")
      list(APPEND exported ${CMAKE_MATCH_1})
    elseif(in_names AND line MATCHES "^[ \t]*$")
      set(in_names OFF)
    endif()
    if(line MATCHES "DLL Name: ([^ ]+)")
      string(TOLOWER "${CMAKE_MATCH_1}" dll)
      list(APPEND needed ${dll})
    endif()
  endforeach()
  set(allowed "kernel32.dll;msvcrt.dll")
endif()
expect_same("exports of ${LIBRARY}" "${exported}")

file(READ ${HEADER} header)
string(REGEX MATCHALL "BRENMOORWICK_API [A-Za-z][A-Za-z ]*\\*? ?brenmoorwick_[a-z_]+\\("
  declarations "${header}")
set(declared)
foreach(declaration IN LISTS declarations)
  string(REGEX MATCH "brenmoorwick_[a-z_]+" name "${declaration}")
  list(APPEND declared ${name})
endforeach()
expect_same("functions declared in ${HEADER}" "${declared}")

if(NOT DEFINED CHECK_RUNTIME OR CHECK_RUNTIME)
  foreach(library IN LISTS needed)
    if(NOT library IN_LIST allowed)
      message(FATAL_ERROR "${LIBRARY} needs ${library}; only ${allowed} are expected")
    endif()
  endforeach()
  message(STATUS "needs only: ${needed}")
endif()
