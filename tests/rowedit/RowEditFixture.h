// An editable list over the fake grid: a record editor that keeps a small "database" of written and
// deleted rows, refuses values and rows on demand and honours a row's lock flag, and scripted message
// boxes for the delete question.
#pragma once

#include "common/Proc.h"
#include "datalib/engine/QX_IAppObject.h"
#include "datalib/engine/QX_RSEdit.h"
#include "framework/ListEditFixture.h"
#include "platform/runtime/FakeHostServices.h"
#include "platform/runtime/HostServices.h"

// Bind creates one member per field, Edit or AddNew fills the members, and Update or Delete notes
// the result in written or deleted. The bound recordset is only read, so a test checks these lists
// to see what the list view asked for. Members and columns are matched by position, counting from
// 1.
class TestEditor : public rt::Object, public QX_IAppObject {
public:
    std::shared_ptr<QX_DataMembers> members = QX_DataMembers::create();
    std::shared_ptr<QX_IRecordset> rs;
    int mode = 0;  // 1 editing, 2 adding
    int edits = 0;
    int addNews = 0;
    QStringList written;   // "mode:v1|v2|..." per Update
    QStringList deleted;   // first value of each deleted row
    QString refuseWrite;   // Update raises 17877 when a value equals this
    QString refuseValue;   // a member refuses this value (isError on RefreshData)
    QStringList commands{QStringLiteral("AddNew"), QStringLiteral("Edit"), QStringLiteral("Delete")};

    QString className() const override { return QStringLiteral("TestEditor"); }
    void Bind(const OP_DescriptionPtr&, const OP_ExpressionsPtr& fieldsList, const std::shared_ptr<QX_IRecordset>& r) override
    {
        rs = r;
        members = QX_DataMembers::create();
        // Without a field list the loop does not run and the editor has no members. Each Bind
        // starts a new set, so members obtained earlier no longer belong to the editor.
        for (int i = 1; fieldsList && i <= fieldsList->Count(); ++i) {
            const QString name = fieldsList->item(i)->toString();
            const auto m = members->AddNew(name);
            m->setField(QX_LibGlobals::QX_Fields()->item(name));
            // CustId plays the key: it is shown but cannot be edited.
            m->setIsUpdateable(name != QLatin1String("CustId"));
            // The member owns the signal this handler is attached to, so capturing it strongly
            // would make it keep itself alive. The editor is captured as a plain pointer and must
            // outlive its members.
            std::weak_ptr<QX_DataMember> weak = m;
            m->onRefreshData.connect([this, weak] {
                if (auto mm = weak.lock(); mm && !refuseValue.isEmpty() && mm->Value().toString() == refuseValue)
                    mm->setIsError(true);
            });
        }
    }
    rt::CollectionPtr CommandsList() override
    {
        // Built anew at each call, so a test that changes commands affects the next call.
        auto c = rt::Collection::create(rt::Collection::Policy::Lenient);
        for (const QString& s : commands)
            c->Add(rt::Variant(s), s);
        return c;
    }
    void Edit() override
    {
        ++edits;
        const auto shown = rs->Fields();
        // Stops at the shorter of the two, so a recordset with fewer columns leaves the remaining
        // members as they were. A recordset must have been bound before.
        for (int i = 1; i <= members->Count() && i <= shown->Count(); ++i)
            members->item(i)->setValue(shown->item(i)->Value());
        mode = 1;
    }
    std::shared_ptr<QX_DataMembers> Fields() override { return members; }
    void AddNew(const rt::CollectionPtr& defaults) override
    {
        ++addNews;
        for (int i = 1; i <= members->Count(); ++i) {
            const auto m = members->item(i);
            // A member without a default becomes null, so nothing of the row edited before is
            // carried into the new one.
            m->setValue(defaults && defaults->Exists(m->Name()) ? defaults->Item(rt::Variant(m->Name())) : rt::Variant::null());
        }
        mode = 2;
    }
    bool InsertMode() override { return mode == 2; }
    QString row() const
    {
        QStringList values;
        for (int i = 1; i <= members->Count(); ++i) {
            const rt::Variant v = members->item(i)->Value();
            // Null and empty both give an empty part, which keeps the positions: 2, Bob and a null
            // city read "2|Bob|".
            values << (v.isNull() || v.isEmpty() ? QString() : v.toString());
        }
        return values.join(QLatin1Char('|'));
    }
    void Update() override
    {
        // Whole values are compared: "Bob" refuses 2|Bob|Leeds but not 2|Bobby|Leeds. The error
        // comes before anything is recorded, so the mode and the members stay ready for another
        // try.
        if (!refuseWrite.isEmpty() && row().split(QLatin1Char('|')).contains(refuseWrite))
            rt::raise(17877, QStringLiteral("TestEditor::Update"), QStringLiteral("Duplicate customer"));
        // The mode is noted before it changes, so a new row reads "2:..." on its first save and
        // "1:..." on later ones, when it counts as an existing row.
        written << QString::number(mode) + QLatin1Char(':') + row();
        mode = 1;
    }
    void Delete() override
    {
        // As the generic editor: a row whose lock flag is set is left alone.
        if (const auto lock = members->item(QStringLiteral("DataLock")); lock && !Proc::IsBlank(lock->Value()))
            return;
        deleted << members->item(1)->Value().toString();
    }
};

// The editor is handed to the list only in showEditable, so a derived fixture or a test can put
// its own editor in place after SetUp.
class RowEditFixture : public ListEditFixture {
protected:
    void SetUp() override
    {
        ListEditFixture::SetUp();
        box = std::make_shared<rt::FakeMessageBox>();
        rt::HostServices::setMessageBox(box);
        editor = std::make_shared<TestEditor>();
        QX_LibGlobals::setQX_Convert(std::make_shared<ListTestConvert>());
    }
    void TearDown() override
    {
        // The message box and the converter are set for the whole process, so both are taken out
        // again before the base fixture is torn down.
        rt::HostServices::setMessageBox(nullptr);
        QX_LibGlobals::setQX_Convert(nullptr);
        ListEditFixture::TearDown();
    }
    // Shows rows (CustId, Customer, City) in an editable list.
    void showEditable(QVector<QVector<rt::Variant>> data, const QStringList& cols = {"CustId", "Customer", "City"})
    {
        // The editor is set before the rows are shown, so the list already has it when they
        // arrive.
        list->SetObjectToEdit(editor);
        show(QStringLiteral("get (CustId, Customer, City) by (CustId)"), cols, std::move(data));
        grid->paint();
    }
    QVector<QVector<rt::Variant>> people(int n = 3)
    {
        static const char* names[] = {"Anna", "Bob", "Cy", "Dee", "Eve", "Fay", "Gus", "Hal", "Ida", "Jo"};
        QVector<QVector<rt::Variant>> out;
        // Names repeat after ten rows while the ids go on: people(12) ends with 11 Anna and 12
        // Bob.
        for (int i = 0; i < n; ++i)
            out << QVector<rt::Variant>{i + 1, QString::fromLatin1(names[i % 10]), QStringLiteral("Leeds")};
        return out;
    }
    // The in-memory row as "v1|v2|...".
    QString memRow(long bookmark)
    {
        QStringList values;
        const auto rs = list->rows();
        for (int c = 1; c <= rs->Fields()->Count(); ++c) {
            const rt::Variant v = rs->valueAt(bookmark, c);
            values << (v.isNull() || v.isEmpty() ? QString() : v.toString());
        }
        return values.join(QLatin1Char('|'));
    }
    QStringList memRows()
    {
        QStringList out;
        // Bookmarks are taken to run from 1 to the record count without gaps.
        for (long b = 1; b <= list->rows()->RecordCount(); ++b)
            out << memRow(b);
        return out;
    }

    std::shared_ptr<rt::FakeMessageBox> box;
    std::shared_ptr<TestEditor> editor;
};
