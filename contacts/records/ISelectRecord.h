// What the customer editor asks of the record picker that offers possible duplicates of a new record:
// the window frmSelectRecord on screen, a scripted one in tests. The library installs the factory.
#pragma once

#include "datalib/expr/OP_Types.h"
#include <QString>
#include <functional>
#include <memory>

namespace Clientbook {

class ISelectRecord {
public:
    virtual ~ISelectRecord() = default;
    // Shows or hides the check box "Treat remaining records similarly" (hidden at first).
    virtual void setTreatSameVisible(bool visible) = 0;
    virtual bool TreatSameChecked() const = 0;
    // Lists the records of the entity that the fixed items select and waits for the user: raises 18000
    // "Request cancelled" unless the user chose a record or Create New.
    virtual void ShowList(const QString& entName, const OP_ExpressionsPtr& Fixed) = 0;
    // The chosen record's items ("Use this record"), or nothing (Create New).
    virtual OP_ExpressionsPtr Fixed() const = 0;

    using Factory = std::function<std::shared_ptr<ISelectRecord>()>;
    // A new picker from the installed factory; nothing when none is installed.
    static std::shared_ptr<ISelectRecord> Create();
    static void Install(Factory factory);
};

}  // namespace Clientbook
