// The desktop's host services: message and input boxes, file dialog, event pump, clipboard and
// desktop open, each over Qt. The shell installs them at start; tests keep the scripted fakes.
#pragma once

namespace QtHostServices {

// Installs every Qt-backed host service in rt::HostServices.
void install();

}  // namespace QtHostServices
