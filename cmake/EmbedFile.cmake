# Writes the bytes of INPUT into OUTPUT as a C++ array: `const unsigned char <NAME>Image[]`
# and `const size_t <NAME>Size`, at global scope.
#   cmake -DINPUT=file -DOUTPUT=file.cpp -DNAME=Name -P EmbedFile.cmake
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Sixteen bytes a line.
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " bytes "${bytes}")
file(WRITE ${OUTPUT}
"// Generated from ${INPUT} by EmbedFile.cmake: do not edit.\n"
"#include <cstddef>\n"
"extern const unsigned char ${NAME}Image[];\n"
"extern const size_t ${NAME}Size;\n"
"const unsigned char ${NAME}Image[] = {\n    ${bytes}0x00};\n"
"const size_t ${NAME}Size = ${size};\n")
