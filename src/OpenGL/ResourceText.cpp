/*
 * Loads text through QFile, so Qt resource paths work like ordinary file paths.
 */
#include "OpenGL/ResourceText.h"

#include <QFile>

namespace tam {

QString readResourceText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace tam
