#pragma once
#include <deque>
#include <vector>

namespace tam {

class Mesh;

// The distance constraints that hold a cloth together, built from the mesh
// topology: every edge, the opposite corners of every polygon and the
// opposite neighbours around every vertex. pairs holds two vertex indices
// per constraint, each unordered pair once; perVertex (when given) the
// constraint indices of each vertex in increasing order.
void buildClothConstraints(const Mesh& mesh, std::vector<int>& pairs, std::vector<std::vector<int>>* perVertex);

// The current length of each constraint.
std::deque<float> clothRestLengths(const Mesh& mesh, const std::vector<int>& pairs);

} // namespace tam
