# Common compile options of every target of ours.
add_library(tam_options INTERFACE)
target_compile_options(tam_options INTERFACE
  -Wall -Wextra -Wno-unused-parameter
  # Assertion reports name files relative to the source tree, not this
  # machine (the last matching map wins: sources under src/ drop that too).
  "-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/="
  "-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/src/="
)
if(TAM_WERROR)
  target_compile_options(tam_options INTERFACE -Werror)
endif()
if(TAM_SANITIZE)
  target_compile_options(tam_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
  target_link_options(tam_options INTERFACE -fsanitize=address,undefined)
endif()
