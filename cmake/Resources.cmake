# The built-in data is compiled in as two Qt resource sets, generated from the
# resources/ tree so that a new file there needs no change to the build:
#   "resources": fonts, icons, images, materials, environment, licence (all but shaders/)
#   "shaders":   everything under resources/shaders/, served as ":/shaders/..."
# The application font comes from Debian's fonts-inconsolata package.

find_file(TAM_INCONSOLATA_FONT
  NAMES Inconsolata.otf Inconsolata-Regular.ttf Inconsolata-Regular.otf
  PATHS /usr/share/fonts/truetype/inconsolata /usr/share/fonts/opentype/inconsolata
  NO_DEFAULT_PATH)
if(NOT TAM_INCONSOLATA_FONT)
  message(FATAL_ERROR "The Inconsolata font was not found: install the package fonts-inconsolata (scripts/install-deps.sh).")
endif()

# tam_write_qrc(<file> <alias1> <path1> <alias2> <path2> ...)
function(tam_write_qrc out_file)
  set(body "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/\">\n")
  set(args ${ARGN})
  list(LENGTH args n)
  set(i 0)
  while(i LESS n)
    list(GET args ${i} alias)
    math(EXPR j "${i} + 1")
    list(GET args ${j} path)
    string(APPEND body "  <file alias=\"${alias}\">${path}</file>\n")
    math(EXPR i "${i} + 2")
  endwhile()
  string(APPEND body "</qresource>\n</RCC>\n")
  file(WRITE "${out_file}.tmp" "${body}")
  file(COPY_FILE "${out_file}.tmp" "${out_file}" ONLY_IF_DIFFERENT)
endfunction()

set(_res "${PROJECT_SOURCE_DIR}/resources")
set(TAM_QRC_DIR "${PROJECT_BINARY_DIR}/qrc")

file(GLOB_RECURSE _all CONFIGURE_DEPENDS "${_res}/*")
list(FILTER _all EXCLUDE REGEX "/README[^/]*$")
set(_data "Fonts/Inconsolata-Regular.ttf" "${TAM_INCONSOLATA_FONT}")
set(_shaders "")
foreach(f IN LISTS _all)
  file(RELATIVE_PATH rel "${_res}" "${f}")
  if(rel MATCHES "^shaders/")
    list(APPEND _shaders "${rel}" "${f}")
  else()
    list(APPEND _data "${rel}" "${f}")
  endif()
endforeach()

tam_write_qrc("${TAM_QRC_DIR}/resources.qrc" ${_data})
tam_write_qrc("${TAM_QRC_DIR}/shaders.qrc" ${_shaders})
set(TAM_QRC_FILES "${TAM_QRC_DIR}/resources.qrc" "${TAM_QRC_DIR}/shaders.qrc")
