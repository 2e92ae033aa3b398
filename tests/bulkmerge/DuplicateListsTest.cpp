// The lists of duplicates on both shipped databases, as the list row runs them: for every field that
// "List of duplicates" offers, the list opens without an error and the records that share a value stand
// next to each other (a pair planted for each field among them); Reports > Possible Duplicates lists
// the records of one name together too.
#include "bulkmerge/DuplicatesFixture.h"

#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IRecordset.h"
#include "framework/views/KGUI_ListEdit.h"
#include "framework/views/frmResults.h"
#include "platform/runtime/FakeHostServices.h"
#include "support/ListColumn.h"

#include <QHash>

namespace {

struct Shipped {
    const char* label;
    const char* file;
};
const Shipped kShipped[] = {{"Template", "Clientbook.dbtmpl"}, {"Demo", "Database/VurAvazeDevu.mdb"}};

class DuplicateListsTest : public bulkmergetest::DuplicatesFixture, public ::testing::WithParamInterface<Shipped> {
protected:
    void SetUp() override
    {
        shippedFile = QLatin1String(GetParam().file);
        // A pair whose matched field each case sets alike, and a pair of one name for the report.
        extraSql << QStringLiteral("INSERT INTO Customer (Customer, Customer_Name) VALUES (9001, 'Pair One')")
                 << QStringLiteral("INSERT INTO Customer (Customer, Customer_Name) VALUES (9002, 'Pair Two')")
                 << QStringLiteral("INSERT INTO Customer (Customer, Customer_Name, City) VALUES (9003, 'Twin Name', 'Leeds')")
                 << QStringLiteral("INSERT INTO Customer (Customer, Customer_Name, City) VALUES (9004, 'Twin Name', 'York')");
        DuplicatesFixture::SetUp();
    }
    // Runs the menu row with its parameter; the list it opens, or nullptr (the messages shown in
    // shownMessages).
    frmResults* run(const QString& row, const QString& parameter)
    {
        for (frmResults* l : windowsOf<frmResults>())
            if (auto h = KGUI_Interface::instance().HandleFor(l))
                rt::tryRun([&] { h->Unload(); });
        settle();
        host.messageBox->prompts.clear();
        const bool ran = app->Execute(QStringLiteral("cmdExec"), parameter.isEmpty() ? row : row + QStringLiteral(", ") + parameter);
        settle();
        shownMessages = host.messageBox->prompts.join(QStringLiteral(" | "));
        const QList<frmResults*> open = windowsOf<frmResults>();
        return ran && open.size() == 1 ? open.first() : nullptr;
    }
    // The customers the list shows, in its order.
    static QStringList keysOf(frmResults* list)
    {
        QStringList keys = testsupport::ListColumn(list, QStringLiteral("Customer"));
        // The closing total row ("Total: n") is no record.
        keys.removeIf([](const QString& key) { return key.startsWith(QLatin1String("Total")); });
        return keys;
    }
    // The customers' values of the field as the database holds them, by customer (text compared
    // without case, as the database compares it).
    static QHash<QString, QString> valuesOf(const QString& field)
    {
        QHash<QString, QString> out;
        const auto rs = QX_LibGlobals::QX_DB()->OpenRecordset(QStringLiteral("SELECT Customer, [%1] FROM Customer").arg(field),
                                                              dao::dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext())
            out.insert(rs->value(0).toInvariantString(), rs->value(1).isNull() ? QString() : rs->value(1).toInvariantString().toLower());
        rs->Close();
        return out;
    }
    // What is wrong with the order of the listed customers: a value shown by one customer alone, or
    // shown again after another value came between; empty when each value's customers stand together.
    static QString groupingFault(const QStringList& keys, const QHash<QString, QString>& values)
    {
        QHash<QString, int> seen;
        QString previous;
        for (const QString& key : keys) {
            const QString value = values.value(key);
            if (value.isEmpty())
                return QStringLiteral("customer ") + key + QStringLiteral(" has no value");
            if (value != previous && seen.contains(value))
                return QStringLiteral("\"") + value + QStringLiteral("\" of customer ") + key + QStringLiteral(" apart from the others");
            ++seen[value];
            previous = value;
        }
        for (auto it = seen.cbegin(); it != seen.cend(); ++it)
            if (it.value() < 2)
                return QStringLiteral("\"") + it.key() + QStringLiteral("\" listed once");
        return QString();
    }
    // A value of the field's type that no customer of the shipped data has.
    static rt::Variant plantedValue(const QX_FieldPtr& field)
    {
        switch (field ? field->dataType() : 10) {
        case 1:
            return rt::Variant(true);
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
            return rt::Variant(qint32(977));
        case 8:
            return rt::Variant::date(rt::DateSerial(1931, 5, 17).serial);
        default:
            return rt::Variant(QStringLiteral("Planted alike"));
        }
    }

    QString shownMessages;
};

TEST_P(DuplicateListsTest, EveryOfferedFieldListsItsDuplicatesTogether)
{
    QStringList fields;
    {
        const auto rs = QX_LibGlobals::QX_DB()->OpenRecordset(QStringLiteral("SELECT DuplField FROM Q_DuplField WHERE Entity = 'Customer'"),
                                                              dao::dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext())
            fields << rs->value(0).toString();
        rs->Close();
    }
    ASSERT_GE(fields.size(), 10) << fields.join(QStringLiteral(", ")).toStdString();
    for (const QString& field : fields) {
        SCOPED_TRACE(field.toStdString());
        const QX_FieldPtr f = QX_LibGlobals::QX_Fields()->item(field);
        ASSERT_TRUE(f);
        QX_LibGlobals::QX_DB()->Execute(QStringLiteral("UPDATE Customer SET [%1] = ? WHERE Customer IN (9001, 9002)").arg(field),
                                        dao::Params{plantedValue(f)});
        frmResults* list = run(QStringLiteral("MnuListDuplContacts"), QStringLiteral("(DuplField=\"") + field + QStringLiteral("\")"));
        ASSERT_TRUE(list) << shownMessages.toStdString();
        EXPECT_EQ(shownMessages, QString());
        const QStringList keys = keysOf(list);
        EXPECT_TRUE(keys.contains(QStringLiteral("9001")) && keys.contains(QStringLiteral("9002"))) << keys.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(groupingFault(keys, valuesOf(field)), QString()) << keys.join(QLatin1Char(' ')).toStdString();
        // Set back, so that the next field's pair is the only one planted.
        QX_LibGlobals::QX_DB()->Execute(QStringLiteral("UPDATE Customer SET [%1] = NULL WHERE Customer IN (9001, 9002)").arg(field));
    }
}

TEST_P(DuplicateListsTest, PossibleDuplicatesListsTheRecordsOfOneNameTogether)
{
    frmResults* list = run(QStringLiteral("MnuRepDuplicates"), QString());
    ASSERT_TRUE(list) << shownMessages.toStdString();
    EXPECT_EQ(shownMessages, QString());
    const QStringList keys = keysOf(list);
    EXPECT_TRUE(keys.contains(QStringLiteral("9003")) && keys.contains(QStringLiteral("9004"))) << keys.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(groupingFault(keys, valuesOf(QStringLiteral("Customer_Name"))), QString()) << keys.join(QLatin1Char(' ')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Files, DuplicateListsTest, ::testing::ValuesIn(kShipped),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
