/*
 * Looks for the guide on disk and hands it to the system's browser. openUserGuide takes the first
 * readable file among the places userGuidePlaces lists, and asks for the list again only to name
 * the places in the warning. Nothing is kept between calls, so a guide put in place later is found
 * by the next one.
 */
#include "MainWindow/UserGuide.h"

#include "util/Log.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

// The build names the installed documentation folder relative to the
// installed program; a build without it knows only the place beside the
// program.
#ifndef TAM_GUIDE_FROM_PROGRAM
#define TAM_GUIDE_FROM_PROGRAM "."
#endif

namespace tam {

namespace {

const QString kGuideName = QStringLiteral("user-guide.html");

} // namespace

QStringList userGuidePlaces(const QString& programFolder)
{
    const QDir folder(programFolder);
    QStringList places;
    for (const QString& relative : {QStringLiteral("."), QStringLiteral(TAM_GUIDE_FROM_PROGRAM)}) {
        // The path is cleaned so that two spellings of one place compare equal. With the default
        // "." both rounds give the same path, and the list holds one entry.
        const QString place = QDir::cleanPath(folder.absoluteFilePath(relative + QLatin1Char('/') + kGuideName));
        if (!places.contains(place))
            places << place;
    }
    return places;
}

QString findUserGuide(const QString& programFolder)
{
    for (const QString& place : userGuidePlaces(programFolder)) {
        const QFileInfo file(place);
        if (file.isFile() && file.isReadable())
            return place;
    }
    return QString();
}

bool openUserGuide(const QString& programFolder)
{
    const QString guide = findUserGuide(programFolder);
    if (guide.isEmpty()) {
        const QStringList places = userGuidePlaces(programFolder);
        logLine(QStringLiteral("The user guide is missing: it belongs at %1.")
                    .arg(QDir::toNativeSeparators(places.join(QStringLiteral(" or ")))),
                LogLevel::Warning);
        return false;
    }
    // True means the system accepted the request, not that the page is on screen.
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(guide)))
        return true;
    logLine(QStringLiteral("No browser could open the user guide: %1").arg(QDir::toNativeSeparators(guide)),
            LogLevel::Warning);
    return false;
}

} // namespace tam
