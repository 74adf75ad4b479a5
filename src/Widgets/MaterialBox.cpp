/*
 * Edits its own copy of a material and reports each change. A wheel, value editor or flag button
 * leads to a change slot, which writes one part of the copy and sends the whole material through
 * Communicate with a bit naming that part. In mask mode the name buttons also switch bits of mask,
 * which goes out by a separate signal. The constructor depends on its order: values and check
 * states are set before connectAll, so that opening the panel sends nothing.
 */
#include "Widgets/MaterialBox.h"

#include "OpenGL/Rendering.h"
#include "Scene/Communicate.h"
#include "Widgets/ColorWidgets.h"
#include "Widgets/DoubleEdit.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tam {

namespace {

// The panel's width in pixels, which buildLayout also shares out among the widgets of the switch
// row.
constexpr int kWidth = 256;

// The editor's setValue emits valueChanged even for an equal value, so this is for use before
// connectAll; afterwards each call would send the material.
void showValue(DoubleEdit* edit, double value)
{
    edit->setValue(value);
}

QPushButton* button(const QString& text, bool checkable = false)
{
    auto* b = new QPushButton(text);
    b->setCheckable(checkable);
    return b;
}

} // namespace

// Maps 0 to 0 and 65535 to 100. A channel of 32768 gives about 50.0008, which an editor rounds to
// 50.001.
double MaterialBox::percentOfChannel(uint16_t channel)
{
    return double(float(channel) / 65535.0f * 100.0f);
}

// Maps the signed range from -ValueLimit to ValueLimit onto 0 to 100: a stored 0 gives (0 + 1) *
// 50 = 50, and -ValueLimit gives 0.
double MaterialBox::percentOfValue(int16_t value)
{
    return double((float(value) / float(Material::ValueLimit) + 1.0f) * 50.0f);
}

MaterialBox::MaterialBox(const Material& material_, int mask_, bool maskMode)
{
    // 1. The wheels and the value editors; the construction values are the
    // values a right click restores.
    wheelColor = new ColorWheel(material_.Color);
    wheelLight = new ColorWheel(material_.Light);
    // The arguments are the value, its range and the change per dragged pixel, so ten pixels up
    // add one percent.
    editAlpha = new DoubleEdit(100.0, 0.0, 100.0, 0.1);
    editThick = new DoubleEdit(0.0, 0.0, 100.0, 0.1);
    editRough = new DoubleEdit(50.0, 0.0, 100.0, 0.1);
    editMetal = new DoubleEdit(50.0, 0.0, 100.0, 0.1);

    // 2. The buttons, the page switch, the swatches and the multiplier.
    buttonColor = button(QStringLiteral("Color"));
    buttonLight = button(QStringLiteral("Light"));
    buttonAlpha = button(QStringLiteral("Alpha"));
    buttonThick = button(QStringLiteral("Thick"));
    buttonRough = button(QStringLiteral("Rough"));
    buttonMetal = button(QStringLiteral("Metal"));
    buttonLit = button(QStringLiteral("Lit"));
    buttonColorIsLight = button(QStringLiteral("Color glows"));
    buttonContours = button(QStringLiteral("Contours"));
    buttonFeatures = button(QStringLiteral("Features"));
    buttonTwoSided = button(QStringLiteral("2-Sided"));
    buttonFlipped = button(QStringLiteral("Flipped"));
    tabs = new QTabWidget;
    boxColor = new ColorBox(material_.Color, false, false);
    boxLight = new ColorBox(material_.Light, false, false);
    editLightMultiplier = new DoubleEdit(1.0, 0.001, 1000.0, 1.0);

    // 3. The copies and the values shown; nothing is connected yet, so
    // opening the editor sends nothing.
    mask = mask_;
    // The editors round to three decimals, but this copy keeps the exact numbers until the user
    // changes the part in question.
    material = material_;
    showValue(editAlpha, percentOfChannel(material.Color.w));
    showValue(editThick, percentOfChannel(material.Light.w));
    showValue(editRough, percentOfValue(material.Rough));
    showValue(editMetal, percentOfValue(material.Metal));
    // In mask mode the multiplier stays at 1.0 and buildLayout hides it.
    if (!maskMode)
        showValue(editLightMultiplier, double(material.LightMultiplier));

    // 4 to 6.
    setStyleSheet(QStringLiteral("QPushButton { padding-left : 3px; }"));
    enableForRenderStyle();
    applyMaskMode(maskMode);

    // 7 and 8.
    setFixedWidth(kWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    tabs->setStyleSheet(
        QStringLiteral("QTabWidget::pane { border: none; margin: 0; padding: 0; }QTabBar::tab { height: 0; }"));
    buildLayout(maskMode);

    // 9.
    connectAll(maskMode);
}

// Leaves everything enabled under rsPBR. Under another style the colour, light and value controls
// are switched off; Contours and Features stay usable except under rsNormals, and the 2-Sided and
// Flipped buttons are not touched at all.
void MaterialBox::enableForRenderStyle()
{
    const RenderStyle style = Rendering::instance().RenderStyle;
    if (style == RenderStyle::rsPBR)
        return;
    for (QWidget* w :
         std::initializer_list<QWidget*>{boxColor, boxLight, wheelColor, wheelLight, editLightMultiplier, editAlpha,
                                         editThick, editRough, editMetal, buttonColor, buttonLight, buttonAlpha,
                                         buttonThick, buttonRough, buttonMetal, buttonLit, buttonColorIsLight})
        w->setEnabled(false);
    const bool outlines = style != RenderStyle::rsNormals;
    buttonContours->setEnabled(outlines);
    buttonFeatures->setEnabled(outlines);
}

// Gives the buttons their check states for one of two uses. In mask mode the six name buttons show
// the mask bits and the flag buttons stay plain; otherwise the flag buttons show the material's
// flags and the name buttons stay plain.
void MaterialBox::applyMaskMode(bool maskMode)
{
    if (maskMode) {
        const std::pair<QPushButton*, QWidget*> rows[] = {{buttonColor, wheelColor}, {buttonLight, wheelLight},
                                                          {buttonAlpha, editAlpha},  {buttonThick, editThick},
                                                          {buttonRough, editRough},  {buttonMetal, editMetal}};
        // Runs parallel to rows: entry i here is the bit for the button and editor in rows[i], so
        // both lists must keep the same order and length.
        const int bits[] = {Material::MaskColor, Material::MaskLight, Material::MaskAlpha,
                            Material::MaskThick, Material::MaskRough, Material::MaskMetal};
        for (int i = 0; i < 6; ++i) {
            const bool on = (mask & bits[i]) != 0;
            // Checkable first, because a button that is not checkable ignores setChecked.
            rows[i].first->setCheckable(true);
            rows[i].first->setChecked(on);
            // A part whose bit is clear cannot be edited until its button is clicked, which brings
            // toggleMask to enable it.
            rows[i].second->setEnabled(on);
        }
        return;
    }
    const std::pair<QPushButton*, int> flags[] = {
        {buttonLit, Material::Lit},           {buttonColorIsLight, Material::ColorIsLight},
        {buttonContours, Material::Contours}, {buttonFeatures, Material::Features},
        {buttonTwoSided, Material::TwoSided}, {buttonFlipped, Material::Flipped}};
    for (const auto& flag : flags) {
        flag.first->setCheckable(true);
        flag.first->setChecked((material.Flags & flag.second) != 0);
    }
}

// Stacks the wheel pages, the switch row, the value rows and, outside mask mode, the flag buttons.
// Adding a widget to a layout under this panel also hands it to the panel, which then deletes it.
void MaterialBox::buildLayout(bool maskMode)
{
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);

    auto* top = new QWidget;
    top->setStyleSheet(QStringLiteral("QWidget { background: #000; }"));
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setSpacing(0);
    topLayout->setContentsMargins(0, 0, 0, 0);
    // The page order matters: slotColorLight selects Color as index 0 and Light as index 1. The
    // tab bar has no height, so the switch row is how the user changes pages.
    tabs->addTab(wheelColor, QStringLiteral("Color"));
    tabs->addTab(wheelLight, QStringLiteral("Light"));
    topLayout->addWidget(tabs);

    // The switch row is exactly as wide as a wheel; the last widget takes
    // what the division leaves.
    std::vector<QWidget*> row = {buttonColor, boxColor, buttonLight};
    if (!maskMode) {
        row.push_back(editLightMultiplier);
        editLightMultiplier->setStyleSheet(QStringLiteral("QDoubleSpinBox { padding-left: 0; }"));
    }
    row.push_back(boxLight);
    auto* switchRow = new QHBoxLayout;
    switchRow->setSpacing(0);
    switchRow->setContentsMargins(0, 0, 0, 0);
    const int n = int(row.size());
    const int height = buttonColor->sizeHint().height();
    for (QWidget* w : row) {
        w->setFixedSize(kWidth / n, height);
        switchRow->addWidget(w);
    }
    // With five widgets each gets 256 / 5 = 51 pixels and the last 51 + 1 = 52, which makes 256
    // again. In mask mode four widgets get 64 each and nothing is left over.
    row.back()->setFixedSize(kWidth / n + kWidth % n, height);
    topLayout->addLayout(switchRow);
    outer->addWidget(top);

    auto* values = new QHBoxLayout;
    values->setSpacing(6);
    values->setContentsMargins(0, 0, 0, 0);
    auto* left = new QFormLayout;
    auto* right = new QFormLayout;
    for (QFormLayout* form : {left, right}) {
        form->setSpacing(2);
        form->setContentsMargins(0, 0, 0, 0);
        values->addLayout(form);
    }
    // The name buttons stand as the row labels, so in mask mode the label of a value is also its
    // switch.
    left->addRow(buttonRough, editRough);
    left->addRow(buttonMetal, editMetal);
    right->addRow(buttonAlpha, editAlpha);
    right->addRow(buttonThick, editThick);
    outer->addLayout(values);

    if (maskMode) {
        // The flag buttons and the multiplier are not part of the panel: they
        // go with it.
        for (QWidget* w : std::initializer_list<QWidget*>{buttonLit, buttonColorIsLight, buttonContours, buttonFeatures,
                                                          buttonTwoSided, buttonFlipped, editLightMultiplier}) {
            w->setParent(this);
            // Hidden explicitly, as a child that is not would appear together with the panel.
            w->hide();
        }
        return;
    }
    auto* flags = new QHBoxLayout;
    flags->setSpacing(6);
    flags->setContentsMargins(0, 0, 0, 0);
    auto* flagsLeft = new QVBoxLayout;
    auto* flagsRight = new QVBoxLayout;
    for (QVBoxLayout* column : {flagsLeft, flagsRight}) {
        column->setSpacing(0);
        column->setContentsMargins(0, 0, 0, 0);
        flags->addLayout(column);
    }
    flagsLeft->addWidget(buttonLit);
    flagsLeft->addWidget(buttonContours);
    flagsLeft->addWidget(buttonTwoSided);
    flagsRight->addWidget(buttonColorIsLight);
    flagsRight->addWidget(buttonFeatures);
    flagsRight->addWidget(buttonFlipped);
    outer->addLayout(flags);
}

// Connects the finished widgets. Slots of one signal run in the order of their connection, so
// moving lines here can change what the user sees first.
void MaterialBox::connectAll(bool maskMode)
{
    connect(wheelColor, &ColorWheel::changeRGB, boxColor, &ColorBox::slotChangeColor);
    connect(wheelLight, &ColorWheel::changeRGB, boxLight, &ColorBox::slotChangeColor);
    connect(editLightMultiplier, &DoubleEdit::valueChanged, this, &MaterialBox::change_lightMultiplier);
    connect(buttonColor, &QAbstractButton::pressed, this, &MaterialBox::slotColorLight);
    connect(buttonLight, &QAbstractButton::pressed, this, &MaterialBox::slotColorLight);
    connect(boxColor, &ColorBox::pressed, this, &MaterialBox::slotColorLight);
    connect(boxLight, &ColorBox::pressed, this, &MaterialBox::slotColorLight);
    // Opens the panel on the Color page. The signal is emitted instead of calling slotColorLight,
    // which looks at sender() and would take a direct call for a choice of Light.
    Q_EMIT boxColor->pressed();
    // After the swatches: a swatch shows a new colour before the material goes out.
    connect(wheelColor, &ColorWheel::changeRGB, this, &MaterialBox::change_color);
    connect(wheelLight, &ColorWheel::changeRGB, this, &MaterialBox::change_light);
    connect(editAlpha, &DoubleEdit::valueChanged, this, &MaterialBox::change_alpha);
    connect(editThick, &DoubleEdit::valueChanged, this, &MaterialBox::change_thick);
    connect(editRough, &DoubleEdit::valueChanged, this, &MaterialBox::change_rough);
    connect(editMetal, &DoubleEdit::valueChanged, this, &MaterialBox::change_metal);
    if (maskMode) {
        // In mask mode one click on Color or Light does two things: pressed brings up the page,
        // then clicked carries the new check state to the mask. Unlike toggled, clicked does not
        // fire when code sets the state.
        connect(buttonColor, &QAbstractButton::clicked, this, &MaterialBox::on_color);
        connect(buttonLight, &QAbstractButton::clicked, this, &MaterialBox::on_light);
        connect(buttonAlpha, &QAbstractButton::clicked, this, &MaterialBox::on_alpha);
        connect(buttonThick, &QAbstractButton::clicked, this, &MaterialBox::on_thick);
        connect(buttonRough, &QAbstractButton::clicked, this, &MaterialBox::on_rough);
        connect(buttonMetal, &QAbstractButton::clicked, this, &MaterialBox::on_metal);
    }
    // A button that is not checkable never toggles, so in mask mode these connections stay silent.
    connect(buttonLit, &QAbstractButton::toggled, this, &MaterialBox::change_lit);
    connect(buttonColorIsLight, &QAbstractButton::toggled, this, &MaterialBox::change_colorIsLight);
    connect(buttonContours, &QAbstractButton::toggled, this, &MaterialBox::change_contours);
    connect(buttonFeatures, &QAbstractButton::toggled, this, &MaterialBox::change_features);
    connect(buttonTwoSided, &QAbstractButton::toggled, this, &MaterialBox::change_twoSided);
    connect(buttonFlipped, &QAbstractButton::toggled, this, &MaterialBox::change_flipped);
}

// Sends the whole material each time; bit names the part that has just changed, either a Mask bit
// or a flag bit.
void MaterialBox::send(int bit)
{
    Q_EMIT Communicate::instance().sendMaterial(material, bit);
}

// Copies only x, y and z. The w of Color holds the alpha, which belongs to change_alpha and must
// survive a new colour.
void MaterialBox::change_color(wvec4 v)
{
    material.Color.x = v.x;
    material.Color.y = v.y;
    material.Color.z = v.z;
    send(Material::MaskColor);
}

// As with the colour, w is left alone: in Light it holds the thickness written by change_thick.
void MaterialBox::change_light(wvec4 v)
{
    material.Light.x = v.x;
    material.Light.y = v.y;
    material.Light.z = v.z;
    send(Material::MaskLight);
}

// The editor works in percent, while the material stores a 16-bit channel.
void MaterialBox::change_alpha(double v)
{
    material.Color.w = Material::channelFromPercent(float(v));
    send(Material::MaskAlpha);
}

void MaterialBox::change_thick(double v)
{
    material.Light.w = Material::channelFromPercent(float(v));
    send(Material::MaskThick);
}

// Roughness and metalness are signed values centred on 50 percent, so they need a different
// conversion from alpha and thickness.
void MaterialBox::change_rough(double v)
{
    material.Rough = Material::valueFromPercent(float(v));
    send(Material::MaskRough);
}

void MaterialBox::change_metal(double v)
{
    material.Metal = Material::valueFromPercent(float(v));
    send(Material::MaskMetal);
}

// Changes one bit and leaves the others: with flags 5, setting bit 2 gives 7 and clearing bit 4
// gives 1.
void MaterialBox::changeFlag(int bit, bool v)
{
    if (v)
        material.Flags |= bit;
    else
        material.Flags &= ~bit;
    // The flag bit itself tells listeners what changed; whether it is now set or clear has to be
    // read from the material sent with it.
    send(bit);
}

void MaterialBox::change_lit(bool v)
{
    changeFlag(Material::Lit, v);
}

void MaterialBox::change_colorIsLight(bool v)
{
    changeFlag(Material::ColorIsLight, v);
}

void MaterialBox::change_contours(bool v)
{
    changeFlag(Material::Contours, v);
}

void MaterialBox::change_features(bool v)
{
    changeFlag(Material::Features, v);
}

void MaterialBox::change_twoSided(bool v)
{
    changeFlag(Material::TwoSided, v);
}

void MaterialBox::change_flipped(bool v)
{
    changeFlag(Material::Flipped, v);
}

void MaterialBox::change_lightMultiplier(double v)
{
    // The editor's range of 0.001 to 1000 keeps the multiplier above zero.
    material.LightMultiplier = float(v);
    send(Material::MaskLightMultiplier);
}

// Switches one part in or out of the mask and lets its editor follow. The editor may be null for a
// bit without one. The material is neither changed nor sent.
void MaterialBox::toggleMask(int bit, bool v, QWidget* editor)
{
    if (editor)
        editor->setEnabled(v);
    if (v)
        mask |= bit;
    else
        mask &= ~bit;
    // The complete mask goes out, not just the bit that changed.
    Q_EMIT Communicate::instance().sendMask(mask);
}

void MaterialBox::on_color(bool v)
{
    toggleMask(Material::MaskColor, v, wheelColor);
}

void MaterialBox::on_light(bool v)
{
    toggleMask(Material::MaskLight, v, wheelLight);
}

void MaterialBox::on_alpha(bool v)
{
    toggleMask(Material::MaskAlpha, v, editAlpha);
}

void MaterialBox::on_thick(bool v)
{
    toggleMask(Material::MaskThick, v, editThick);
}

void MaterialBox::on_rough(bool v)
{
    toggleMask(Material::MaskRough, v, editRough);
}

void MaterialBox::on_metal(bool v)
{
    toggleMask(Material::MaskMetal, v, editMetal);
}

void MaterialBox::on_lit(bool v)
{
    toggleMask(Material::Lit, v, nullptr);
}

void MaterialBox::on_colorIsLight(bool v)
{
    toggleMask(Material::ColorIsLight, v, nullptr);
}

void MaterialBox::on_contours(bool v)
{
    toggleMask(Material::Contours, v, nullptr);
}

void MaterialBox::on_features(bool v)
{
    toggleMask(Material::Features, v, nullptr);
}

void MaterialBox::on_twoSided(bool v)
{
    toggleMask(Material::TwoSided, v, nullptr);
}

void MaterialBox::on_flipped(bool v)
{
    toggleMask(Material::Flipped, v, nullptr);
}

// Shows the page that belongs to the button or swatch pressed and darkens that page's button to
// match the black area around it. It relies on sender(), so it has to be reached through a signal.
void MaterialBox::slotColorLight()
{
    const QString dark = QStringLiteral("QPushButton { background: #000; }");
    const QString grey = QStringLiteral("QPushButton { background: #333; }");
    // Anything other than the two colour widgets counts as Light.
    const bool colour = sender() == buttonColor || sender() == boxColor;
    tabs->setCurrentIndex(colour ? 0 : 1);
    buttonColor->setStyleSheet(colour ? dark : grey);
    buttonLight->setStyleSheet(colour ? grey : dark);
}

} // namespace tam
