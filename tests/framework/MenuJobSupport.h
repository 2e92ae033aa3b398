// Support of the menu, job and conversion tests: an in-memory record set over rows, the engine's
// database service over a real SQLite file (statements run there, record sets read from it), and a
// main window with the shell's named menus and dynamic arrays.
#pragma once

#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/DB_View.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_Command.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "framework/FrameworkFakes.h"
#include "framework/RoadFixture.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_CommandRunner.h"
#include "framework/core/KGUI_IMenuWindow.h"
#include "framework/core/KGUI_Menus.h"
#include "common/Proc.h"
#include "platform/dao/DBEngine.h"
#include "platform/runtime/Locale.h"
#include "framework/db/DB_IConnectionState.h"
#include "framework/db/DB_SQLRenderer.h"
#include "platform/dao/Database.h"
#include "platform/dao/Field.h"
#include "platform/dao/Recordset.h"
#include <QMap>
#include <QVector>
#include <functional>

// A record set held in memory: rows of values under column names, read through the record-set contract
// and, by member name, as the engine's callers read record sets (EOF, Fields, MoveFirst, ...).
class RowsRecordset : public DB_Object, public QX_IRecordset {
public:
    // The cursor starts at 0, so the first row is current without a MoveFirst; with no rows, Eof
    // and Bof are both true from the start.
    RowsRecordset(QStringList columns, QVector<QVector<rt::Variant>> rows, QString kind = QStringLiteral("QX_RSEdit"))
        : columns(std::move(columns)), rows(std::move(rows)), kind(std::move(kind))
    {
    }
    QStringList columns;
    // Each inner vector is one row, its cells in the order of columns. A row may be shorter than
    // columns: Fields then gives a default Variant for the cells it lacks.
    QVector<QVector<rt::Variant>> rows;
    // Returned by className(), so the set reports the class name its creator asked for instead of
    // its C++ type.
    QString kind;
    // -1 stands before the first row. With 3 rows the Move methods keep it between -1 and 3, and
    // only 0 to 2 have a row to read.
    int position = 0;  // 0-based; rows.size() is past the end

    // Callers count from 1: the first row gives 1, and with 3 rows the place past the end gives 4.
    long AbsolutePosition() override { return position + 1; }
    // Nothing is clamped here: 1 selects the first row, 0 leaves the cursor before it (Bof), and a
    // number above the row count leaves it past the end (Eof).
    void setAbsolutePosition(long p) override { position = int(p) - 1; }
    bool Bof() override { return rows.isEmpty() || position < 0; }
    bool Eof() override { return position >= rows.size(); }
    // Builds a new collection from the current row on each call. One fetched before a move
    // therefore keeps the old row's values, and setting a member's value does not write back to
    // rows.
    std::shared_ptr<QX_DataMembers> Fields() override
    {
        auto fields = QX_DataMembers::create();
        // Before the first row or past the end the caller gets a collection without members
        // instead of an error.
        if (position < 0 || position >= rows.size())
            return fields;
        for (int c = 0; c < columns.size(); ++c) {
            auto member = QX_DataMember::create();
            member->setName(columns[c]);
            member->setValue(rows[position].value(c));
            fields->Add(member, columns[c]);
        }
        return fields;
    }
    void MoveFirst() override { position = 0; }
    // Stops at rows.size(), so repeated calls past the end do not push the cursor further. The
    // explicit int is needed where size() returns a wider type, because std::min wants both
    // arguments alike.
    void MoveNext() override { position = std::min<int>(position + 1, rows.size()); }
    void MoveLast() override { position = int(rows.size()) - 1; }
    // Stops at -1, the mirror of MoveNext, so one MoveNext from there always lands on index 0.
    void MovePrevious() override { position = std::max(position - 1, -1); }
    // Only rewinds. The rows were copied when the set was made, so later changes to the tables do
    // not appear.
    void Requery() override { position = 0; }

    QString className() const override { return kind; }
    const rt::MemberTable* memberTable() const override
    {
        // Built once, on the first call, and shared by all instances; this is why the entries take
        // the record set as an argument instead of capturing one. It begins as a copy of
        // DB_Object's table, so the inherited names stay available.
        static const rt::MemberTable table = [] {
            rt::MemberTable t(DB_Object::contractTable());
            using R = RowsRecordset;
            t.property<R>("EOF", [](R& r) { return rt::Variant(r.Eof()); });
            t.property<R>("BOF", [](R& r) { return rt::Variant(r.Bof()); });
            t.property<R>("Fields", [](R& r) { return rt::Variant(rt::ObjectPtr(r.Fields())); });
            // The cast fixes the width of the value, as long has 32 or 64 bits depending on the
            // platform. This is the one property here that can also be assigned by name.
            t.property<R>("AbsolutePosition", [](R& r) { return rt::Variant(std::int32_t(r.AbsolutePosition())); },
                          [](R& r, const rt::Variant& v) { r.setAbsolutePosition(v.toLong()); });
            // A call by name must return something, so moves that have no result hand back an
            // empty Variant.
            t.method<R>("MoveFirst", [](R& r, rt::Args&) {
                r.MoveFirst();
                return rt::Variant();
            });
            t.method<R>("MoveNext", [](R& r, rt::Args&) {
                r.MoveNext();
                return rt::Variant();
            });
            return t;
        }();
        return &table;
    }
};

// The engine's database service over a SQLite file in the file dialect: statements run on it, record
// sets of queries are read from it into memory, and every statement and query is recorded.
class EngineTestDb : public rt::Object, public DB_IDatabase, public DB_IConnectionState {
public:
    explicit EngineTestDb(dao::DatabasePtr work) : work(std::move(work)) {}
    dao::DatabasePtr work;
    // executeStatement and executeBound add to this list too, so it covers each way of running a
    // statement through this class.
    QStringList statements;  // Execute, in order
    QStringList queries;     // OpenRecordSet, in order
    // Makes OpenRecordSet fail with this number (0: it works).
    int failOpenWith = 0;

    // The text is recorded before it runs, so a statement that the database rejects still appears
    // in the list.
    void Execute(const QString& sql) override
    {
        statements << sql;
        work->Execute(sql);
    }
    long RecordsAffected() override { return work->RecordsAffected(); }
    // Only a DB_Query can be opened; any other object, or null, raises a type mismatch before
    // anything is recorded. The className argument becomes the kind of the returned set.
    DB_ObjectPtr OpenRecordSet(const DB_ObjectPtr& dbo, const QString& className) override
    {
        const auto query = std::dynamic_pointer_cast<DB_Query>(dbo);
        if (!query)
            rt::raise(rt::errTypeMismatch, QStringLiteral("EngineTestDb::OpenRecordSet"));
        // Recorded ahead of the forced failure, so a test that sets failOpenWith can still check
        // which query was attempted.
        queries << query->sql();
        if (failOpenWith)
            rt::raise(failOpenWith, QStringLiteral("EngineTestDb::OpenRecordSet"), QStringLiteral("Cannot open"));
        // All rows are copied and the SQLite record set is closed before returning. The result
        // thus holds nothing open in the file and is unaffected by statements that run later. A
        // query without hits still fills columns and returns a set that is at Eof.
        auto rs = work->OpenRecordset(query->sql(), dao::dbOpenSnapshot);
        QStringList columns;
        for (int i = 0; i < rs->Fields()->Count(); ++i)
            columns << rs->Fields(i)->Name();
        QVector<QVector<rt::Variant>> rows;
        for (; !rs->Eof(); rs->MoveNext()) {
            QVector<rt::Variant> row;
            for (int i = 0; i < columns.size(); ++i)
                row << rs->value(i);
            rows << row;
        }
        rs->Close();
        return std::make_shared<RowsRecordset>(columns, rows, className);
    }

    // The same text that EngineDbInstall sets as the global database type; the two have to agree
    // for the engine and the renderer to see one dialect.
    QString databaseType() const override { return QStringLiteral("ACCESS"); }
    bool isInternational() const override { return false; }
    QString connectType() const override { return QStringLiteral("FILE"); }
    QString connectString() const override { return QString(); }
    QString connectionSuffix() const override { return QString(); }
    // Counts per instance and increments first, so the first number is 1.
    long nextTempNumber() override { return ++counter; }
    std::shared_ptr<dao::Database> workDatabase() const override { return work; }
    // Goes through Execute, which also does the recording, so the statement is listed once.
    void executeStatement(const QString& sql) override { Execute(sql); }
    // Only the SQL text is recorded, with its placeholders; the bound values do not show in
    // statements.
    void executeBound(const QString& sql, const QVector<rt::Variant>& values) override
    {
        statements << sql;
        work->Execute(sql, values);
    }
    QString className() const override { return QStringLiteral("EngineTestDb"); }

private:
    long counter = 0;
};

// Installs db as the engine's database service and its renderer as the SQL renderer of the file
// dialect; uninstalls on destruction.
class EngineDbInstall {
public:
    // The renderer holds db through a weak pointer and so does not keep it alive. Whoever creates
    // the install must keep db for as long as SQL is rendered.
    explicit EngineDbInstall(const std::shared_ptr<EngineTestDb>& db)
        : renderer(std::make_shared<DB_SQLRenderer>(std::weak_ptr<DB_IConnectionState>(db)))
    {
        QX_LibGlobals::setDB_Database(db);
        QX_LibGlobals::setQX_GetSQLObj(renderer);
        QX_LibGlobals::setDB_DatabaseType(QStringLiteral("ACCESS"));
    }
    // Clears the globals instead of restoring what was there before, so installs must not be
    // nested: the end of the inner one would leave the outer one without a database.
    ~EngineDbInstall()
    {
        QX_LibGlobals::setDB_Database(nullptr);
        QX_LibGlobals::setQX_GetSQLObj(nullptr);
        QX_LibGlobals::setDB_DatabaseType(QString());
    }
    // A copy's destructor would clear the globals while the first install is still in use.
    EngineDbInstall(const EngineDbInstall&) = delete;
    EngineDbInstall& operator=(const EngineDbInstall&) = delete;

private:
    std::shared_ptr<DB_SQLRenderer> renderer;
};

// A main window with the shell's named items and dynamic arrays: element 0 of an item (or array) is
// the item itself; array elements above 0 are loaded and unloaded.
class FakeMenuWindow : public FakeWindow, public KGUI_IMenuWindow {
public:
    struct Element {
        bool visible = true;
        bool enabled = true;
        QString caption;
        QString tag;
    };
    // The vector index is the element number, so element 0 is always first. QMap orders by key,
    // which makes ItemNames alphabetical and not in menu order.
    QMap<QString, QVector<Element>> elements;

    FakeMenuWindow()
    {
        // name, caption, visible; arrays marked with a leading '*'
        const char* layout[][3] = {
            {"Menu_File", "&File", "1"},           {"cmdOpenDatabase", "&Open Database", ""},
            {"cmdCloseDatabase", "C&lose Database", ""}, {"Menu_Dynamic_File1", "-", "1"},
            {"*cmd_Dynamic_File1", "", "1"},       {"Menu_Dynamic_File2", "-", "1"},
            {"*cmd_Dynamic_File2", "", "1"},       {"Menu_Print", "-", "1"},
            {"Menu_Exit", "-", ""},                {"Menu_Edit", "&Edit", "1"},
            {"cmdEditCopy", "&Copy", "1"},         {"cmdEditCopySpecial", "Copy &Special", "1"},
            {"cmdEditPaste", "&Paste", "1"},       {"cmdEditInsTime", "Insert Current Date or Time", ""},
            {"Menu_Dynamic_Edit", "-", "1"},       {"*cmd_Dynamic_Edit", "***", "1"},
            {"Menu_Dynamic_Operations", "&Operations", "1"}, {"*cmd_Dynamic_Operations", "Ops", "1"},
            {"Menu_Query", "En&quiry", "1"},       {"cmdNewQuery", "&New", "1"},
            {"cmdEditQuery", "&Edit", "1"},        {"Menu_Load", "&Load", "1"},
            {"cmdSaveQuery", "&Save", "1"},        {"Menu_Dynamic_Enquiry", "-", "1"},
            {"*cmd_Dynamic_Enquiry", "***", "1"},  {"Menu_Dynamic_Tools", "&Tools", "1"},
            {"*cmd_Dynamic_Tools", "All", "1"},    {"Menu_Dynamic_Tools1", "-", ""},
            {"*cmd_Dynamic_Tools1", "All", ""},    {"Menu_Dynamic_Maintenance", "&Maintain", "1"},
            {"*cmd_Dynamic_Maintenance", "Things", "1"}, {"Menu_Dynamic_Reports", "&Reports", "1"},
            {"*cmd_Dynamic_Reports", "****", "1"}, {"Menu_Window", "&Window", "1"},
            {"Menu_Programming", "TechSupport", ""}, {"Menu_Dynamic_Help", "&Help", "1"},
            {"cmdDisplayTips", "Context &Tips", ""}, {"*cmd_Dynamic_Help", "**", "1"},
        };
        // Each entry becomes a vector with a single element 0, enabled and without a tag. The '*'
        // is only a reading aid in the table: it is stripped, and arrays and plain items are
        // stored alike.
        for (const auto& row : layout) {
            QString name = QLatin1String(row[0]);
            if (name.startsWith(QLatin1Char('*')))
                name = name.mid(1);
            Element e;
            e.caption = QLatin1String(row[1]);
            // An empty third text has '\0' as its first character, so it means hidden:
            // "cmdOpenDatabase" starts hidden, "Menu_File" starts visible.
            e.visible = row[2][0] == '1';
            elements[name] = {e};
        }
    }

    // KGUI_Window's named items are the elements 0.
    QStringList ItemNames() const override { return elements.keys(); }
    bool setItemVisible(const QString& n, bool v) override { return setElementVisible(n, 0, v); }
    bool ItemVisible(const QString& n) const override { return ElementVisible(n, 0); }
    bool setItemEnabled(const QString& n, bool e) override { return setElementEnabled(n, 0, e); }
    bool ItemEnabled(const QString& n) const override { return ElementEnabled(n, 0); }

    // An unknown name gives -1, a fresh item 0, and an array with one loaded element 1. Callers
    // can loop from 1 to UBound over the loaded elements.
    int UBound(const QString& n) const override { return elements.contains(n) ? int(elements[n].size()) - 1 : -1; }
    // Elements can only be added at the end, without gaps: with just element 0 present, index 1 is
    // accepted, while 0 and 2 return false. A new element starts hidden and has to be shown
    // explicitly.
    bool LoadElement(const QString& n, int index) override
    {
        if (!elements.contains(n) || index != elements[n].size())
            return false;
        Element e;
        e.visible = false;
        elements[n].push_back(e);
        return true;
    }
    // Element 0 and unknown indexes are ignored silently. Removing from the middle renumbers what
    // follows: with elements 0, 1 and 2, unloading 1 turns the old 2 into 1. Unload from the
    // highest index down when several have to go.
    void UnloadElement(const QString& n, int index) override
    {
        if (index > 0 && elements.contains(n) && index < elements[n].size())
            elements[n].remove(index);
    }
    // Common lookup of the element methods below: null for an unknown name or an index out of
    // range. constFind is used because operator[] on a non-const map would insert the missing
    // name. The pointer goes into the vector, so do not keep it across LoadElement or
    // UnloadElement.
    const Element* at(const QString& n, int i) const
    {
        const auto it = elements.constFind(n);
        return it != elements.constEnd() && i >= 0 && i < it->size() ? &it->at(i) : nullptr;
    }
    Element* at(const QString& n, int i)
    {
        const auto it = elements.find(n);
        return it != elements.end() && i >= 0 && i < it->size() ? &(*it)[i] : nullptr;
    }
    QString ElementCaption(const QString& n, int i) const override { return at(n, i) ? at(n, i)->caption : QString(); }
    // The comma expression assigns and then yields true, and && skips it when the element does not
    // exist. The setters thus return whether there was an element to change.
    bool setElementCaption(const QString& n, int i, const QString& c) override { return at(n, i) && (at(n, i)->caption = c, true); }
    QString ElementTag(const QString& n, int i) const override { return at(n, i) ? at(n, i)->tag : QString(); }
    bool setElementTag(const QString& n, int i, const QString& t) override { return at(n, i) && (at(n, i)->tag = t, true); }
    // A missing element counts as not visible, and likewise below as not enabled.
    bool ElementVisible(const QString& n, int i) const override { return at(n, i) && at(n, i)->visible; }
    bool setElementVisible(const QString& n, int i, bool v) override { return at(n, i) && (at(n, i)->visible = v, true); }
    bool ElementEnabled(const QString& n, int i) const override { return at(n, i) && at(n, i)->enabled; }
    bool setElementEnabled(const QString& n, int i, bool e) override { return at(n, i) && (at(n, i)->enabled = e, true); }

    // "caption=tag" of the visible elements of an array, in order.
    QStringList shown(const QString& n) const
    {
        // Element 0 is included when it is visible. In a fresh window "cmd_Dynamic_Tools" gives
        // "All=", as its tag is empty, while the hidden "cmd_Dynamic_Tools1" and unknown names
        // give an empty list.
        QStringList out;
        for (const Element& e : elements.value(n))
            if (e.visible)
                out << e.caption + QLatin1Char('=') + e.tag;
        return out;
    }
};

// The command road with the real menu builder and command runner over a small application database
// (menu rows, job queue, messages) of the file dialect, and a main window with the shell's menus.
class MenuJobFixture : public RoadFixture {
protected:
    void SetUp() override
    {
        // Must come first: the base class supplies the state used below, among it the directory
        // for the database file.
        RoadFixture::SetUp();
        // Fixes the locale so that results do not vary with the settings of the machine running
        // the tests.
        rt::Locale::setCurrent(rt::Locale::englishUK());
        work = dao::DBEngine::instance().CreateDatabase(dir.filePath(QStringLiteral("app.mdb")));
        // Set-up statements go straight to work and not through db, so they never appear in what
        // sent() returns. MenuItem is the primary key, so a test cannot add two rows with the same
        // tag.
        for (const char* sql : {
                 "CREATE TABLE ZuRez_Menus (MenuItem TEXT(64) NOT NULL PRIMARY KEY, Menu TEXT(64), "
                 "Seq_No INTEGER, Title TEXT(255), Caption TEXT(255), Command TEXT(64), "
                 "Params LONGTEXT, KGStyle TEXT(50), IsLogged BOOLEAN NOT NULL DEFAULT 0, Confirmation TEXT(255))",
                 "CREATE TABLE ZuRez_JobQueue (Job INTEGER PRIMARY KEY AUTOINCREMENT, UserId TEXT(50), "
                 "Command TEXT(255), Params LONGTEXT, JobStatus TEXT(20), IsRemote SMALLINT "
                 "NOT NULL DEFAULT 0, Date_Submitted DATETIME, Time_Submitted TIME, Date_Started DATETIME, Time_Started "
                 "TIME, Date_Finished DATETIME, Time_Finished TIME)",
                 "CREATE TABLE ZuRez_Messages (Job INTEGER, Command TEXT(255), Parameters LONGTEXT)",
             })
            work->Execute(QLatin1String(sql));
        // The database service and renderer are installed before the menu builder and the command
        // runner are created, so both start with a working engine.
        db = std::make_shared<EngineTestDb>(work);
        engine = std::make_unique<EngineDbInstall>(db);
        win = std::make_shared<FakeMenuWindow>();
        win->visible = true;
        KGUI_Interface::instance().setMainWindow(win);
        menus = std::make_shared<KGUI_Menus>();
        KGUI_IMenus::Install(menus);
        runner = std::make_shared<KGUI_CommandRunner>();
        KGUI_ICommandRunner::Install(runner);
        // The engine's view of the menu items the user may see: every row.
        work->Execute(QStringLiteral("CREATE VIEW MenuItemsOfAnn AS SELECT MenuItem FROM ZuRez_Menus"));
        // Points the menu builder at the SQL view created just above. That view selects from the
        // table itself, so rows which a test adds later through addRows are visible through it.
        useMenuItemView();
        FrameworkState& fs = FrameworkState::instance();
        fs.QXVersion = 20108;
        fs.UserName = QStringLiteral("ann");
        addField(QStringLiteral("MenuItem"), 10);
        // Globals outlive a fixture. Clearing this one keeps a record set left by an earlier test
        // from being taken for this test's menus.
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("MenuRecordSet"), nullptr);
    }
    void TearDown() override
    {
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("MenuRecordSet"), nullptr);
        KGUI_Menus::setMenuItemView(nullptr);
        // The order matters: the install goes first, while db still exists, and takes the service
        // out of the engine's globals; then the fixture drops its own reference, and only then is
        // the file closed. The base class comes last.
        engine.reset();
        db.reset();
        work->Close();
        RoadFixture::TearDown();
    }

    static void useMenuItemView()
    {
        // Each call makes a new view object that carries only a name, which must match the CREATE
        // VIEW statement in SetUp.
        KGUI_Menus::setMenuItemView([] {
            auto view = DB_View::create();
            view->setName(QStringLiteral("MenuItemsOfAnn"));
            return std::shared_ptr<DB_Object>(view);
        });
    }
    QX_FieldPtr addField(const QString& name, int type)
    {
        auto field = QX_Field::create();
        field->setName(name);
        field->setCaption(name);
        field->setDataType(std::int16_t(type));
        // The collection and the caller share the same object, so a test can go on adjusting the
        // returned field after it is registered.
        QX_LibGlobals::QX_Fields()->Add(field, name);
        return field;
    }
    // A command definition of the engine's own class.
    std::shared_ptr<QX_Command> command(const QString& name, const QStringList& types = {}, const QString& object = QString(),
                                        bool remote = false, bool enabled = true)
    {
        auto def = QX_Command::create();
        def->Name = name;
        def->Caption = name;
        def->objectName = object;
        def->isRemote = remote;
        def->Enabled = enabled;
        // The types are added in the order given, which is the order of the command's parameters.
        for (const QString& type : types)
            def->ParmTypes->Add(rt::Variant(type));
        const rt::CollectionPtr commands = QX_LibGlobals::QX_Commands();
        // Defining a name a second time replaces the earlier definition. The old entry is removed
        // first because the name is the key it is stored under.
        if (commands->Exists(name))
            commands->Remove(rt::Variant(name));
        commands->Add(rt::Variant(rt::ObjectPtr(def)), name);
        return def;
    }
    // A plain aggregate filled by position, so the order of the members is part of how tests write
    // rows. The first four are expected in each row; the others may be left off from the end and
    // are then stored as empty text, not as NULL, with logged as false.
    struct Row {
        const char* tag;
        const char* menu;
        int seq;
        const char* command;
        const char* caption = "";
        const char* params = "";
        const char* title = "";
        bool logged = false;
        const char* style = "";
        const char* confirmation = "";
    };
    // Makes an SQL text literal by doubling the inner quotes: it's becomes 'it''s', and empty text
    // becomes ''.
    static QString q(const char* text) { return QLatin1Char('\'') + QString::fromUtf8(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }
    void addRows(std::initializer_list<Row> rows)
    {
        // Rows are inserted directly through work, so they do not show in sent(). The first arg
        // call fills %1 to %9 in one go and the second fills %10. A logged row is stored as -1,
        // the file dialect's value for true.
        for (const Row& r : rows)
            work->Execute(QStringLiteral("INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Command, Caption, Params, Title, "
                                         "IsLogged, KGStyle, Confirmation) VALUES (%1, %2, %3, %4, %5, %6, %7, %8, %9, %10)")
                              .arg(q(r.tag),
                                   q(r.menu), QString::number(r.seq),
                                   q(r.command),
                                   q(r.caption),
                                   q(r.params),
                                   q(r.title), r.logged ? "-1" : "0",
                                   q(r.style))
                              .arg(q(r.confirmation)));
    }
    // The statements and queries sent to the database since the last call.
    QStringList sent()
    {
        // All statements come before all queries, whatever their real order: a query followed by
        // an INSERT is returned as INSERT, then query. Clearing both lists lets a test call this
        // once to discard earlier traffic and again after the step it checks.
        QStringList all = db->statements + db->queries;
        db->statements.clear();
        db->queries.clear();
        return all;
    }
    // The job queue's rows as "Job UserId Command JobStatus IsRemote Params".
    QStringList jobs() const
    {
        QStringList out;
        // Reads through work, so looking at the queue adds nothing to the recorded queries.
        // Sorting by Job gives the order of submission, as the numbers are assigned in ascending
        // order.
        auto rs = work->OpenRecordset(QStringLiteral("SELECT Job, UserId, Command, JobStatus, IsRemote, Params FROM "
                                                     "ZuRez_JobQueue ORDER BY Job"),
                                      dao::dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext()) {
            QStringList cells;
            for (int i = 0; i < 6; ++i)
                cells << rs->value(i).toString();
            // Trimming drops the blank left by empty Params: job 1 of ann with command Foo, status
            // X and remote 0 gives "1 ann Foo X 0". An empty cell in the middle still leaves two
            // blanks in a row.
            out << cells.join(QLatin1Char(' ')).trimmed();
        }
        rs->Close();
        return out;
    }

    // The same database object that db wraps. Use it directly for set-up and checks that should
    // not be recorded, and db for traffic that should.
    dao::DatabasePtr work;
    std::shared_ptr<EngineTestDb> db;
    // Held by pointer so that TearDown can end the installation at a chosen moment, before db is
    // released and the file is closed.
    std::unique_ptr<EngineDbInstall> engine;
    std::shared_ptr<FakeMenuWindow> win;
    std::shared_ptr<KGUI_Menus> menus;
    std::shared_ptr<KGUI_CommandRunner> runner;
};
