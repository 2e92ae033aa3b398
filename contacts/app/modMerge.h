// Merging duplicate records: the user highlights two to ten records of one entity and picks the one to
// keep; the others' rows in other tables move to it, its blank fields are filled from them, and they
// are deleted. The whole merge is one transaction: a failing statement leaves the database unchanged.
#pragma once

#include "datalib/expr/OP_Types.h"
#include <QString>
#include <functional>
#include <memory>

class QX_IRecordset;
namespace rt {
class Variant;
}

namespace Clientbook {

class modMerge {
public:
    // Which record survives: the key the user chose among the rows of rs (its column fldName).
    // Raises 18000 when the user cancels.
    using Chooser = std::function<int(const std::shared_ptr<QX_IRecordset>& rs, const QString& fldName)>;
    // Replaces the merge chooser window (nothing puts the window back); for tests.
    static void InstallChooser(Chooser chooser);

    // Merges the highlighted records (the entity's item of Fixed) of entity entName. Raises 18503 in
    // a replica, 18501 without highlighted records, 18500 when none is found, 18503 for fewer than two
    // and 18504 for more than ten, 18000 when the chooser is cancelled, 13 for a key that is not a
    // whole number; a failing statement rolls the merge back and raises the database's error.
    static void MergeContacts(const QString& entName, const OP_ExpressionsPtr& Fixed);
    // Merges the record with key merged into the record with key kept, inside the caller's transaction.
    static void MergeToRecord(const QString& entName, qint64 merged, qint64 kept);

    // A key given as a whole number; anything else raises 13 "Type mismatch".
    static qint64 WholeKey(const rt::Variant& value);
};

}  // namespace Clientbook
