# Turns a binary file into a C++ source holding its bytes as a constant array, so that the core
# library carries constant data without reading files at run time.
#   cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DSYMBOL=<name> -P embed_binary.cmake
# defines `const unsigned char <name>[]` and `const std::size_t <name>_size` in namespace
# brenmoorwick::embedded.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
get_filename_component(source_name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
  "// Generated at build time from ${source_name}; do not edit.\n"
  "#include <cstddef>\n"
  "namespace brenmoorwick::embedded {\n"
  "extern const unsigned char ${SYMBOL}[];\n"
  "extern const std::size_t ${SYMBOL}_size;\n"
  "const unsigned char ${SYMBOL}[] = {${bytes}};\n"
  "const std::size_t ${SYMBOL}_size = sizeof(${SYMBOL});\n"
  "}  // namespace brenmoorwick::embedded\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
