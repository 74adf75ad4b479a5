#pragma once
// The one way the program asks the user for files and folders. Code that
// needs a path calls chooseFile or chooseFiles instead of QFileDialog's
// static functions; tests replace the chooser, so that the roads behind a
// file dialog run without a person.
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace tam {

enum class FileDialogKind {
    Open,     // one existing file
    OpenMany, // any number of existing files
    Save,     // a file to write
    Folder,   // an existing folder
};

struct FileRequest {
    FileDialogKind kind = FileDialogKind::Open;
    QWidget* parent = nullptr;
    QString caption;
    QString folder; // where the dialog starts; empty for the default
    QString filter; // "Name (*.a *.b);;Other (*.c)"; empty for every file
};

// Returns the chosen paths; none when the user cancelled.
using FileChooser = std::function<QStringList(const FileRequest&)>;

QStringList chooseFiles(const FileRequest& request);
// The first chosen path, or an empty string when cancelled.
QString chooseFile(const FileRequest& request);

// Makes chooser answer every request from now on; an empty function brings
// the dialogs back. Returns the chooser it replaces (empty for the dialogs).
// GUI thread only.
FileChooser setFileChooser(FileChooser chooser);

} // namespace tam
