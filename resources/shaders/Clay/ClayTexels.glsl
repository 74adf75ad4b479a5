// Texel codes of the clay textures: a record reference is x | y << 14 in the
// referenced list's texture, with flag bits 28-31 (SHARP in bit 31, ANCHOR in
// bit 30); 0x0fffffff is no record, and a spare texel holds -1 everywhere.
#define NOFLAGS(x) ((x) & 0x0fffffff)
#define ENCODE(x) ivec2((x) & 0x3fff, ((x) >> 14) & 0x3fff)
#define INVALID(x) ((x) == -1)
#define NONE(x) (NOFLAGS(x) == 0x0fffffff)
#define SHARP(x) ((x) < 0)
#define ANCHOR(x) (((x) & 0x40000000) != 0)
// Longest walk around a face or a vertex; a damaged loop ends there.
#define MAX_WALK 4096
