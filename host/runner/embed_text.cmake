# Writes the text file IN as a C++ byte array into OUT, returned by kivrel::host::FUNC().
file(READ ${IN} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUT}
"// Generated from ${IN}; do not edit.\n#include <cstddef>\n#include <string_view>\n"
"namespace kivrel::host {\nnamespace {\nconst unsigned char kData[] = {${bytes} 0};\n}\n"
"std::string_view ${FUNC}() {\n"
"  return {reinterpret_cast<const char*>(kData), sizeof(kData) - 1};\n}\n}\n")
