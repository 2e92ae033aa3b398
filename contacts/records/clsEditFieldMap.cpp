/*
 * Edits the rows of the field map table by handing loading, saving and deleting to a generic
 * storage object and adding rules for changed members. Bind has to run first: it fetches the
 * member list and connects its DataChanged event, which leads to mFields_DataChanged. Edit and
 * AddNew set the opened name against which a typed field name is later checked. A refused name is
 * reported to the user and marked on its member instead of being thrown to the caller.
 */
#include "contacts/records/clsEditFieldMap.h"

#include "contacts/app/modGlobals.h"
#include "contacts/records/RecordValues.h"
#include "contacts/records/clsEditField.h"
#include "datalib/engine/ObjGeneral.h"
#include "datalib/engine/QX_AppObjectMembers.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"

namespace Clientbook {

clsEditFieldMap::clsEditFieldMap() : mObj(ObjGeneral::create())
{
    mObj->tableName = QStringLiteral("SetMapping");
    // No key name: a row is found by the table's own key, its map, entity and field. A field is in many
    // maps (the "email" map of the enquiry e-mails shares fields with the customer import), and a row
    // found by its field alone would change them all.
    mObj->entName.clear();
    mObj->CanAddNew = false;
    mObj->insMissing = true;
    mObj->Protected = rt::Collection::create(rt::Collection::Policy::Lenient);
    for (const char* name : {"Map", "Field", "Entity"})
        mObj->Protected->Add(rt::Variant(QLatin1String(name)), QLatin1String(name));
}

clsEditFieldMap::~clsEditFieldMap() { changed_.disconnect(); }

void clsEditFieldMap::Bind(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& fieldsList,
                           const std::shared_ptr<QX_IRecordset>& rs)
{
    // Disconnected before the storage binds again, so the rules do not run for the earlier member
    // list and a repeated Bind does not leave two connections.
    changed_.disconnect();
    mObj->Bind(desc, fieldsList, rs);
    mFields = mObj->Fields();
    if (!mFields)
        return;
    // The handler holds a weak pointer because this object keeps the member list through mFields,
    // and a strong one could keep both alive for good. shared_from_this needs an object owned by a
    // shared_ptr, as create() makes it.
    std::weak_ptr<clsEditFieldMap> self = std::static_pointer_cast<clsEditFieldMap>(shared_from_this());
    changed_ = mFields->DataChanged.connect([self](const QX_DataMemberPtr& m) {
        if (auto s = self.lock())
            s->mFields_DataChanged(m);
    });
}

rt::CollectionPtr clsEditFieldMap::CommandsList() { return mObj->CommandsList(); }
void clsEditFieldMap::Delete() { mObj->Delete(); }
bool clsEditFieldMap::InsertMode() { return mObj->InsertMode(); }
void clsEditFieldMap::Update() { mObj->Update(); }

void clsEditFieldMap::Edit()
{
    mObj->Edit();
    // Read after the storage has opened the row. Without a Field member the name is empty, which
    // the check takes for a new row.
    const QX_DataMemberPtr name = mFields ? mFields->item("Field") : nullptr;
    openedName_ = name ? RecordValues::text(name->Value()) : QString();
}

void clsEditFieldMap::AddNew(const rt::CollectionPtr& Defaults)
{
    mObj->AddNew(Defaults);
    openedName_.clear();
}

void clsEditFieldMap::mFields_DataChanged(const QX_DataMemberPtr& Field)
{
    if (!Field || !mFields)
        return;
    if (RecordValues::same(Field->Name(), QStringLiteral("Field"))) {
        try {
            clsEditField::CheckFieldName(RecordValues::text(Field->Value()), openedName_, false);
        } catch (const rt::RuntimeError& e) {
            modGlobals::ShowMessage(e.description(), rt::vbOKOnly);
            // The refused name stays in the member, marked as an error, and the return keeps it
            // from reaching the caption.
            Field->setIsError(true);
            Field->RefreshScreen();
            return;
        }
        // Tidied before the next step copies it, so the caption receives the name in the form in
        // which it is kept.
        clsEditField::KeepName(Field);
        rt::runIgnoringErrors({
            [&] {
                if (const QX_DataMemberPtr caption = mFields->item("Field_Name")) {
                    caption->setValue(Field->Value());
                    caption->RefreshScreen();
                }
            },
            [&] {
                if (const QX_DataMemberPtr entity = mFields->item("Entity"))
                    entity->RefreshScreen();
            },
        });
        return;
    }
    if (RecordValues::same(Field->Name(), QStringLiteral("Type"))) {
        const int type = int(RecordValues::number(Field->Value()));
        rt::runIgnoringErrors({
            [&] {
                const QX_DataMemberPtr format = mFields->item("Format");
                // Only a blank format is filled: for type 7, two spaces become "$0", while "0.00"
                // stays.
                if (type == 7 && format && RecordValues::text(format->Value()).trimmed().isEmpty()) {
                    format->setValue(rt::Variant(QStringLiteral("$0")));
                    format->RefreshScreen();
                }
            },
            [&] {
                const int width = clsEditField::WidthOfType(type, false);
                const QX_DataMemberPtr m = mFields->item("Width");
                // A width of 0 means the type brings none, so the present one stays; any other
                // replaces what was entered. The value is narrowed to 16 bits, so it must not
                // exceed 32767.
                if (width > 0 && m) {
                    m->setValue(rt::Variant(std::int16_t(width)));
                    m->RefreshScreen();
                }
            },
        });
    }
}

const rt::MemberTable* clsEditFieldMap::memberTable() const
{
    // Built at the first call and shared by all instances, so the getters take the object as a
    // parameter.
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using E = clsEditFieldMap;
        t.property<E>("mObj", [](E& s) { return rt::Variant(rt::ObjectPtr(s.mObj)); });
        t.property<E>("mFields", [](E& s) { return s.mFields ? rt::Variant(rt::ObjectPtr(s.mFields)) : rt::Variant::nothing(); });
        QX_AppObjectMembers::Publish<E>(t);
        return t;
    }();
    return &table;
}

}  // namespace Clientbook
