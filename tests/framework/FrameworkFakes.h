// Fakes for the framework tests: windows behind the opaque handle, the wait window, the database
// layer, the program starter and a probe object for the object factory.
#pragma once

#include "support/QStringPrinter.h"
#include "framework/core/DatabaseLayer.h"
#include "framework/core/KGUI_IMainWindow.h"
#include "framework/core/KGUI_IWaitWindow.h"
#include "platform/runtime/ProgramStarter.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/zant_gui/KGUI_IShowResults.h"
#include "platform/zant_gui/KGUI_Window.h"
#include <QHash>
#include <QMap>
#include <QStringList>
#include <ostream>


// A window whose state the test reads; as a main window it arranges its children and checks items.
class FakeWindow : public KGUI_Window, public KGUI_IMainWindow {
public:
    // The one type string answers both Name() and TypeName(), so two fakes of the same type cannot
    // be told apart by name.
    explicit FakeWindow(QString type = QStringLiteral("MainScreen")) : type(std::move(type)) {}
    QString type;
    bool visible = false;
    bool enabled = true;
    QString caption;
    int pointer = 0;
    int focusCount = 0;
    int unloadCount = 0;
    KGUI_WindowPtr active;
    QMap<QString, bool> items;  // name -> visible
    QMap<QString, bool> disabled;  // name -> disabled (items are enabled unless listed)
    QMap<QString, bool> checked;
    QList<int> arrangements;
    ItemHandler handler;

    QString Name() const override { return type; }
    QString TypeName() const override { return type; }
    bool Visible() const override { return visible; }
    void Show() override { visible = true; }
    void Hide() override { visible = false; }
    QString Caption() const override { return caption; }
    void setCaption(const QString& c) override { caption = c; }
    bool Enabled() const override { return enabled; }
    void setEnabled(bool e) override { enabled = e; }
    int MousePointer() const override { return pointer; }
    void setMousePointer(int p) override { pointer = p; }
    void SetFocus() override { ++focusCount; }
    // Only counts and hides. The object and its fields stay readable, so a test can check how
    // often it was unloaded.
    void Unload() override
    {
        ++unloadCount;
        visible = false;
    }
    KGUI_WindowPtr ActiveForm() const override { return active; }
    QStringList ItemNames() const override { return items.keys(); }
    // Only names already in items are accepted. An unknown name returns false and is not added,
    // which lets a test play a window that lacks a control.
    bool setItemVisible(const QString& n, bool v) override
    {
        if (!items.contains(n))
            return false;
        items[n] = v;
        return true;
    }
    bool ItemVisible(const QString& n) const override { return items.value(n); }
    // The flag is stored inverted: switching an item off stores true in disabled. An item never
    // touched has no entry there and so counts as enabled.
    bool setItemEnabled(const QString& n, bool e) override
    {
        if (!items.contains(n))
            return false;
        disabled[n] = !e;
        return true;
    }
    // An unknown name reads as not enabled, although disabled has no entry for it either.
    bool ItemEnabled(const QString& n) const override { return items.contains(n) && !disabled.value(n); }
    // Keeps only the latest handler, which a test can call directly to play a click.
    void BindItems(ItemHandler h) override { handler = std::move(h); }
    // Records the requested arrangements in order; nothing is moved.
    void Arrange(int a) override { arrangements << a; }
    bool setItemChecked(const QString& n, bool c) override
    {
        if (!items.contains(n))
            return false;
        checked[n] = c;
        return true;
    }
    bool ItemChecked(const QString& n) const override { return checked.value(n); }
};

// A results window: a window that implements the results contract itself.
class FakeResultsWindow : public FakeWindow, public KGUI_IShowResults {
public:
    FakeResultsWindow() : FakeWindow(QStringLiteral("frmResults")) {}
    OP_DescriptionPtr desc;
    OP_DescriptionPtr descript() override { return desc; }
    OP_ExpressionsPtr selected() override { return nullptr; }
    void SetObjectToEdit(const rt::ObjectPtr&) override {}
    // Stores the description without making the window visible. Declaring this overload hides the
    // Show() without arguments, which the using declaration below brings back.
    void Show(const OP_DescriptionPtr& d) override { desc = d; }
    using FakeWindow::Show;
};

class FakeWaitWindow : public KGUI_IWaitWindow {
public:
    bool visible = false;
    bool stop = false;
    QString text;
    QString caption;
    bool cancelVisible = false;
    int pointer = 0;
    int unloadCount = 0;
    bool refuseOwner = false;  // an owned show fails with 373
    // One entry for each ShowModeless call, null owners and refused calls included.
    QList<KGUI_WindowPtr> owners;

    QString Name() const override { return QStringLiteral("frmWait"); }
    QString TypeName() const override { return QStringLiteral("frmWait"); }
    bool Visible() const override { return visible; }
    void Show() override { visible = true; }
    void Hide() override { visible = false; }
    QString Caption() const override { return caption; }
    void setCaption(const QString& c) override { caption = c; }
    bool Enabled() const override { return true; }
    void setEnabled(bool) override {}
    int MousePointer() const override { return pointer; }
    void setMousePointer(int p) override { pointer = p; }
    void SetFocus() override {}
    void Unload() override
    {
        ++unloadCount;
        visible = false;
    }
    // Returns whatever was stored last, so a test sets stop to play a user who cancels the wait.
    bool StopProcessing() const override { return stop; }
    void setStopProcessing(bool s) override { stop = s; }
    void DisplayText(const QString& msg) override { text = msg; }
    QString Text() const override { return text; }
    void setCancelVisible(bool v) override { cancelVisible = v; }
    // The owner is noted before the refusal is raised. With refuseOwner set, a failed owned show
    // followed by one without owner leaves two entries, the owner and then null, and visible turns
    // true only at the second.
    void ShowModeless(const KGUI_WindowPtr& owner) override
    {
        owners << owner;
        if (owner && refuseOwner)
            rt::raise(373, QStringLiteral("frmWait"), QStringLiteral("Cannot show owned"));
        visible = true;
    }
};

class FakeDatabaseLayer : public DatabaseLayer {
public:
    QStringList opened;
    QVector<EngineError> errors;
    int refreshes = 0;
    // Only declared here, because the body creates a FakeDatabase, which is defined further down.
    rt::ObjectPtr OpenProfile(const QString& path) override;
    QVector<EngineError> Errors() override { return errors; }
    // Counts the call and leaves errors as the test filled it, so Errors() returns the same list
    // before and after.
    void RefreshErrors() override { ++refreshes; }
};

// Stands for an opened database.
class FakeDatabase : public rt::Object {
public:
    explicit FakeDatabase(QString name) : name(std::move(name)) {}
    QString name;
    QString className() const override { return QStringLiteral("Database"); }
};

// Opening never fails, and the same path opened twice gives two objects and two entries in opened.
// The definition is inline because it stands in a header that several test sources may include.
inline rt::ObjectPtr FakeDatabaseLayer::OpenProfile(const QString& path)
{
    opened << path;
    return std::make_shared<FakeDatabase>(path);
}

class FakeStarter : public ProgramStarter {
public:
    struct Run {
        QString program;
        QStringList arguments;
        QHash<QString, QString> environment;
    };
    QList<Run> runs;
    // Starts no process: it notes the request and reports success, so a test reads the command
    // line and environment from runs.
    bool Start(const QString& program, const QStringList& arguments, const QHash<QString, QString>& env) override
    {
        runs << Run{program, arguments, env};
        return true;
    }
};

// An object the factory creates under a test identifier; it records how it was set up.
class Probe : public rt::Object {
public:
    explicit Probe(QString id = QString(), QString type = QStringLiteral("Probe")) : id(std::move(id)), type(std::move(type)) {}
    QString id;
    QString type;
    // One entry for each Initialise call, holding its first argument or an empty Variant when
    // there was none. Further arguments are not kept.
    QList<rt::Variant> initialised;
    // Has no value until the property is written, which tells "never set" apart from "set to
    // false".
    std::optional<bool> incStdButtons;
    QString className() const override { return type; }
    const rt::MemberTable* memberTable() const override
    {
        // Built on the first call and then shared by every Probe, so the pointer returned stays
        // valid. The lambdas capture nothing and receive the object they act on as a parameter;
        // capturing this would tie the table to the first instance.
        static const rt::MemberTable table = [] {
            rt::MemberTable t;
            t.method<Probe>(QStringLiteral("Initialise"), [](Probe& p, rt::Args& a) {
                p.initialised << (a.isEmpty() ? rt::Variant() : a[0]);
                return rt::Variant();
            });
            // The reading accessor is left empty and only the writing one is supplied; a test
            // reads incStdButtons directly.
            t.property<Probe>(QStringLiteral("IncStdButtons"), {}, [](Probe& p, const rt::Variant& v) { p.incStdButtons = v.toBool(); });
            return t;
        }();
        return &table;
    }
};
