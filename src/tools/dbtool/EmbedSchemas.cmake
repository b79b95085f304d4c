# cmake -DOUT=<file.cpp> -DSCHEMA_DIR=<dir> -P EmbedSchemas.cmake
# Writes the schema files into one source file, so the tool runs from any folder.
set(content "// Generated from the schema folder at build time; do not edit.\n#include \"SchemaFiles.h\"\n\nnamespace dbtool {\n\n")
foreach(name sqlite postgresql sqlserver)
  file(READ "${SCHEMA_DIR}/${name}.sql" text)
  string(APPEND content "const char* const kSchema_${name} = R\"korvane_schema(${text})korvane_schema\";\n")
endforeach()
string(APPEND content "\n}  // namespace dbtool\n")
file(WRITE "${OUT}.tmp" "${content}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
