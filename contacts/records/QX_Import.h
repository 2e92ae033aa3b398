// Writes each row of an import source straight into a record editor, pairing the source headings with
// the captions of the editor's fields; splits combined name and suburb columns on request. Internal to
// the contacts library: not created by identifier.
#pragma once

#include "platform/runtime/Variant.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class QX_IAppObject;
class QX_DataMembers;

namespace Clientbook {

class QX_Import {
public:
    std::shared_ptr<QX_IAppObject> AppObj;  // the editor that receives the rows
    bool DoConvert = false;                 // texts through the field's converter before they are stored
    QList<int> ColMap;                      // per expanded column: the 1-based member index, 0 for none
    std::shared_ptr<QX_DataMembers> UnMappedFields;  // updateable members with a field that no column feeds
    int BadCol = 0;                         // the column being stored (1-based), 0 otherwise

    // Pairs the headings with the editor's fields by caption (without regard to case), each field taken
    // once, in field order. With pseudoColumns "Suburb Extended" stands for "Suburb", "State",
    // "PostCode" and "Name+SirName" for "First Name", "Last Name". The number of columns paired.
    int MapByName(const QStringList& headings, bool pseudoColumns);
    // AddNew, the paired non-blank values (each member refreshed so the editor's rules run), Update.
    // A failure reaches the caller with BadCol naming the column (0 when Update failed).
    void AddRecord(const QList<rt::Variant>& columns);

    // Splits at the first two blanks: "Anna Maria van Dijk" gives "Anna", "Maria", "van Dijk".
    static void Parse_Name(const QString& text, QString& FirstName, QString& MiddleName, QString& LastName);
    // Suburb words, a state word and a postcode, in upper case: "Ku-ring-gai, NSW 2080" gives
    // "KU RING GAI", "NSW", "2080". A blank text gives Null, "NSW", Null; otherwise parts not found are
    // empty texts.
    static void Parse_Suburb(const QString& text, rt::Variant& Suburb, rt::Variant& State, rt::Variant& PostCode);

private:
    QStringList headings_;
    bool expanded_ = false;
};

}  // namespace Clientbook
