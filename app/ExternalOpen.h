#pragma once
// Addresses that come from outside the window: the program's argument and what a second
// start hands over (a link clicked in another program when Quillmoor is the default
// browser). Each opens in a new tab, and the window comes to the front.
#include <QString>
#include <QStringList>

class TfrmQuillmoor;

void OpenFromOutside(TfrmQuillmoor& window, const QString& address);

// The one address or file of a command line (program name first); options are skipped.
QString FirstArgument(const QStringList& arguments);
