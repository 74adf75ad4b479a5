/*
 * Wraps the application's style so that disabled icons appear as faint grey copies; once
 * useDisabledIconStyle has installed the proxy, generatedIconPixmap sends disabled pixmaps through
 * disabledIconImage.
 */
#include "Widgets/DisabledIconStyle.h"

#include <QApplication>

DisabledIconStyle::DisabledIconStyle(const QString& baseKey) : QProxyStyle(baseKey)
{
    // Other proxies without a base of their own make theirs by this name.
    setObjectName(baseKey);
}

QPixmap DisabledIconStyle::generatedIconPixmap(QIcon::Mode mode, const QPixmap& pixmap,
                                               const QStyleOption* option) const
{
    if (mode != QIcon::Disabled || pixmap.isNull())
        return QProxyStyle::generatedIconPixmap(mode, pixmap, option);
    QPixmap dimmed = QPixmap::fromImage(disabledIconImage(pixmap.toImage()));
    // Keeps a high-density icon at its logical size.
    dimmed.setDevicePixelRatio(pixmap.devicePixelRatio());
    return dimmed;
}

QImage disabledIconImage(const QImage& image)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const int grey = qGray(line[x]);
            // Integer arithmetic: alpha 255 becomes 255 * 35 / 100 = 89, and transparent pixels
            // stay at 0.
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) * 35 / 100);
        }
    }
    return out;
}

void useDisabledIconStyle()
{
    QStyle* current = QApplication::style();
    // A repeated call finds the proxy in place and does not wrap it again.
    if (!current || dynamic_cast<DisabledIconStyle*>(current))
        return;
    QApplication::setStyle(new DisabledIconStyle(current->objectName()));
}
