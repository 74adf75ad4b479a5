#include "Scene/SafeSave.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

namespace tam {

SafeSave::SafeSave(const std::string& target) : target_(target)
{
    // Same folder as the target, so that the final rename stays within one
    // file system and replaces the target in one step.
    QTemporaryFile file(QString::fromStdString(target) + QStringLiteral(".XXXXXX"));
    file.setAutoRemove(false);
    if (file.open()) {
        temporary_ = file.fileName().toStdString();
        file.close();
    }
}

SafeSave::~SafeSave()
{
    if (!committed_ && !temporary_.empty())
        QFile::remove(QString::fromStdString(temporary_));
}

bool SafeSave::commit()
{
    if (temporary_.empty() || committed_)
        return false;
    const QString target = QString::fromStdString(target_);
    const QString temporary = QString::fromStdString(temporary_);
    // Temporary files are private to their owner; the saved file gets the
    // permissions of the file it replaces, or the usual ones of a new file.
    const QFileInfo info(target);
    const QFileDevice::Permissions permissions = info.exists() ? info.permissions()
                                                               : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                     QFileDevice::ReadUser | QFileDevice::WriteUser |
                                                                     QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QFile::setPermissions(temporary, permissions);
    std::error_code error;
    std::filesystem::rename(std::filesystem::u8path(temporary_), std::filesystem::u8path(target_), error);
    if (error)
        return false;
    committed_ = true;
    return true;
}

} // namespace tam
