// The record editor of the user reports: rows of the menu table whose command views an enquiry. A new
// report takes the next sequence number of the menu chosen for it and a menu item name made from both;
// changing the command saves the row and opens the report's definition; a statistics report cannot
// become another kind, nor another kind a statistics report. The row is written with its values as
// literals of the SQL renderer, and the update finds the row by the name it had when it was opened.
#pragma once

#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_IAppObject.h"
#include "platform/runtime/Event.h"
#include "platform/runtime/Object.h"
#include <QString>
#include <memory>

class ObjGeneral;
class QX_DataMembers;

namespace Clientbook {

class clsEditMenuItem : public rt::Object, public QX_IAppObject {
public:
    clsEditMenuItem();
    ~clsEditMenuItem() override;
    static std::shared_ptr<clsEditMenuItem> create() { return std::make_shared<clsEditMenuItem>(); }

    std::shared_ptr<ObjGeneral> mObj;  // the storage: table ZuRez_Menus, key MenuItem
    std::shared_ptr<QX_DataMembers> mFields;

    // The statements Update runs for the current values (the first an INSERT or an UPDATE, then the
    // function group's UPDATE when there is one).
    QStringList UpdateStatements();
    // The command as the row was opened (empty for a new row).
    const QString& KeptCommand() const { return keptCommand_; }

    // ---- QX_IAppObject
    void Bind(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& fieldsList,
              const std::shared_ptr<QX_IRecordset>& rs) override;
    rt::CollectionPtr CommandsList() override;
    void Delete() override;
    void Edit() override;
    std::shared_ptr<QX_DataMembers> Fields() override { return mFields; }
    void AddNew(const rt::CollectionPtr& Defaults) override;
    bool InsertMode() override;
    void Update() override;

    // The change rules of a member the user changed.
    void mFields_DataChanged(const QX_DataMemberPtr& Field);
    // The next sequence number of the chosen menu and the item name made from them; errors ignored.
    void MenuRule();
    // Refuses a change of report kind (18001, 18002), then saves the row and opens its definition.
    void CommandRule();

    QString className() const override { return QStringLiteral("clsEditMenuItem"); }
    const rt::MemberTable* memberTable() const override;

private:
    QX_DataMemberPtr member(const char* name) const;

    QString keptCommand_;
    QString openedMenuItemSql_;  // the SQL literal of MenuItem as opened or last written
    rt::Connection changed_;
};

}  // namespace Clientbook
