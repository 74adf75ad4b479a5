# Peer: OpenVDB (Debian's libopenvdb-dev), for the benchmark only, run on one
# thread through TBB's global control.
find_library(OPENVDB_LIBRARY openvdb REQUIRED)
find_package(TBB REQUIRED CONFIG)
target_link_libraries(${target} PRIVATE ${OPENVDB_LIBRARY} TBB::tbb)
# OpenVDB names members foreach, which Qt's keyword macro would rewrite.
target_compile_definitions(${target} PRIVATE QT_NO_FOREACH)
