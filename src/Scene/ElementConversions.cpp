#include "Scene/ElementConversions.h"

#include "util/Assert.h"
#include "Scene/Elements/Mesh/Clay.h"
#include "Scene/Elements/Mesh/Cloth.h"

namespace tam {

namespace {

// A new T built from e's mesh form; the temporary mesh of a non-mesh
// element goes again.
template <class T>
T* convertTo(Element* e)
{
    Mesh* m = asMesh(e);
    if (!m)
        return nullptr;
    T* out = new T(*m);
    if (m != e)
        delete m;
    return out;
}

} // namespace

Mesh* asMesh(Element* e)
{
    TAM_ASSERT(e);
    return e->toMesh();
}

Mesh* copyAsMesh(Element* e)
{
    TAM_ASSERT(e);
    if (!e->hasMesh())
        return nullptr;
    Mesh* m = e->toMesh();
    return m == e ? m->clone() : m;
}

Clay* toClay(Element* e)
{
    TAM_ASSERT(e);
    return convertTo<Clay>(e);
}

Cloth* toCloth(Element* e)
{
    TAM_ASSERT(e);
    return convertTo<Cloth>(e);
}

} // namespace tam
