// What the program does around every prompt that waits for the user: the message box, the input box,
// the file dialog and the print dialogs of the host services, whichever service is installed. The
// framework puts its wait window aside for that time.
#pragma once

#include <functional>
#include <memory>

namespace rt {

class PromptScope {
public:
    // Called as a prompt is asked; what it answers is let go once the prompt is answered. Nothing
    // (the default) does nothing; resetting the host services leaves it.
    using Scope = std::function<std::shared_ptr<void>()>;
    static void Set(Scope scope);
    // Held while a prompt waits for the user.
    static std::shared_ptr<void> Enter();
};

}  // namespace rt
