// The render flags the composition styles read from the bits of the normal
// target's w.
const int FLAG_BACK_FACE = 4;
const int FLAG_CURVE = 0x100000;

// Curves show in plain green in the shaded and matcap styles.
const vec4 CURVE_COLOR = vec4(0.0, 1.0, 0.0, 1.0);
