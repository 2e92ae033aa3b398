/*
 * Pairs the headings of an import source with the fields of a record editor, then stores rows
 * through that pairing. MapByName must run before AddRecord, because it leaves behind the three
 * things AddRecord works from: the headings, the flag that combined columns were split, and
 * ColMap. AddRecord splits a row's values by the same rules as the headings were split, so a
 * position in the values and in ColMap means the same column. The two parsers keep no state and do
 * the splitting of the texts.
 */
#include "contacts/records/QX_Import.h"

#include "common/Proc.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_IAppObject.h"
#include "datalib/engine/QX_IConvert.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "platform/runtime/RuntimeError.h"
#include <QSet>

namespace Clientbook {

namespace {

const QString kImportSuburbExtended = QStringLiteral("Suburb Extended");
const QString kImportNameSirName = QStringLiteral("Name+SirName");

bool importBlank(const rt::Variant& v) { return Proc::IsBlank(v, Proc::Flavour::Contacts); }

bool importSame(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

int QX_Import::MapByName(const QStringList& headings, bool pseudoColumns)
{
    ColMap.clear();
    expanded_ = false;
    headings_ = headings;
    // Without an editor the count is 0, so each heading maps to 0, UnMappedFields stays empty and
    // the result is 0.
    const auto members = AppObj ? AppObj->Fields() : nullptr;
    const int count = members ? members->Count() : 0;
    QSet<int> taken;

    // The captions put in here must agree in number and order with the values AddRecord puts in.
    // "Name+SirName", "Phone" becomes "First Name", "Last Name", "Phone", so ColMap gets three
    // entries for two headings.
    QStringList list;
    for (const QString& h : headings) {
        if (pseudoColumns && importSame(h, kImportSuburbExtended)) {
            list << QStringLiteral("Suburb") << QStringLiteral("State") << QStringLiteral("PostCode");
            expanded_ = true;
        } else if (pseudoColumns && importSame(h, kImportNameSirName)) {
            list << QStringLiteral("First Name") << QStringLiteral("Last Name");
            expanded_ = true;
        } else {
            list << h;
        }
    }

    int found = 0;
    for (const QString& h : list) {
        int index = 0;
        // The search ends at the first free member with this caption. A heading that occurs twice
        // therefore gets the next member of the same caption, or 0 when none is left.
        for (int i = 1; i <= count && index == 0; ++i) {
            const QX_DataMemberPtr m = members->item(i);
            if (m && m->Field() && m->isUpdateable() && !taken.contains(i) && importSame(m->Field()->Caption(), h))
                index = i;
        }
        ColMap << index;
        if (index > 0) {
            taken.insert(index);
            ++found;
        }
    }

    UnMappedFields = QX_DataMembers::create();
    for (int i = 1; i <= count; ++i) {
        const QX_DataMemberPtr m = members->item(i);
        if (m && m->Field() && m->isUpdateable() && !taken.contains(i))
            UnMappedFields->Add(m, m->Name());
    }
    return found;
}

void QX_Import::AddRecord(const QList<rt::Variant>& columns)
{
    if (!AppObj)
        rt::raise(rt::errObjectNotSet, QStringLiteral("QX_Import::AddRecord"), QStringLiteral("No record editor"));
    // A row may be shorter or longer than the headings; only positions present in both are split.
    const int n = int(std::min(headings_.size(), columns.size()));
    QList<rt::Variant> values;
    if (expanded_) {
        for (int i = 0; i < n; ++i) {
            const QString text = columns[i].isNull() || columns[i].isEmpty() ? QString() : columns[i].toString();
            if (importSame(headings_[i], kImportSuburbExtended)) {
                rt::Variant suburb, state, postCode;
                Parse_Suburb(text, suburb, state, postCode);
                // Three values for one cell, in the order of the three captions in MapByName;
                // otherwise the later values would land in the wrong fields. A blank cell still
                // gives "NSW" as the state.
                values << suburb << state << postCode;
            } else if (importSame(headings_[i], kImportNameSirName)) {
                QString first, middle, last;
                Parse_Name(text, first, middle, last);
                values << rt::Variant(first) << rt::Variant(last);
            } else {
                values << columns[i];
            }
        }
    } else {
        values = columns;
    }

    AppObj->AddNew(nullptr);
    const auto members = AppObj->Fields();
    const auto convert = QX_LibGlobals::QX_Convert();
    const int last = int(std::min(ColMap.size(), values.size()));
    for (int c = 1; c <= last; ++c) {
        // Set before the value is touched, so that a failure below leaves it standing. It counts
        // split columns: after "Name+SirName", a failing "Phone" is column 3.
        BadCol = c;
        const int index = ColMap[c - 1];
        const rt::Variant& value = values[c - 1];
        // An unpaired column or a blank value is passed over, so the member keeps what AddNew gave
        // it.
        if (index <= 0 || importBlank(value))
            continue;
        const QX_DataMemberPtr m = members ? members->item(index) : nullptr;
        if (!m)
            continue;
        if (DoConvert && convert)
            m->setValue(convert->fromString(m->Field(), value.toString()));
        else
            m->setValue(value);
        m->RefreshData();
    }
    // Cleared ahead of Update, or a failure there would be blamed on the last column.
    BadCol = 0;
    AppObj->Update();
}

void QX_Import::Parse_Name(const QString& text, QString& FirstName, QString& MiddleName, QString& LastName)
{
    FirstName.clear();
    MiddleName.clear();
    LastName.clear();
    if (importBlank(rt::Variant(text)))
        return;
    const QString t = text.trimmed();
    const qsizetype blank = t.indexOf(QLatin1Char(' '));
    if (blank < 0) {
        FirstName = t;
        return;
    }
    FirstName = t.left(blank).trimmed();
    // The trim absorbs a run of blanks: "Anna  Smith" with two blanks leaves " Smith", which
    // becomes "Smith" and not an empty middle name.
    const QString rest = t.mid(blank + 1).trimmed();
    const qsizetype second = rest.indexOf(QLatin1Char(' '));
    if (second < 0) {
        LastName = rest;
        return;
    }
    MiddleName = rest.left(second).trimmed();
    LastName = rest.mid(second + 1).trimmed();
}

void QX_Import::Parse_Suburb(const QString& text, rt::Variant& Suburb, rt::Variant& State, rt::Variant& PostCode)
{
    // Defaults for a blank text, set before the test that returns early; other texts overwrite all
    // three at the end.
    Suburb = rt::Variant::null();
    State = rt::Variant(QStringLiteral("NSW"));
    PostCode = rt::Variant::null();
    if (importBlank(rt::Variant(text)))
        return;
    static const QStringList states = {QStringLiteral("NSW"), QStringLiteral("VIC"), QStringLiteral("QLD"), QStringLiteral("ACT"),
                                       QStringLiteral("TAS"), QStringLiteral("SA"),  QStringLiteral("WA")};
    QString rest = text.toUpper();
    QString suburb, state, postCode;
    // The limit is needed because a round in which GetToken finds nothing does not shorten the
    // rest, so the loop would not end by itself.
    for (int round = 0; round < 10 && !rest.isEmpty(); ++round) {
        if (rest.startsWith(QLatin1Char('-')) || rest.startsWith(QLatin1Char('/')) || rest.startsWith(QLatin1Char('.')) ||
            rest.startsWith(QLatin1Char(','))) {
            rest = rest.mid(1).trimmed();
            if (rest.isEmpty())
                break;
        }
        // A hyphen still in front here followed another separator, since the step above has
        // already removed one. It is kept in the suburb, and the next word joins it without a
        // blank.
        if (rest.startsWith(QLatin1Char('-')))
            suburb += QLatin1Char('-');
        int pos = 1;
        QString token;
        if (Proc::GetToken(rest, pos, token, Proc::Flavour::Contacts)) {
            bool numeric = false;
            token.trimmed().toDouble(&numeric);
            // States are tested first, then numbers, and what remains is a suburb word. A later
            // state or number replaces an earlier one, while suburb words add up: "BOX", then
            // "HILL", gives "BOX HILL".
            if (states.contains(token, Qt::CaseInsensitive))
                state = token;
            else if (numeric)
                postCode = token;
            else
                suburb += (suburb.isEmpty() || suburb.endsWith(QLatin1Char('-')) ? QString() : QStringLiteral(" ")) + token;
            // pos counts from 1 and mid from 0, hence the subtraction.
            rest = rest.mid(pos - 1).trimmed();
        } else {
            suburb = rest.trimmed();
        }
    }
    Suburb = rt::Variant(suburb);
    State = rt::Variant(state);
    PostCode = rt::Variant(postCode);
}

}  // namespace Clientbook
