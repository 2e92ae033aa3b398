/*
 * Loads customer rows through an inner clsObjGeneral, making up a display name for a row that has
 * none. Update first runs FillDisplayName on the member set shared with the storage, then chooses
 * between the storage's ordinary write and a forced add. The forced add keeps nameless customers
 * apart where the display name is what identifies a row.
 */
#include "contacts/records/clsLoadCustomer.h"

#include "common/Proc.h"
#include "contacts/app/LibraryState.h"
#include "contacts/records/RecordValues.h"
#include "contacts/records/clsObjGeneral.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/QX_AppObjectMembers.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Expressions.h"
#include "platform/runtime/RuntimeError.h"

namespace Clientbook {

clsLoadCustomer::clsLoadCustomer() : mObj(clsObjGeneral::create())
{
    const QString main = LibraryState::instance().MainEntityName();
    mObj->setEntName(main);
    // The same start as a record typed in or loaded from a workbook.
    mObj->setNewRecordDefaults(true);
    // Rows are replaced by their display name when the entity has one.
    if (const DB_ObjectPtr object = RecordValues::dbObject(main))
        if (object->Fields() && object->Fields()->toString().contains(main + QStringLiteral("_Name"), Qt::CaseInsensitive))
            mObj->setInsOrReplace(true);
}

clsLoadCustomer::~clsLoadCustomer() = default;

void clsLoadCustomer::Bind(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& fieldsList,
                           const std::shared_ptr<QX_IRecordset>& rs)
{
    mObj->Bind(desc, fieldsList, rs);
    // The set is shared with the storage, not copied here, so a display name filled in later is in
    // the storage's own members.
    mFields = mObj->Fields();
}

rt::CollectionPtr clsLoadCustomer::CommandsList() { return mObj->CommandsList(); }
void clsLoadCustomer::Delete() { mObj->Delete(); }
void clsLoadCustomer::Edit() { mObj->Edit(); }
void clsLoadCustomer::AddNew(const rt::CollectionPtr& Defaults)
{
    mObj->AddNew(Defaults);
}
bool clsLoadCustomer::InsertMode() { return mObj->InsertMode(); }

void clsLoadCustomer::Update()
{
    const QString nameMember = LibraryState::instance().MainEntityName() + QStringLiteral("_Name");
    const rt::CollectionPtr uid = mObj->uid();
    // FillDisplayName stands first so that it runs for each row, whatever the other tests give.
    // The ordinary write serves a row with a real name, a match already set by the caller, or a
    // unique key without the display name.
    if (!FillDisplayName() || mObj->HasMatch() || !uid || !uid->Exists(nameMember)) {
        mObj->Update();
        return;
    }
    // An empty condition adds the row.
    mObj->setMatch(QString());
    try {
        mObj->Update();
    } catch (...) {
        // The empty condition must not outlive this row, even a failed one, or HasMatch would send
        // the following rows past the choice above.
        mObj->ClearMatch();
        throw;
    }
    mObj->ClearMatch();
}

// Returns true only when the placeholder "unknown" was chosen. A name the row gives itself, even
// that same word, returns false and is matched as usual.
bool clsLoadCustomer::FillDisplayName()
{
    // Declared outside the step so that its early return, for a missing member or a name already
    // given, leaves false.
    bool unknown = false;
    rt::tryRun([&] {
        const QX_DataMemberPtr name = mFields ? mFields->item(LibraryState::instance().MainEntityName() + QStringLiteral("_Name")) : nullptr;
        if (!name || !Proc::IsBlank(name->Value(), Proc::Flavour::Contacts))
            return;
        // Blank parts are skipped, so "Dr", blank and "Lee" give "Dr Lee" with a single space.
        QStringList parts;
        for (const char* part : {"CNSalutation", "CNFirstName", "CNLastName"})
            if (const QX_DataMemberPtr m = mFields->item(part))
                if (!Proc::IsBlank(m->Value(), Proc::Flavour::Contacts))
                    parts << RecordValues::text(m->Value()).trimmed();
        QString display = parts.join(QLatin1Char(' ')).trimmed();
        // The email stands in only when all three name parts are blank.
        if (display.isEmpty())
            if (const QX_DataMemberPtr email = mFields->item("email"))
                if (!Proc::IsBlank(email->Value(), Proc::Flavour::Contacts))
                    display = RecordValues::text(email->Value()).trimmed();
        unknown = display.isEmpty();
        name->setValue(rt::Variant(unknown ? QStringLiteral("unknown") : display));
    });
    return unknown;
}

const rt::MemberTable* clsLoadCustomer::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using L = clsLoadCustomer;
        t.property<L>("mObj", [](L& s) { return rt::Variant(rt::ObjectPtr(s.mObj)); });
        t.property<L>("mFields", [](L& s) { return s.mFields ? rt::Variant(rt::ObjectPtr(s.mFields)) : rt::Variant::nothing(); });
        QX_AppObjectMembers::Publish<L>(t);
        return t;
    }();
    return &table;
}

}  // namespace Clientbook
