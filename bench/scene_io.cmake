# Peer: OpenMesh (Debian's libopenmesh-dev), for the benchmark only.
find_package(OpenMesh REQUIRED)
target_link_libraries(${target} PRIVATE OpenMeshCore)
