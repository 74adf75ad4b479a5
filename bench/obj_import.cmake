# Peer: tinyobjloader (Debian's libtinyobjloader-dev), for the benchmark only.
find_package(tinyobjloader REQUIRED)
target_link_libraries(${target} PRIVATE tinyobjloader::tinyobjloader)
