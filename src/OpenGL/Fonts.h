#pragma once
#include "OpenGL/Texture.h"
#include "math/Vector2.h"
#include "memory/Singleton.h"

#include <cstdint>
#include <string>

namespace tam {

// The glyph atlas of the heads-up text: characters 32 to 127 in three rows of
// 32 cells (the top row of the image holds 32..63), drawn where the red
// channel is not 0.
class Fonts : public Texture2D, public Singleton<Fonts> {
public:
    // Size of one glyph cell in pixels.
    vec2 CharSize;

    // Draws text with its first glyph's lower-left corner at position
    // (pixels from the lower-left corner of a target of targetSize).
    // ShaderDrawLetter must be current and the atlas enabled.
    void drawText(const std::string& text, vec2 position, vec2 targetSize, const uint8_t color[4]);

    // Gives up the GPU texture while a context is current; the pixels stay,
    // so the next use uploads them again.
    void releaseGL();
    // Whether the atlas has been made (without making it).
    static bool made();

    ~Fonts() override;

private:
    friend class Singleton<Fonts>;
    Fonts();
};

// Where and how the next heads-up line is printed.
struct TextCursor {
    float Width = 0;
    float Height = 0;
    uint8_t Color[4] = {0, 0, 0, 0};
    int Row = 0;
    int Column = 0; // in characters
};

// Draws text at the cursor and advances it: to the next row with newLine,
// else along the row.
void printLine(TextCursor& cursor, const std::string& text, bool newLine);

} // namespace tam
