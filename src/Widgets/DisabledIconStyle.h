#pragma once
// Disabled icons that look disabled. The toolkit derives a disabled icon by
// mapping its grey levels onto a ramp through the palette's window colour;
// on that ramp white stays white, so the light icons of the dark tool bars
// looked as bright disabled as enabled.
#include <QImage>
#include <QProxyStyle>

class DisabledIconStyle : public QProxyStyle {
public:
    // Over the style that QStyleFactory makes for the key.
    explicit DisabledIconStyle(const QString& baseKey);

    QPixmap generatedIconPixmap(QIcon::Mode mode, const QPixmap& pixmap, const QStyleOption* option) const override;
};

// The disabled look of an icon image: grey, at a third of its opacity, so it
// recedes into light and dark backgrounds alike.
QImage disabledIconImage(const QImage& image);

// Makes the application's style a DisabledIconStyle over the style in force;
// nothing when it is one already. Icons are derived and cached when first
// drawn, so this runs before any window shows.
void useDisabledIconStyle();
