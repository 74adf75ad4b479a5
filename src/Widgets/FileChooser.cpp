/*
 * Answers path requests with a replaceable function or, while none is set, with Qt's own dialogs.
 * The function sits in one static slot that starts empty; chooseFiles looks there on each call,
 * and chooseFile goes through chooseFiles, so a replacement covers both.
 */
#include "Widgets/FileChooser.h"

#include <QFileDialog>

#include <utility>

namespace tam {

namespace {

FileChooser& replacement()
{
    static FileChooser chooser;
    return chooser;
}

QStringList showDialog(const FileRequest& r)
{
    QString path;
    switch (r.kind) {
    case FileDialogKind::Open:
        path = QFileDialog::getOpenFileName(r.parent, r.caption, r.folder, r.filter);
        break;
    case FileDialogKind::OpenMany:
        return QFileDialog::getOpenFileNames(r.parent, r.caption, r.folder, r.filter);
    case FileDialogKind::Save:
        path = QFileDialog::getSaveFileName(r.parent, r.caption, r.folder, r.filter);
        break;
    case FileDialogKind::Folder:
        // Files stay visible while a folder is picked.
        path = QFileDialog::getExistingDirectory(r.parent, r.caption, r.folder, QFileDialog::Options());
        break;
    }
    // A cancelled dialog gives an empty path, which becomes an empty list rather than a list
    // holding one empty string.
    return path.isEmpty() ? QStringList() : QStringList{path};
}

} // namespace

QStringList chooseFiles(const FileRequest& request)
{
    const FileChooser& chooser = replacement();
    return chooser ? chooser(request) : showDialog(request);
}

QString chooseFile(const FileRequest& request)
{
    const QStringList paths = chooseFiles(request);
    return paths.isEmpty() ? QString() : paths.front();
}

FileChooser setFileChooser(FileChooser chooser)
{
    return std::exchange(replacement(), std::move(chooser));
}

} // namespace tam
