#include "image/ImageFile.h"

#include <QFileInfo>
#include <QString>

namespace tam {

bool isImageFile(const std::string& path)
{
    const QFileInfo info(QString::fromStdString(path));
    return info.exists() && info.isFile();
}

} // namespace tam
