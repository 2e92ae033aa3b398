// The generic record editor: bound to one table of the dictionary's database objects and to the record
// set a window shows, it loads the current row for editing, prepares a new row, checks unique keys,
// stamps the time and the user of a change, writes the row with an UPDATE or INSERT built from the
// changed members, reads back the key the database gave a new row, and deletes rows.
//
// Values reach the statements only as literals written by the SQL renderer; names only when they
// are plain identifiers (quoted otherwise). An UPDATE or DELETE runs only with a where text that
// names every key column of the row.
#pragma once

#include "datalib/engine/QX_IAppObject.h"
#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/Object.h"
#include <QString>
#include <QVector>
#include <memory>

class QX_DataMember;
class QX_DataMembers;
class QX_Field;
class QX_IRecordset;

class ObjGeneral : public rt::Object, public QX_IAppObject {
public:
    // Every command allowed; the duplicate check on when the dictionary's QXVersion is above 20105.
    ObjGeneral();
    ~ObjGeneral() override;
    static std::shared_ptr<ObjGeneral> create() { return std::make_shared<ObjGeneral>(); }

    // ---- Public fields
    std::shared_ptr<QX_IRecordset> mRs;           // the record set of the window
    int Mode = 0;                                 // 0 nothing, 1 editing, 2 adding
    QString entName;                              // the entity's key column, when it has one
    rt::CollectionPtr fieldsList;                 // the table's column names (set by Bind)
    rt::CollectionPtr Uid;                        // the key columns of a row
    rt::CollectionPtr Old_Values;                 // the values at Edit (empty texts at AddNew), by name
    bool isUpdateable = false;                    // every key column is known
    QString tableName;                            // a name in QX_LibGlobals::DB_Objects
    bool insMissing = false;                      // editing: insert a missing row, delete a key-only one
    bool InsOrReplace = false;                    // adding: update the row of the same key if there is one
    bool AutoCheckDuplicates = false;             // check unique keys before writing
    std::shared_ptr<QX_DataMember> autoField;     // the member of the key the database numbers
    rt::CollectionPtr Protected;                  // member names that may never be changed
    bool CanAddNew = true;
    bool CanEdit = true;
    bool CanDelete = true;
    std::shared_ptr<QX_DataMembers> mFields;      // the members being edited

    // " WHERE " and the terms that find the current row (hidden fixed columns, then the key columns
    // the record set shows), or empty. Raises 13333 for a key column the dictionary lacks.
    QString GetWhereClause();

    // The record's member of a column of the table: the member the record set shows, else a member of
    // the table's other column (an unshown member), so that a window showing some columns adds the
    // row a window showing all of them adds. A new row writes its unshown members with the values its
    // editor gave them (the enquiry's fixed values, its defaults); an edited row never writes them.
    // Null when neither holds the name.
    std::shared_ptr<QX_DataMember> RecordMember(const QString& name) const;
    // The unshown members, in the table's column order (empty before Bind).
    const std::shared_ptr<QX_DataMembers>& UnshownMembers() const { return unshown_; }
    // A new row's required values: each column of the table's primary key (its first unique key) but
    // a lone numeric key (which the database or its editor numbers), and each unshown member made
    // mandatory, must hold a value; the first that is blank raises 18700 "Please enter value in
    // mandatory field " and its caption. Nothing while the editor is not adding.
    void CheckRequired() const;

    // ---- QX_IAppObject
    void Bind(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& myFieldsList,
              const std::shared_ptr<QX_IRecordset>& rs) override;
    rt::CollectionPtr CommandsList() override;
    void Delete() override;
    void Edit() override;
    std::shared_ptr<QX_DataMembers> Fields() override { return mFields; }
    void AddNew(const rt::CollectionPtr& Defaults) override;
    bool InsertMode() override { return Mode == 2; }
    void Update() override;
    // Does nothing.
    void Validate() {}

    QString className() const override { return QStringLiteral("ObjGeneral"); }
    const rt::MemberTable* memberTable() const override;

    // The stamp a write gives a column of this field: now for a time stamp, the user for a user
    // stamp. False (value untouched) for a field that is neither.
    static bool StampOf(const std::shared_ptr<QX_Field>& field, rt::Variant& value);

private:
    struct Statement {
        QString sql;
        QStringList readBack;  // column=literal terms of the written values (an INSERT's row)
        QStringList checked;   // an UPDATE's columns that overwrite a value read at Edit
    };
    // Before an UPDATE: the columns it overwrites must still hold the values read at Edit. When another
    // station changed one, nothing is written: Old_Values take the row's present values (so that a
    // second Update applies the user's changes over them) and 3197 is raised.
    void checkUnchanged(const QStringList& columns);
    Statement buildStatement(int mode);
    // Gives the member the stamp of its field; true when it stamped.
    bool applyStamps(const std::shared_ptr<QX_DataMember>& member) const;
    void checkDuplicates();
    QString keyWhere(const OP_ExpressionsPtr& key);
    // True when the where text names every key column of the row with a value.
    bool identifiesRow();
    void run(const QString& sql);
    long rowsTouched() const;
    // Deletes the row named by the where text unless another table points at it; 18500 when no row
    // went, except, when mayBeUnstored, for a row that is not stored (one a screen showed before).
    void deleteRow(bool mayBeUnstored);
    // Runs an INSERT; with a key the database numbers, gives it the key of the new row.
    void runInsert(const Statement& insert);
    void rememberValues();
    QString caption() const;
    std::shared_ptr<QX_Field> dictionaryField(const QString& name) const;
    rt::Variant oldValue(const QString& name) const;
    bool isKeyColumn(const QString& name) const;
    bool isAutoKey(const std::shared_ptr<QX_Field>& field) const;

    OP_ExpressionsPtr fixed_;     // the fixed items of the bound enquiry, normalised
    OP_DescriptionPtr desc_;
    QString hiddenWhere_;         // terms of key or other columns the enquiry fixes but the set hides
    QStringList hiddenColumns_;   // the columns those terms name
    bool locked_ = false;         // the row holds a value in the member "DataLock"
    QVector<bool> updateFlags_;   // one per member position
    rt::CollectionPtr blankValues_;  // a new row's old values for the members named blankNames_
    QStringList blankNames_;
    std::shared_ptr<QX_DataMembers> unshown_;  // the table's columns the record set does not show
    QStringList requiredKeys_;                 // the primary key's columns a new row must be given
};

using ObjGeneralPtr = std::shared_ptr<ObjGeneral>;
