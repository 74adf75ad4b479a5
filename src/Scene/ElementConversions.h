#pragma once

namespace tam {

class Clay;
class Cloth;
class Element;
class Mesh;

// Turning any element into a mesh, a clay or a cloth. The given element is
// never changed and keeps its owner; a clay or cloth is read back from the
// graphics card first, so the result has its sculpted shape. Each asserts
// that e is not null.

// e itself when it is a mesh; otherwise a new mesh owned by the caller, or
// null for an element without a mesh form.
Mesh* asMesh(Element* e);
// Always a new mesh owned by the caller, or null for an element without a
// mesh form.
Mesh* copyAsMesh(Element* e);
// A new clay (cloth) of e's mesh form, owned by the caller; null for an
// element without a mesh form, which the caller then refuses to convert.
Clay* toClay(Element* e);
Cloth* toCloth(Element* e);

} // namespace tam
