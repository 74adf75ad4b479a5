#include "MainWindow/BrushDefaults.h"

#include "input/BrushProperties.h"

namespace tam {

void installBrushDefaults()
{
    setBrushGroup({20, 21}, 0.1f, 0.0f, 0.0f);         // Add, Sub
    setBrushGroup({24, 25}, 1.0f, 0.0f, 0.0f);         // Deform, Deform Volume
    setBrushGroup({22, 23}, 1.0f, 0.5f, 0.1f);         // Clay, Scrape
    setBrushGroup({12, 13}, 1.0f, 0.7f, 0.3f);         // Chisel, Carve
    setBrushGroup({14, 15}, 0.03f, 0.0f, 0.0f);        // Crease, Ridge
    setBrushGroup({32, 31}, 0.3f, 0.0f, 0.0f);         // Pinch, Grow
    setBrushGroup({16, 17, 18, 19}, 0.1f, 0.0f, 0.0f); // the stamps
    setBrushGroup({34}, 1.0f, 0.5f, 0.05f);            // Flatten
    setBrushGroup({70}, 1.0f, 0.0f, 0.0f);             // the assemble-mode brush
    for (int id = 0; id <= 70; ++id)
        setBrushGroup({id}, 1.0f, 0.0f, 0.0f);
}

} // namespace tam
