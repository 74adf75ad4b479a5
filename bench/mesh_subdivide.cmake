# Peer: OpenSubdiv (Debian's libosd-dev), for the benchmark only. Its CMake
# package names a static library Debian does not ship, so find the parts.
find_library(OSD_CPU_LIBRARY NAMES osdCPU REQUIRED)
find_path(OSD_INCLUDE_DIR opensubdiv/far/topologyRefiner.h REQUIRED)
target_include_directories(${target} PRIVATE "${OSD_INCLUDE_DIR}")
target_link_libraries(${target} PRIVATE "${OSD_CPU_LIBRARY}")
