# Peer: CGAL's corefinement (Debian's libcgal-dev), called directly.
find_package(CGAL REQUIRED)
target_link_libraries(${target} PRIVATE CGAL::CGAL)
