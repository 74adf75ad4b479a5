# Common compile options of every target of ours.
add_library(tam_options INTERFACE)
target_compile_options(tam_options INTERFACE
  -Wall -Wextra -Wshadow -Wno-unused-parameter
  # Assertion reports name files relative to the source tree, not this
  # machine (the last matching map wins: sources under src/ drop that too).
  "-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/="
  "-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/src/="
)
if(TAM_WERROR)
  target_compile_options(tam_options INTERFACE -Werror)
endif()
if(TAM_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TAM_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  target_compile_options(tam_options INTERFACE -fsanitize=fuzzer-no-link -gline-tables-only)
endif()
if(TAM_FUZZ OR TAM_SANITIZE)
  target_compile_options(tam_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
  target_link_options(tam_options INTERFACE -fsanitize=address,undefined)
endif()

# moc runs again when the globbed source list changes; otherwise a newly added
# header with Q_OBJECT is only seen after its generator's stamp goes stale.
function(tam_autogen_follows_sources target)
  string(REPLACE ";" "\n" listing "${ARGN}")
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt")
  set(old "")
  if(EXISTS "${list_file}")
    file(READ "${list_file}" old)
  endif()
  if(NOT old STREQUAL "${listing}\n")
    file(WRITE "${list_file}" "${listing}\n")
    file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp")
  endif()
endfunction()
