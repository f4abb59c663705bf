# Writes a C++ source holding the text of one SQL file, so that the binaries
# carry the schema and the demo data and need no file beside them.
#
#   cmake -DIN=<file.sql> -DOUT=<file.cpp> -DNAME=<function> -P embed_sql.cmake
#
# The text goes in as bytes (not as a string literal), so no character of the
# file can end the literal early.
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Sixteen bytes a line keeps the generated file readable. CMake's regular
# expressions have no counted repetition, so the pattern is spelled out.
string(REPEAT "0x[0-9a-f][0-9a-f]," 16 line)
string(REGEX REPLACE "(${line})" "\\1\n  " bytes "${bytes}")
get_filename_component(source "${IN}" NAME)
file(WRITE "${OUT}.tmp"
"// Generated from ${source} by embed_sql.cmake. Do not edit.
#include <string_view>

namespace schema::embedded {

namespace {
const unsigned char kText[${size} + 1] = {
  ${bytes}0x00};
}  // namespace

// Declared where it is used (schema.cpp).
std::string_view ${NAME}();
std::string_view ${NAME}() { return {reinterpret_cast<const char*>(kText), ${size}}; }

}  // namespace schema::embedded
")
# Leave the file alone when the text is unchanged, so nothing rebuilds.
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
