// The contract of a record editor: bound to an enquiry, its field list and the record set a window
// shows, it loads the current row for editing, prepares a new row, writes it and deletes rows. The
// generic editor of the engine and the entity editors of the application libraries implement it; the
// application object hands one out for "GetAppObject".
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Collection.h"
#include <memory>

class QX_IRecordset;
class QX_DataMembers;

class QX_IAppObject {
public:
    virtual ~QX_IAppObject() = default;

    // Binds the editor to an enquiry, its field list and the record set whose current row it edits.
    virtual void Bind(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& fieldsList,
                      const std::shared_ptr<QX_IRecordset>& rs) = 0;
    // The editing commands now possible (texts).
    virtual rt::CollectionPtr CommandsList() = 0;
    // Deletes the current row.
    virtual void Delete() = 0;
    // Loads the current row for editing.
    virtual void Edit() = 0;
    // The members being edited.
    virtual std::shared_ptr<QX_DataMembers> Fields() = 0;
    // Prepares a new row; Defaults holds values keyed by member name (or nothing).
    virtual void AddNew(const rt::CollectionPtr& Defaults) = 0;
    // True while a new row is being prepared.
    virtual bool InsertMode() = 0;
    // Writes the row.
    virtual void Update() = 0;
};

using QX_IAppObjectPtr = std::shared_ptr<QX_IAppObject>;
