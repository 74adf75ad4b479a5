#pragma once
// The colour picker (a hue ring around a lightness/saturation triangle with
// three swatches and a hexadecimal field), the colour swatch that opens it,
// and a labelled swatch row. Colours travel as wvec4 (16 bits a channel) and
// bvec4 (8 bits a channel).
#include "math/Vector3.h"

#include <QColor>
#include <QLineEdit>
#include <QMetaType>
#include <QWidget>

#include <cstdint>

namespace tam {

struct bvec4 {
    uint8_t x = 0, y = 0, z = 0, w = 0;
    friend bool operator==(const bvec4& a, const bvec4& b)
    {
        return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
    }
    friend bool operator!=(const bvec4& a, const bvec4& b) { return !(a == b); }
};

} // namespace tam

Q_DECLARE_METATYPE(tam::wvec4)
Q_DECLARE_METATYPE(tam::bvec4)

class FlatLabel;

struct Hsl {
    float hue = 0.0f, saturation = 0.0f, lightness = 0.0f;
};

// Qt's HSL of the colour's red, green and blue (alpha ignored); an
// achromatic hue counts as 0.
Hsl wvec4ToHsl(const tam::wvec4& colour);

// The wheel's hexadecimal field: six digits under the mask "HH.HH.HH";
// Delete and Backspace never remove a digit (digits are overtyped).
class HexEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit HexEdit(const tam::bvec4& colour);

public Q_SLOTS:
    void getColor(tam::bvec4 rgb);
    void noSelection();
    void validText(QString s);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// A point of the wheel: x to the right from the left edge, y upwards from
// the bottom edge.
struct WheelPoint {
    float x = 0.0f, y = 0.0f;
};

// A fixed 256 x 256 HSL picker.
class ColorWheel : public QWidget {
    Q_OBJECT
public:
    explicit ColorWheel(const tam::wvec4& colour);

    HexEdit* hexEdit = nullptr;
    bool mouseDown = false, dragHue = false, dragTriangle = false;
    float hue = 0.0f, saturation = 0.0f, lightness = 0.0f;
    float initialHue = 0.0f, initialSaturation = 0.0f, initialLightness = 0.0f;
    WheelPoint center;
    WheelPoint triangle[3]; // apex, lower left, lower right
    float diameter = 0.0f, innerRadius = 0.0f, outerRadius = 0.0f, markerRadius = 0.0f;

    // The top of the triangle's column at lightness t.
    float columnTop(float t) const;

Q_SIGNALS:
    void change_rgb(tam::bvec4);
    void changeRGB(tam::wvec4);
    void changeColor(QColor);
    void clickedOutside();

public Q_SLOTS:
    void getColor(int color);
    void getColorString(QString s);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void computeGeometry();
    WheelPoint toWheel(const QPointF& position) const;
    QPointF toWidget(float x, float y) const;
    void setHsl(const Hsl& hsl);
    void hueFrom(const WheelPoint& p);
    bool pressTriangle(const WheelPoint& p);
    void dragInTriangle(const WheelPoint& p);
    // Repaints and sends the current colour out.
    void changed();
};

// A coloured rectangle; when clickable a left press opens a wheel popup that
// edits the colour live.
class ColorBox : public QWidget {
    Q_OBJECT
public:
    ColorBox(const tam::wvec4& colour, bool popupOnClick, bool frameWhenDisabled);

    tam::wvec4 color;
    bool popupOnClick = false;
    bool frameWhenDisabled = false;

Q_SIGNALS:
    void signalChangeColor(tam::wvec4);
    void pressed();

public Q_SLOTS:
    void slotChangeColor(tam::wvec4 RGB);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

// A label and a 12 x 12 clickable swatch. member is a slot signature as
// SLOT() makes it, taking a tam::wvec4.
class LabelColor : public QWidget {
    Q_OBJECT
public:
    LabelColor(const QString& text, const tam::wvec4& colour, const QObject* receiver, const char* member);

    FlatLabel* label = nullptr;
    ColorBox* box = nullptr;
};
