// The desktop's host services: message and input boxes, file dialog, event pump, clipboard and
// desktop open, each over Qt. The shell installs them at start; tests keep the scripted fakes.
#pragma once

#include <QString>

namespace rt {
struct FileDialogRequest;
}

namespace QtHostServices {

// Installs every Qt-backed host service in rt::HostServices.
void install();

// Where a file dialog opens: the request's folder when it exists, else the user's documents folder
// (the home folder when there is none), with the request's file name in it.
QString StartPath(const rt::FileDialogRequest& request);

// The old filter form "Name|pattern|Name|pattern" as Qt's "Name (pattern);;...": a name that already
// ends with its pattern in brackets ("All files (*.*)") keeps it once.
QString NameFilters(const QString& filter);

// The extension a save dialog gives a name typed without one, from a filter as Qt shows it
// ("Database files (*.mdb)" gives "mdb"); empty for "*.*", "*" and patterns with wildcards.
QString FilterSuffix(const QString& nameFilter);

// The least width in pixels of a message or input box whose title bar shows the title whole.
int TitleRoom(const QString& title);

}  // namespace QtHostServices
