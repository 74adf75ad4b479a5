#pragma once
// The user guide that ships with the program: one HTML page, opened in the
// system's browser. It stands beside the program in the build tree and in
// the documentation folder once installed; both places are fixed relative
// to the program's own folder, so no outside input chooses the file opened.
#include <QString>
#include <QStringList>

namespace tam {

// The places the guide may stand, in the order they are tried.
QStringList userGuidePlaces(const QString& programFolder);
// The first of those places that holds a readable file; empty when none does.
QString findUserGuide(const QString& programFolder);
// Opens the guide in the system's browser. When the guide is missing or no
// browser takes it, the log line names the file and the call returns false.
bool openUserGuide(const QString& programFolder);

} // namespace tam
