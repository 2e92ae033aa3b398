// Fixture of the record-set, data-member and record-editor tests: the dictionary fixture database with
// its dictionary loaded, record sets opened over statements of it, and a database service that opens
// them and runs statements on it (recording every statement).
#pragma once

#include "datalib/DictionaryFixture.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_RSEdit.h"
#include "datalib/engine/QX_RecordSet.h"
#include "common/Proc.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/OP_IToString.h"
#include "datalib/expr/OP_Values.h"
#include "platform/dao/Field.h"

namespace rstest {

// A small SQL renderer of constants for the file dialect: texts quoted with doubled quotes, dates as
// #yyyy-mm-dd hh:nn:ss#, Booleans -1/0, numbers invariant, blanks NULL.
class TestSqlRenderer : public OP_IToString {
public:
    QString toString(const OP_ExpressionPtr& ex) override
    {
        // A fixed item on one value: column=literal.
        if (auto op = std::dynamic_pointer_cast<OP_Operation>(ex); op && op->Operator() == OP_Equals) {
            auto var = std::dynamic_pointer_cast<OP_Variable>(op->Arguments()->item(1));
            OP_ExpressionPtr value = op->Arguments()->item(2);
            if (auto list = std::dynamic_pointer_cast<OP_List>(value); list && list->Arguments()->Count() == 1)
                value = list->Arguments()->item(1);
            const QString column = var->ComputeExpr().isEmpty() ? var->Name() : var->ComputeExpr();
            return column + QLatin1Char('=') + toString(value);
        }
        auto c = std::dynamic_pointer_cast<OP_Constant>(ex);
        if (!c)
            return ex ? ex->toString() : QString();
        const rt::Variant v = c->Value();
        if (Proc::IsBlank(v, Proc::Flavour::DataLibrary))
            return QStringLiteral("NULL");
        if (v.isBool())
            return v.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
        const int type = c->fld() ? c->fld()->dataType() : 0;
        if (v.isDate() || ((type == 8 || type == 22 || type == 25) && v.isNumber())) {
            int y, m, d, h, n, sec;
            rt::DateParts(v.toDate(), y, m, d, h, n, sec);
            return QStringLiteral("#%1-%2-%3 %4:%5:%6#")
                .arg(y, 4, 10, QLatin1Char('0'))
                .arg(m, 2, 10, QLatin1Char('0'))
                .arg(d, 2, 10, QLatin1Char('0'))
                .arg(h, 2, 10, QLatin1Char('0'))
                .arg(n, 2, 10, QLatin1Char('0'))
                .arg(sec, 2, 10, QLatin1Char('0'));
        }
        if (v.type() == rt::VarType::Double)
            return QString::number(v.toDouble(), 'g', 17);
        if (v.isNumber())
            return v.toInvariantString();
        QString text = v.toString();
        text.replace(QLatin1Char('\''), QStringLiteral("''"));
        return QLatin1Char('\'') + text + QLatin1Char('\'');
    }
};

// The database service of the tests: statements run on the fixture database and are recorded; record
// sets are opened over a query's text (QX_RecordSet, or QX_RSEdit copied from one).
class TestDatabaseService : public rt::Object, public DB_IDatabase {
public:
    explicit TestDatabaseService(dao::DatabasePtr database) : db(std::move(database)) {}
    void Execute(const QString& sql) override
    {
        statements << sql;
        db->Execute(sql);
        if (afterExecute)
            afterExecute();
    }
    long RecordsAffected() override { return db->RecordsAffected(); }
    std::shared_ptr<DB_Object> OpenRecordSet(const std::shared_ptr<DB_Object>& dbo, const QString& className) override
    {
        auto query = std::dynamic_pointer_cast<DB_Query>(dbo);
        const QString sql = query ? query->sql() : QStringLiteral("SELECT * FROM ") + dbo->Name();
        queries << sql;
        auto rs = QX_RecordSet::create();
        rs->Initialise(db->OpenRecordset(sql, dao::dbOpenSnapshot));
        if (className.compare(QLatin1String("QX_RSEdit"), Qt::CaseInsensitive) == 0) {
            auto edit = QX_RSEdit::create();
            edit->Initialise(rs);
            return edit;
        }
        return rs;
    }
    QString className() const override { return QStringLiteral("TestDatabaseService"); }

    dao::DatabasePtr db;
    std::function<void()> afterExecute;  // runs after each statement (another station's work)
    QStringList statements;
    QStringList queries;
};

class RecordSetTest : public dicttest::DictionaryTest {
protected:
    void SetUp() override
    {
        dicttest::DictionaryTest::SetUp();
        if (HasFatalFailure())
            return;
        service = std::make_shared<TestDatabaseService>(db);
        QX_LibGlobals::setDB_Database(service);
        QX_LibGlobals::setQX_GetSQLObj(std::make_shared<TestSqlRenderer>());
        load();
    }
    void TearDown() override
    {
        QX_LibGlobals::setQX_GetSQLObj(nullptr);
        dicttest::DictionaryTest::TearDown();
    }

    // A record set over a statement of the fixture database.
    QX_RecordSetPtr recordSet(const QString& sql, bool useDictionary = true)
    {
        auto rs = QX_RecordSet::create();
        rs->setUseDictionary(useDictionary);
        rs->Initialise(db->OpenRecordset(sql, dao::dbOpenSnapshot));
        return rs;
    }
    // An in-memory record set copied from a statement's rows.
    QX_RSEditPtr editSet(const QString& sql)
    {
        auto edit = QX_RSEdit::create();
        edit->Initialise(recordSet(sql));
        return edit;
    }
    // The values of a record set's current row, as texts joined by "|".
    static QString row(QX_IRecordset& rs)
    {
        QStringList values;
        const auto members = rs.Fields();
        for (int i = 1; i <= members->Count(); ++i) {
            const rt::Variant v = members->item(i)->Value();
            values << (v.isNull() ? QStringLiteral("<null>") : v.isEmpty() ? QStringLiteral("<empty>") : v.toString());
        }
        return values.join(QLatin1Char('|'));
    }
    static QString cell(const QX_RSEdit& rs, long r)
    {
        QStringList values;
        for (const rt::Variant& v : rs.rows().value(int(r - 1)))
            values << (v.isNull() ? QStringLiteral("<null>") : v.isEmpty() ? QStringLiteral("<empty>") : v.toString());
        return values.join(QLatin1Char('|'));
    }
    QString scalar(const QString& sql)
    {
        auto rs = db->OpenRecordset(sql, dao::dbOpenSnapshot);
        const QString out = rs->Eof() ? QStringLiteral("<none>") : rs->value(0).isNull() ? QStringLiteral("<null>")
                                                                                           : rs->value(0).toString();
        rs->Close();
        return out;
    }

    std::shared_ptr<TestDatabaseService> service;
};

}  // namespace rstest
