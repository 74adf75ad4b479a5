#pragma once
// The editor of one material: surface and light colour, alpha, thickness,
// roughness, metalness, the light multiplier and six render flags. It keeps
// a copy of the material and sends the whole copy with the bit of the field
// that changed through the hub's sendMaterial; whoever opened it connected
// the receiver. In apply-mask mode each value row also toggles whether the
// brush applies it, and the whole mask goes out through sendMask.
#include "Scene/Material.h"

#include <QWidget>

class ColorBox;
class ColorWheel;
class DoubleEdit;
class QPushButton;
class QTabWidget;

namespace tam {

class MaterialBox : public QWidget {
    Q_OBJECT
public:
    MaterialBox(const Material& material, int mask, bool maskMode);

    ColorWheel* wheelColor = nullptr;
    ColorWheel* wheelLight = nullptr;
    DoubleEdit* editAlpha = nullptr;
    DoubleEdit* editThick = nullptr;
    DoubleEdit* editRough = nullptr;
    DoubleEdit* editMetal = nullptr;
    QPushButton* buttonColor = nullptr;
    QPushButton* buttonLight = nullptr;
    QPushButton* buttonAlpha = nullptr;
    QPushButton* buttonThick = nullptr;
    QPushButton* buttonRough = nullptr;
    QPushButton* buttonMetal = nullptr;
    QPushButton* buttonLit = nullptr;
    QPushButton* buttonColorIsLight = nullptr;
    QPushButton* buttonContours = nullptr;
    QPushButton* buttonFeatures = nullptr;
    QPushButton* buttonTwoSided = nullptr;
    QPushButton* buttonFlipped = nullptr;
    QTabWidget* tabs = nullptr;
    ColorBox* boxColor = nullptr;
    ColorBox* boxLight = nullptr;
    DoubleEdit* editLightMultiplier = nullptr;
    int mask = 0;
    Material material;

    // The editor's percentages of the stored values and back, in single
    // precision, truncating towards zero.
    static double percentOfChannel(uint16_t channel);
    static double percentOfValue(int16_t value);

public Q_SLOTS:
    void change_color(tam::wvec4 v);
    void change_light(tam::wvec4 v);
    void change_alpha(double v);
    void change_thick(double v);
    void change_rough(double v);
    void change_metal(double v);
    void change_lit(bool v);
    void change_colorIsLight(bool v);
    void change_contours(bool v);
    void change_features(bool v);
    void change_twoSided(bool v);
    void change_flipped(bool v);
    void change_lightMultiplier(double v);
    void on_color(bool v);
    void on_light(bool v);
    void on_alpha(bool v);
    void on_thick(bool v);
    void on_rough(bool v);
    void on_metal(bool v);
    void on_lit(bool v);
    void on_colorIsLight(bool v);
    void on_contours(bool v);
    void on_features(bool v);
    void on_twoSided(bool v);
    void on_flipped(bool v);
    void slotColorLight();

private:
    void send(int bit);
    void changeFlag(int bit, bool v);
    void toggleMask(int bit, bool v, QWidget* editor);
    void enableForRenderStyle();
    void applyMaskMode(bool maskMode);
    void buildLayout(bool maskMode);
    void connectAll(bool maskMode);
};

} // namespace tam
