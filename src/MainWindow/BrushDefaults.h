#pragma once

namespace tam {

// The records of brush ids 0 to 70 with their start values; variants of one
// brush share a record.
void installBrushDefaults();

} // namespace tam
