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

}  // namespace QtHostServices
