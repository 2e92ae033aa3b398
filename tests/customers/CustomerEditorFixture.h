// Fixture of the customer editor's tests: a copy of the new-database template opened by the session,
// a customer editor bound to a record set over all the entity's columns, typing as a form does (the
// value set, then the member's RefreshData), and a record picker whose window is scripted: the real
// presenter and list control over a grid without widgets, with the user's clicks played by a script.
#pragma once

#include "contacts/ContactsFixture.h"
#include "contacts/app/IRecordPickerView.h"
#include "contacts/app/RecordPickerPresenter.h"
#include "contacts/records/ISelectRecord.h"
#include "contacts/records/clsEditCustomer.h"
#include "contacts/records/clsObjGeneral.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_RecordSet.h"
#include "datalib/expr/OP_Expressions.h"
#include "platform/dao/Database.h"
#include "platform/widgets/FakeSSDBGrid.h"
#include <functional>

// The picker's window as a script plays it.
class ScriptedPickerView : public Clientbook::IRecordPickerView {
public:
    std::shared_ptr<FakeSSDBGrid> grid = FakeSSDBGrid::create();
    Clientbook::RecordPickerPresenter* presenter = nullptr;
    std::function<void(ScriptedPickerView&)> script;  // the user's clicks while the window is shown
    QString explanation;
    bool treatSameVisible = false, treatSameChecked = false, hidden = true;
    int shows = 0;
    QVector<QStringList> rows;  // the grid's rows when the window opened

    rt::ObjectPtr Grid() override { return grid; }
    void setExplanation(const QString& text) override { explanation = text; }
    void setTreatSameVisible(bool visible) override { treatSameVisible = visible; }
    bool TreatSameVisible() const override { return treatSameVisible; }
    bool TreatSameChecked() const override { return treatSameChecked; }
    void ShowModal() override
    {
        ++shows;
        hidden = false;
        grid->setViewSize(8535, 2175);
        grid->paint();
        rows = grid->shownTexts();
        if (script)
            script(*this);
        EXPECT_TRUE(hidden) << "the script left the picker open";
    }
    void Hide() override { hidden = true; }

    // The user's acts.
    void selectRow(int row) { grid->clickRecordSelector(row); }
    void useThisRecord() { presenter->cmdLink(); }
    void createNew() { presenter->cmdCreateNew(); }
    void cancel() { presenter->cmdCancel(); }
};

// The editor's picker: the presenter over the scripted window.
class ScriptedPicker : public Clientbook::ISelectRecord {
public:
    ScriptedPicker() : presenter(Clientbook::RecordPickerPresenter::Kind::SelectRecord, &view) { view.presenter = &presenter; }
    ScriptedPickerView view;
    Clientbook::RecordPickerPresenter presenter;
    void setTreatSameVisible(bool visible) override { presenter.setTreatSameVisible(visible); }
    bool TreatSameChecked() const override { return presenter.TreatSameChecked(); }
    void ShowList(const QString& entName, const OP_ExpressionsPtr& Fixed) override { presenter.ShowList(entName, Fixed); }
    OP_ExpressionsPtr Fixed() const override { return presenter.Fixed(); }
};

class CustomerEditorFixture : public ContactsFixture {
protected:
    void TearDown() override
    {
        Clientbook::ISelectRecord::Install(nullptr);
        QX_LibGlobals2::QX_SetGlobal("userId", nullptr);
        ContactsFixture::TearDown();
    }
    void open(const QStringList& statements = {}, const QString& from = QStringLiteral("Clientbook.dbtmpl"))
    {
        dbPath = openCopy("customers.mdb", statements, from);
        ASSERT_TRUE(exec("NullOp"));
        QX_LibGlobals2::QX_SetGlobal("userId", OP_Pair::create("userId", "anne"));
    }
    // Every picker the editor opens plays the script; pickers counts them.
    void answerPicker(std::function<void(ScriptedPickerView&)> script)
    {
        Clientbook::ISelectRecord::Install([this, script] {
            auto picker = std::make_shared<ScriptedPicker>();
            picker->view.script = script;
            pickers.push_back(picker);
            return picker;
        });
    }
    // A customer editor of the entity bound to a record set over all its columns.
    std::shared_ptr<Clientbook::clsEditCustomer> editor(const QString& entity = QStringLiteral("Customer"),
                                                        const QString& where = QStringLiteral(" WHERE 1=0"))
    {
        auto ed = Clientbook::clsEditCustomer::create();
        ed->entName = entity;
        auto set = QX_RecordSet::create();
        set->setUseDictionary(true);
        set->Initialise(QX_LibGlobals::QX_DB()->OpenRecordset("SELECT * FROM " + entity + where, dao::dbOpenSnapshot));
        sets.push_back(set);
        ed->Bind(nullptr, nullptr, set);
        return ed;
    }
    static QX_DataMemberPtr member(const std::shared_ptr<Clientbook::clsEditCustomer>& ed, const QString& name)
    {
        return ed->Fields()->item(name);
    }
    static QString text(const std::shared_ptr<Clientbook::clsEditCustomer>& ed, const QString& name)
    {
        const auto m = member(ed, name);
        if (!m)
            return QStringLiteral("<no member>");
        const rt::Variant v = m->Value();
        return v.isNull() || v.isEmpty() ? QString() : v.toString();
    }
    // The user types a value into a member's control.
    static void type(const std::shared_ptr<Clientbook::clsEditCustomer>& ed, const QString& name, const QString& value)
    {
        const auto m = member(ed, name);
        ASSERT_NE(m, nullptr) << name.toStdString();
        m->setValue(rt::Variant(value));
        m->RefreshData();
    }
    static rt::Variant scalar(const QString& sql)
    {
        const auto r = QX_LibGlobals::QX_DB()->OpenRecordset(sql, dao::dbOpenSnapshot);
        return r->Eof() ? rt::Variant::null() : r->value(0);
    }
    static int count(const QString& sql) { return scalar(sql).toLong(); }

    QString dbPath;  // the open copy
    std::vector<std::shared_ptr<ScriptedPicker>> pickers;
    std::vector<QX_RecordSetPtr> sets;
};
