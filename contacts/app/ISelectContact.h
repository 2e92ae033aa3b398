// What the command that makes a communication for one of several records asks of the contact picker:
// the window frmSelectContact on screen, a scripted one in tests. The library installs the factory.
#pragma once

#include "datalib/expr/OP_Types.h"
#include <functional>
#include <memory>

namespace Clientbook {

class ISelectContact {
public:
    virtual ~ISelectContact() = default;
    // Lists the main entity's records that the fixed items select and waits for the user: raises 18000
    // "Request cancelled" unless the user selected one.
    virtual void ShowList(const OP_ExpressionsPtr& Fixed) = 0;
    // The selected record's items.
    virtual OP_ExpressionsPtr Fixed() const = 0;

    using Factory = std::function<std::shared_ptr<ISelectContact>()>;
    // A new picker from the installed factory; nothing when none is installed.
    static std::shared_ptr<ISelectContact> Create();
    static void Install(Factory factory);
};

}  // namespace Clientbook
