// Fakes of the home screen tests: menu rows held in memory as the framework's "MenuRecordSet", a
// home screen view and a sub-menu view that record what the presenters tell them, and a fixture over
// the contacts library's session on a copy of the new-database template.
#pragma once

#include "contacts/ContactsFixture.h"
#include "contacts/app/ISwitchboard2View.h"
#include "contacts/app/ISwitchboardView.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_IRecordset.h"
#include "platform/dao/Database.h"
#include "platform/runtime/FakeHostServices.h"
#include <QMap>

// Rows of named columns; a column missing from the list is missing from the record set.
class HomeMenuRows : public rt::Object, public QX_IRecordset {
public:
    HomeMenuRows(QStringList columns, QVector<QVector<rt::Variant>> rows) : columns_(std::move(columns)), rows_(std::move(rows)) {}
    static std::shared_ptr<HomeMenuRows> create(QStringList columns, QVector<QVector<rt::Variant>> rows)
    {
        return std::make_shared<HomeMenuRows>(std::move(columns), std::move(rows));
    }
    long AbsolutePosition() override { return pos_; }
    void setAbsolutePosition(long p) override { pos_ = p; }
    bool Bof() override { return rows_.isEmpty() || pos_ < 1; }
    bool Eof() override { return rows_.isEmpty() || pos_ > rows_.size(); }
    std::shared_ptr<QX_DataMembers> Fields() override
    {
        auto fields = QX_DataMembers::create();
        for (int c = 0; c < columns_.size(); ++c) {
            auto m = QX_DataMember::create();
            m->setName(columns_[c]);
            if (pos_ >= 1 && pos_ <= rows_.size())
                m->setValue(rows_[pos_ - 1].value(c));
            fields->Add(m, columns_[c]);
        }
        return fields;
    }
    void MoveFirst() override { pos_ = 1; }
    void MoveNext() override { ++pos_; }
    void MoveLast() override { pos_ = long(rows_.size()); }
    void MovePrevious() override { --pos_; }
    void Requery() override { pos_ = 1; }
    QString className() const override { return QStringLiteral("QX_RSEdit"); }

private:
    QStringList columns_;
    QVector<QVector<rt::Variant>> rows_;
    long pos_ = 1;
};

// A menu row: Menu, MenuItem, Caption, Title, Command (a null pointer is Null).
struct HomeRow {
    const char* menu;
    const char* item;
    const char* caption;
    const char* command;
    const char* title = nullptr;
    const char* helpId = nullptr;
};

inline rt::Variant homeValue(const char* text) { return text ? rt::Variant(QString::fromUtf8(text)) : rt::Variant::null(); }

// Publishes rows as "MenuRecordSet"; withHelpId adds the HelpId column.
inline std::shared_ptr<HomeMenuRows> publishHomeRows(const QVector<HomeRow>& rows, bool withHelpId = false)
{
    QStringList columns{"Menu", "MenuItem", "Caption", "Title", "Command"};
    if (withHelpId)
        columns << "HelpId";
    QVector<QVector<rt::Variant>> values;
    for (const HomeRow& r : rows) {
        QVector<rt::Variant> v{homeValue(r.menu), homeValue(r.item), homeValue(r.caption), homeValue(r.title), homeValue(r.command)};
        if (withHelpId)
            v << homeValue(r.helpId);
        values << v;
    }
    auto rs = HomeMenuRows::create(columns, values);
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("MenuRecordSet"), rs);
    return rs;
}

class RecordingSwitchboardView : public Clientbook::ISwitchboardView {
public:
    QString notice;
    QMap<int, QString> captions;
    QMap<int, QString> titles;
    QMap<int, QString> pictures;
    QMap<int, bool> visible;
    int selected = -1;
    QString title;
    QVector<Clientbook::SwitchboardButton> buttons;
    bool shown = false;
    int showCalls = 0;
    int welcomes = 0;
    int welcomeUnloads = 0;
    int popupUnloads = 0;
    QString menuBarKeys;  // the keys the menu bar holds

    void setNotice(const QString& text) override { notice = text; }
    void setDepartment(int i, const QString& caption, const QString& t) override
    {
        captions[i] = caption;
        titles[i] = t;
    }
    bool setDepartmentPicture(int i, const QString& path) override
    {
        pictures[i] = path;
        return true;
    }
    void setDepartmentVisible(int i, bool v) override { visible[i] = v; }
    void setSelectedDepartment(int i) override { selected = i; }
    void setTitle(const QString& t) override { title = t; }
    void showCommands(const QVector<Clientbook::SwitchboardButton>& b) override { buttons = b; }
    bool isShown() const override { return shown; }
    void showMaximised() override
    {
        shown = true;
        ++showCalls;
    }
    void showWelcome() override { ++welcomes; }
    void unloadWelcome() override { ++welcomeUnloads; }
    void unloadSwitchboard2() override { ++popupUnloads; }
    QString takenAccessKeys() const override { return menuBarKeys; }
};

class RecordingSwitchboard2View : public Clientbook::ISwitchboard2View {
public:
    QVector<Clientbook::Switchboard2Row> rows;
    int height = 0;
    int unloads = 0;
    void showRows(const QVector<Clientbook::Switchboard2Row>& r) override { rows = r; }
    void setHeightTwips(int h) override { height = h; }
    void Unload() override { ++unloads; }
};

// The contacts library's session on a copy of the new-database template, its start-up step run, the
// library's commands to the framework recorded.
class HomeFixture : public ContactsFixture {
protected:
    void SetUp() override
    {
        ContactsFixture::SetUp();
        if (HasFatalFailure())
            return;
        openCopy("home.mdb", statements);
        ASSERT_TRUE(exec("NullOp"));
        sent = recordCommands();
        host.messageBox->prompts.clear();
    }
    void TearDown() override
    {
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("MenuRecordSet"), nullptr);
        ContactsFixture::TearDown();
    }
    static rt::Variant scalar(const QString& sql)
    {
        const auto r = QX_LibGlobals::QX_DB()->OpenRecordset(sql, dao::dbOpenSnapshot);
        return r->Eof() ? rt::Variant::null() : r->value(0);
    }
    // The library's ini file as the library names it now.
    QString iniName() const { return state().ApplicationName; }

    // Statements run on the copy before it opens: the welcome has been seen.
    QStringList statements{QStringLiteral("INSERT INTO ZuRez_Parameters (ParamName, ParamValue) VALUES ('UsedDB', 'Yes')")};
    std::shared_ptr<SentCommands> sent;
};
