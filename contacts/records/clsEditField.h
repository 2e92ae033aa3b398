// The record editor of the designed fields of an entity (rows of SetFields): a new field is placed
// between the field last opened and the entity's next one, a field name is checked as it is typed
// (it later becomes a column of the structure engine's statements), a type brings its width, format and
// the flags that fit it, and a field is not deleted while the system, a fax or e-mail feature or a
// user report relies on it. Storage is the engine's generic editor, without keys or stamps.
#pragma once

#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_IAppObject.h"
#include "platform/runtime/Event.h"
#include "platform/runtime/Object.h"
#include <QString>
#include <cstdint>
#include <memory>

class ObjGeneral;
class QX_DataMembers;

namespace Clientbook {

class clsEditField : public rt::Object, public QX_IAppObject {
public:
    clsEditField();
    ~clsEditField() override;
    static std::shared_ptr<clsEditField> create() { return std::make_shared<clsEditField>(); }

    std::shared_ptr<ObjGeneral> mObj;    // the storage: table SetFields, its key from the table's object
    std::int32_t LastSeq_No = 0;         // Seq_No of the field last opened or saved
    QString EntityName;                  // the entity whose fields are edited
    std::shared_ptr<QX_DataMembers> mFields;

    // The checks of a typed field name, for the field editor (fieldEditor) and the field-map editor.
    // openedName is the name the row had when opened (empty for a new row). Raises 19999 with the
    // editor's text, or 19997 for a name the data dictionary knows; a blank name passes.
    static void CheckFieldName(const QString& name, const QString& openedName, bool fieldEditor);
    // The form of a typed name alone (steps that need no database): the refusal's text, or empty when
    // the name is blank or one token of at most 64 letters (of any script, with their combining marks;
    // counted composed, DB_Object::nameFault), digits, "_" and "$" that does not begin with a digit and
    // holds no character that shows nothing (a Hangul filler). token receives the name as the token
    // reader reads it.
    static QString NameFormError(const QString& name, bool fieldEditor, QString* token = nullptr);
    // The name with every Unicode space (no-break, figure, ideographic, ...) as a blank: the name checks
    // read it so, and a stored name has none of them around it.
    static QString BlanksAsSpaces(const QString& name);
    // The form of a name taken as it is stored (from another database), which no editor trims: the
    // verdict and reason of NameFormError (the name read composed), and the plain refusal for blanks of
    // any kind around it.
    static QString StoredNameError(const QString& name);
    // The name as every check reads it and as it is kept: BlanksAsSpaces, then composed (Unicode's
    // form C), so that "Café" typed with a combining accent is the one name "Café".
    static QString ReadName(const QString& name);
    // Keeps the name of the changed Field member as ReadName gives it, without the blanks around it:
    // "City" and "City" followed by a no-break space, or a composed and a decomposed "Café", would be
    // two columns no one can tell apart.
    static void KeepName(const QX_DataMemberPtr& Field);
    // Whether text occurs, ignoring case, within the reserved words.
    static bool IsReservedWord(const QString& text);
    // The width a type brings (0: the width stays); fieldEditor false gives the field map's subset.
    static int WidthOfType(int type, bool fieldEditor);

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
    // hasList, Format and IncInFilter as the type allows; errors ignored.
    void ApplyTypeFlags();

    QString className() const override { return QStringLiteral("clsEditField"); }
    const rt::MemberTable* memberTable() const override;

private:
    QX_DataMemberPtr member(const char* name) const;
    // The value-list kinds the LovType drop-down offers.
    void OfferValueLists();
    void SaveChecks();
    void DeleteChecks();
    QString UserReportsUsing(const QString& field) const;

    QString openedName_;  // Field as the row was opened
    rt::Connection changed_;
};

}  // namespace Clientbook
