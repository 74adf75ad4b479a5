/*
 * Draws heads-up text one quad per character from a single atlas texture. printLine() turns a row
 * and column into a pixel position, drawText() turns that into shader offsets, and the cursor then
 * moves on. The atlas must be enabled before either is called, since drawText() passes its current
 * texture unit to the shader.
 */
#include "OpenGL/Fonts.h"

#include "OpenGL/Passes.h"
#include "OpenGL/Shader.h"

#include <cmath>

namespace tam {

namespace {
bool fontsMade = false;
} // namespace

Fonts::Fonts() : Texture2D(":/Fonts/fonts.png", true, GL_CLAMP_TO_EDGE, GL_LINEAR)
{
    // The pixels stay after the upload: the view gives the GPU texture up
    // when it goes, and a later view uploads it again.
    KeepData = true;
    // An atlas without a size gives zero-sized cells instead of negative ones.
    CharSize = vec2(float(width() > 0 ? width() : 0) / 32.0f, float(height() > 0 ? height() : 0) / 3.0f);
    fontsMade = true;
}

Fonts::~Fonts()
{
    fontsMade = false;
}

bool Fonts::made()
{
    return fontsMade;
}

void Fonts::releaseGL()
{
    disable();
    deleteTexture();
}

void Fonts::drawText(const std::string& text, vec2 position, vec2 targetSize, const uint8_t color[4])
{
    if (text.empty())
        return;
    // Half sizes map pixels to the -1..1 range: in a target 800 wide, x = 100 gives 100 / 400 - 1
    // = -0.75.
    const float a = targetSize.x * 0.5f, b = targetSize.y * 0.5f;
    Shader::setUniform1i("Image", unit);
    Shader::setUniform4f("color", float(color[0]) / 255.0f, float(color[1]) / 255.0f, float(color[2]) / 255.0f,
                         float(color[3]) / 255.0f);
    Shader::setUniform2f("texscale", 1.0f / 32.0f, 1.0f / 3.0f);
    Shader::setUniform2f("scale", CharSize.x / a, CharSize.y / b);
    float x = position.x;
    const float y = position.y;
    for (const char ch : text) {
        const int c = int(static_cast<unsigned char>(ch));
        if (c != ' ') {
            // Rows count from the bottom of the image, hence 2 minus the row. 'A' (65) is cell 33:
            // column 1, row 1. Codes must lie in 32..127 to hit a cell.
            const int col = (c - 32) % 32;
            const int row = 2 - (c - 32) / 32;
            // Glyphs snap to whole pixels, while x keeps its fraction so that rounding does not
            // add up along the line.
            const float X = std::round(x), Y = std::round(y);
            Shader::setUniform2f("offset", X / a - 1.0f, Y / b - 1.0f);
            Shader::setUniform2f("texoffset", float(col) / 32.0f, float(row) / 3.0f);
            drawQuad();
        }
        x += CharSize.x;
    }
}

void printLine(TextCursor& cursor, const std::string& text, bool newLine)
{
    Fonts& fonts = Fonts::instance();
    // Rows run downwards from the top: with Height 600 and cells 16 high, row 2 sits at 600 - (20
    // + 32) = 548.
    const vec2 position(8.0f + float(cursor.Column) * fonts.CharSize.x,
                        cursor.Height - (20.0f + float(cursor.Row) * fonts.CharSize.y));
    fonts.drawText(text, position, vec2(cursor.Width, cursor.Height), cursor.Color);
    if (newLine) {
        cursor.Row += 1;
        cursor.Column = 0;
    } else {
        cursor.Column += int(text.size());
    }
}

} // namespace tam
