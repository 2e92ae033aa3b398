// A page of a details window or of a generated form: its caption, the names of the controls on it,
// the container that shows it, its title, menu and button-bar names, its enquiry and the results view
// that shows it. Public fields only; the refresh queue and the details view read them by name too.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/Object.h"
#include <QString>

class KGUI_FormPage : public rt::Object {
public:
    static std::shared_ptr<KGUI_FormPage> create() { return std::make_shared<KGUI_FormPage>(); }

    QString Caption;
    // Control names keyed by themselves; made on first use (AddControl).
    rt::CollectionPtr ControlNames;
    QString ContainerName;
    QString TitleName;
    QString MenuName;
    QString ButtonBarName;
    OP_DescriptionPtr desc;
    rt::ObjectPtr show;
    bool wasDisplayed = false;

    // Adds a control name once.
    void AddControl(const QString& name);
    bool HasControl(const QString& name) const;

    QString className() const override { return QStringLiteral("KGUI_FormPage"); }
    const rt::MemberTable* memberTable() const override;
};

using KGUI_FormPagePtr = std::shared_ptr<KGUI_FormPage>;
