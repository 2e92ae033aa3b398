// Fixture of the communication, sale and sale item editors' tests: a copy of the new-database template
// (or of the demonstration database) opened by the framework's session with the contacts library in
// front, editors bound to record sets over their tables, and typing as a form does (the value set, then
// the member's RefreshData).
#pragma once

#include "contacts/ContactsFixture.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_IAppObject.h"
#include "datalib/engine/QX_RecordSet.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Lib.h"
#include "platform/dao/Database.h"
#include "platform/dao/JetDate.h"
#include "platform/runtime/FakeHostServices.h"

class RecordEditorFixture : public ContactsFixture {
protected:
    void TearDown() override
    {
        QX_LibGlobals2::QX_SetGlobal("userId", nullptr);
        sets.clear();
        ContactsFixture::TearDown();
    }
    void open(const QStringList& statements = {}, const QString& from = QStringLiteral("Clientbook.dbtmpl"))
    {
        dbPath = openCopy("records.mdb", statements, from);
        ASSERT_TRUE(exec("NullOp"));
        QX_LibGlobals2::QX_SetGlobal("userId", OP_Pair::create("userId", "anne"));
    }
    // A record set over a statement, its members known to the dictionary.
    QX_RecordSetPtr recordSet(const QString& sql)
    {
        auto set = QX_RecordSet::create();
        set->setUseDictionary(true);
        set->Initialise(QX_LibGlobals::QX_DB()->OpenRecordset(sql, dao::dbOpenSnapshot));
        sets.push_back(set);
        return set;
    }
    // Binds an editor to a record set over the statement, with the enquiry text when one is given.
    template <class E>
    static void bind(const std::shared_ptr<E>& ed, const QX_RecordSetPtr& set, const QString& enquiry = QString())
    {
        OP_DescriptionPtr desc;
        if (!enquiry.isEmpty())
            desc = std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(enquiry));
        ed->Bind(desc, nullptr, set);
    }
    static QX_DataMemberPtr member(QX_IAppObject& ed, const QString& name) { return ed.Fields()->item(name); }
    static QString text(QX_IAppObject& ed, const QString& name)
    {
        const auto m = member(ed, name);
        if (!m)
            return QStringLiteral("<no member>");
        const rt::Variant v = m->Value();
        return v.isNull() ? QStringLiteral("<null>") : v.isEmpty() ? QString() : v.toInvariantString();
    }
    static double number(QX_IAppObject& ed, const QString& name) { return member(ed, name)->Value().toDouble(); }
    static bool isNull(QX_IAppObject& ed, const QString& name)
    {
        const rt::Variant v = member(ed, name)->Value();
        return v.isNull() || v.isEmpty();
    }
    // The user types a value into a member's control.
    static void type(QX_IAppObject& ed, const QString& name, const rt::Variant& value)
    {
        const auto m = member(ed, name);
        ASSERT_NE(m, nullptr) << name.toStdString();
        m->setValue(value);
        m->RefreshData();
    }
    // A value set as the record already held it (no change rules).
    static void hold(QX_IAppObject& ed, const QString& name, const rt::Variant& value)
    {
        const auto m = member(ed, name);
        ASSERT_NE(m, nullptr) << name.toStdString();
        m->setValue(value);
    }
    static rt::Variant scalar(const QString& sql)
    {
        const auto r = QX_LibGlobals::QX_DB()->OpenRecordset(sql, dao::dbOpenSnapshot);
        return r->Eof() ? rt::Variant::null() : r->value(0);
    }
    static int count(const QString& sql) { return scalar(sql).toLong(); }
    static QString dateText(const rt::Variant& v)
    {
        if (v.isNull() || v.isEmpty())
            return QStringLiteral("<null>");
        return dao::JetDate::toCanonical(v.toDate().serial);
    }
    static double serial(int y, int m, int d, int h = 0, int n = 0)
    {
        dao::JetDate::Parts p;
        p.year = y;
        p.month = m;
        p.day = d;
        p.hour = h;
        p.minute = n;
        return dao::JetDate::toSerial(p);
    }
    rt::FakeMessageBox& boxes() { return *host.messageBox; }

    QString dbPath;
    std::vector<QX_RecordSetPtr> sets;
};
