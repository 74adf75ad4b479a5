# Peer: CGAL's own constrained Delaunay triangulation, called directly.
find_package(CGAL REQUIRED)
target_link_libraries(${target} PRIVATE CGAL::CGAL)
