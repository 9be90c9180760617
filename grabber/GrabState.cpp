/*
 * Stateless helpers for the grabber window: status text, check boxes turned into option flags, and
 * one log line per finished item.
 */
#include "grabber/GrabState.h"

#include <QDir>

QString TGrabState::StatusText(bool busy) {
    return busy ? QStringLiteral("Grabbing...") : QStringLiteral("Ready");
}

TclGrabOptions TGrabState::OptionsFrom(bool grabAll, bool grabImages, bool grabData) {
    TclGrabOptions options;
    if (grabAll)
        options |= gaGrabAll;
    if (grabImages)
        options |= gaGrabImages;
    if (grabData)
        options |= gaGrabData;
    return options;
}

// Stored items show their local file with native separators, failed items show their error, and
// any other item shows only its URL.
QString TGrabState::LogLine(const TclDownLoadItem& item) {
    if (item.Stored)
        return item.URL + QStringLiteral(" -> ") + QDir::toNativeSeparators(item.LocalFile);
    if (!item.ErrorText.isEmpty())
        return item.URL + QStringLiteral(" (not stored: ") + item.ErrorText + QLatin1Char(')');
    return item.URL;
}
