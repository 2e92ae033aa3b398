// The pivot handler's test fixture: the sales database of fixtures/pivot.sql loaded by the data engine
// with its table rules, a database service that materialises enquiries as temporary "TEMP_T_" tables
// of the fixture database (dropped when the engine releases them), a converter that decodes the
// region and customer codes and shows dates as dd/mm/yyyy, the handler connected to the fake cube, and
// stand-ins for the grouping list, the drill-down menu, the beep and the enquiry road.
#pragma once

#include "datalib/AggrFixture.h"
#include "datalib/engine/QX_IConvert.h"
#include "framework/core/KGUI_IEnquiryRoad.h"
#include "framework/core/KGUI_IQryLists.h"
#include "framework/views/KGUI_PivotGraph.h"
#include "platform/widgets/FakeDCube.h"
#include <QDate>

namespace pivotresults {

// Makes temporary tables the engine drops on release, as the database class does.
class PivotService : public aggrtest::SqliteService {
public:
    using SqliteService::SqliteService;
    // The class name "Nothing" is a release: the table behind Req is dropped and a null object
    // goes back. A null Req drops nothing, and IF EXISTS lets a table that is already gone pass
    // without an error. Other class names go to the base class, and the result is then marked when
    // it is a table.
    std::shared_ptr<DB_Object> toDBObject(const std::shared_ptr<DB_Object>& Req, const QString& dboClassName,
                                          const QString& name) override
    {
        if (dboClassName == QLatin1String("Nothing")) {
            if (Req)
                run(QStringLiteral("DROP TABLE IF EXISTS ") + Req->Name());
            return nullptr;
        }
        auto made = SqliteService::toDBObject(Req, dboClassName, name);
        // Both tests must hold: the object is a table and was asked for as "DB_Table". A null
        // result from the base class fails the cast and is returned unmarked.
        if (auto table = std::dynamic_pointer_cast<DB_Table>(made); table && dboClassName == QLatin1String("DB_Table"))
            table->setIsTemporary(true);
        return made;
    }
};

// Turns values into the texts that the tests expect in headings and cells; a value without a rule
// here keeps its own text, so an unknown code stays visible.
class PivotConvert : public QX_IConvert {
public:
    QString toString(const QX_FieldPtr& fld, const rt::Variant& v, bool decode) override
    {
        if (v.isNull() || v.isEmpty())
            return QString();
        // A date value counts days from 30/12/1899, and the floor removes the time of day: 1.75
        // becomes day 1 and shows as 31/12/1899.
        if (v.isDate())
            return QDate(1899, 12, 30).addDays(qint64(std::floor(v.toDouble()))).toString(QStringLiteral("dd/MM/yyyy"));
        const QString name = fld ? fld->Name() : QString();
        if (decode && name.compare(QLatin1String("Region"), Qt::CaseInsensitive) == 0)
            return v.toString() == QLatin1String("N") ? QStringLiteral("North") : v.toString() == QLatin1String("S") ? QStringLiteral("South") : v.toString();
        if (decode && name.compare(QLatin1String("Customer"), Qt::CaseInsensitive) == 0) {
            // Codes 1 and 2 are both Smith, so a decoded name does not identify one customer. The
            // entry at index 0 keeps the codes equal to the indexes and is not returned, as the
            // range test starts at 1.
            static const char* names[] = {"", "Smith", "Smith", "Jones", "Brown"};
            const int k = int(v.toDouble());
            return k >= 1 && k <= 4 ? QString::fromLatin1(names[k]) : v.toString();
        }
        return v.toString();
    }
    // No decoding is undone on the way back: the text "North" stays "North" and does not become
    // "N".
    rt::Variant fromString(const QX_FieldPtr&, const QString& text) override { return text; }
};

// The grouping list: the fields named by the test, as variables.
class PivotQryLists : public KGUI_IQryLists {
public:
    // Read again at each call of BreakByFieldList, so a test can change the list through the
    // fixture's lists member between two calls.
    QStringList fields{"Region", "City", "Customer", "Product", "Sold"};
    OP_ExpressionsPtr DataFieldList(const OP_DescriptionPtr&) override { return OP_Expressions::create(); }
    OP_ExpressionsPtr FilterFieldList(const OP_DescriptionPtr&) override { return OP_Expressions::create(); }
    OP_ExpressionsPtr BreakByFieldList(const OP_DescriptionPtr&) override
    {
        auto list = OP_Expressions::create();
        for (const QString& f : fields)
            list->Add(OP_Variable::create(f), f);
        return list;
    }
    void ResetCache() override {}
};

// Records what would have been opened, one line per call, such as "<description> read-only
// [<title>] [<form type>]"; no window appears.
class PivotRoad : public KGUI_IEnquiryRoad {
public:
    QStringList loaded;
    void LoadQuery(const OP_DescriptionPtr& description, bool readOnly, const QString& title, const QString& formType) override
    {
        loaded << description->toString() + (readOnly ? QStringLiteral(" read-only") : QStringLiteral(" editable")) +
                      QStringLiteral(" [") + title + QStringLiteral("] [") + formType + QLatin1Char(']');
    }
    void EditQuery(const OP_DescriptionPtr&, const QString&, bool) override {}
};

// SetUp installs process-wide hooks and services that point into this object, and TearDown takes
// them out again. A test steers the hooks through onYield, enquiryMenu and choose, and reads their
// effects in yields, beeps and menus.
class PivotResultsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt::Locale::setCurrent(rt::Locale::englishUK());
        // A log file already named in the environment is kept; the temporary folder is the
        // fallback.
        if (qEnvironmentVariable("LogFileXX").isEmpty())
            qputenv("LogFileXX", QFile::encodeName(QDir::tempPath() + QStringLiteral("/pivotresults_tests.log")));
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("pivot.mdb"));
        const QString error = dicttest::buildDictionaryDatabase(path, QStringLiteral(CB_TESTS_DIR "/pivotresults/fixtures/pivot.sql"));
        ASSERT_TRUE(error.isEmpty()) << error;
        db = dao::DBEngine::instance().OpenDatabase(path);
        app = std::make_shared<dicttest::FakeApplication>();
        app->add(QStringLiteral("QX_QR_Table"), [] { return QX_QR_Table::create(); });
        service = std::make_shared<PivotService>(db);
        dicttest::installEngine(db, app, service, std::make_shared<aggrtest::AggrSqlRenderer>());
        QX_Lib::QX_Initialise(db, QStringLiteral("ZuRez_"));
        QX_LibGlobals::setQX_Convert(std::make_shared<PivotConvert>());
        lists = std::make_shared<PivotQryLists>();
        KGUI_IQryLists::Install(lists);
        road = std::make_shared<PivotRoad>();
        KGUI_IEnquiryRoad::Install(road);

        // The hook looks at onYield when it runs, so a test may set it after SetUp, for example to
        // act in the middle of a Show.
        KGUI_PivotGraph::setDefaultEventYield([this] {
            ++yields;
            if (onYield)
                onYield();
        });
        KGUI_PivotGraph::setEnquiryMenuCheck([this] { return enquiryMenu; });
        // Describes the same file twice, by path and as the database already open, so both ways of
        // reaching the data lead to the fixture's tables.
        KGUI_PivotGraph::setDefaultConnectionSource([this] {
            KGUI_PivotGraph::Connection c;
            c.connectType = QStringLiteral("FILE");
            c.connectString = QStringLiteral(";DATABASE=") + dir.filePath(QStringLiteral("pivot.mdb"));
            c.databaseType = QStringLiteral("ACCESS");
            c.workFile = dir.filePath(QStringLiteral("pivot.mdb"));
            c.database = db;
            return c;
        });
        KGUI_PivotGraph::setDefaultBeeper([this] { ++beeps; });
        // Each menu becomes one entry of the form "tag=caption, tag=caption", so the size of menus
        // counts the menus opened; the answer is the value choose has at that moment.
        KGUI_PivotGraph::setDefaultDrillMenuPopper([this](const QVector<std::pair<QString, QString>>& items) {
            QStringList shown;
            for (const auto& [tag, caption] : items)
                shown << tag + QLatin1Char('=') + caption;
            menus << shown.join(QStringLiteral(", "));
            return choose;
        });
        // Made after the engine and the hooks, so that they are in place whether the handler reads
        // them on creation, in Connect or later.
        cube = FakeDCube::create();
        handler = KGUI_PivotGraph::create();
        handler->Connect(cube, nullptr);
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even when an ASSERT has ended SetUp early, and the handler may
        // not exist then.
        if (handler)
            handler->Disconnect();
        handler.reset();
        cube.reset();
        // These lambdas capture this, and GoogleTest destroys the fixture after its test; a hook
        // left installed would point to a dead object.
        KGUI_PivotGraph::setDefaultEventYield({});
        KGUI_PivotGraph::setEnquiryMenuCheck({});
        KGUI_PivotGraph::setDefaultConnectionSource({});
        KGUI_PivotGraph::setDefaultBeeper({});
        KGUI_PivotGraph::setDefaultDrillMenuPopper({});
        KGUI_IQryLists::Install(nullptr);
        KGUI_IEnquiryRoad::Install(nullptr);
        QX_LibGlobals::setQX_Convert(nullptr);
        service.reset();
        dicttest::resetEngine(db);
    }

    static OP_DescriptionPtr enquiry(const QString& text)
    {
        // A text that does not give a description records a failure but does not stop the test:
        // the null pointer is still returned.
        auto d = std::dynamic_pointer_cast<OP_Description>(modOPLib::OP_ReadDescription(text));
        EXPECT_TRUE(d) << text.toStdString();
        return d;
    }

    // Shows an enquiry; the error number it raised, or 0.
    int show(const QString& text)
    {
        // Kept before the call, so the test can examine the description even when Show raises an
        // error.
        shownDesc = enquiry(text);
        try {
            handler->Show(shownDesc);
        } catch (const rt::RuntimeError& e) {
            return e.number();
        }
        return 0;
    }
    // The cube as text (see FakeDCube::shownTexts).
    QStringList grid() { return cube->shownTexts(); }
    QString descript() { return handler->descript()->toString(); }
    QString selection() { return handler->selected()->toString(); }
    // The temporary tables left in the database.
    QStringList tempTables()
    {
        QStringList names;
        // SQLite lists temporary tables in sqlite_temp_master for the current connection alone,
        // hence the query goes through db, the connection the service was given.
        auto rs = db->OpenRecordset(QStringLiteral("SELECT name FROM sqlite_temp_master WHERE type = 'table' ORDER BY name"),
                                    dao::dbOpenSnapshot);
        while (rs && !rs->Eof()) {
            names << rs->Fields()->Item(QStringLiteral("name"))->Value().toString();
            rs->MoveNext();
        }
        return names;
    }
    // Names of the cube's fields of an area in position order.
    QStringList area(int orientation)
    {
        QStringList names;
        for (DCubeField* f : cube->areaFields(orientation, false))
            names << f->Name();
        return names;
    }

    // Declared first and so destroyed last: the folder is removed after the members below have let
    // go of the database file in it.
    QTemporaryDir dir;
    dao::DatabasePtr db;
    std::shared_ptr<dicttest::FakeApplication> app;
    std::shared_ptr<PivotService> service;
    std::shared_ptr<PivotQryLists> lists;
    std::shared_ptr<PivotRoad> road;
    std::shared_ptr<FakeDCube> cube;
    std::shared_ptr<KGUI_PivotGraph> handler;
    OP_DescriptionPtr shownDesc;
    int yields = 0;
    std::function<void()> onYield;
    bool enquiryMenu = true;
    int beeps = 0;
    QStringList menus;
    QString choose;
};

}  // namespace pivotresults
