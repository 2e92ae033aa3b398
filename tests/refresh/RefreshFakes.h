// Fakes of the refresh queue tests: windows with the state the queue reads (visible, window state,
// child of the main window, controls, the selected tab, public members), a window registry over them
// that can fail a read, sub-lists and windows that record the commands they run, and tab pages.
#pragma once

#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/expr/OP_Description.h"
#include "framework/core/KGUI_IRefreshWindows.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/zant_gui/KGUI_IShowResults.h"
#include <QHash>
#include <QSet>
#include <QStringList>
#include <optional>

namespace refreshtest {

// A results object that records each command it runs as "command|parameter".
class Recorder : public QX_ICommandHandler, public KGUI_IShowResults {
public:
    int Assess(const QString&, const QString&) override { return 0; }
    bool Execute(const QString& cmd, const QString& param) override
    {
        ran << cmd + QLatin1Char('|') + param;
        if (onExecute)
            onExecute(cmd, param);
        if (fails)
            rt::raise(5, QStringLiteral("Recorder::Execute"));
        return answer;
    }
    OP_DescriptionPtr descript() override { return desc; }
    OP_ExpressionsPtr selected() override { return nullptr; }
    void SetObjectToEdit(const rt::ObjectPtr&) override {}
    void Show(const OP_DescriptionPtr&) override {}

    QStringList ran;
    OP_DescriptionPtr desc;
    bool answer = true;
    bool fails = false;
    std::function<void(const QString&, const QString&)> onExecute;
};

// A sub-list (or a window's controller): a results object with a NoRequery member and, for a
// controller, the objects of the window's controls.
class FakeSubView : public rt::Object, public Recorder {
public:
    static std::shared_ptr<FakeSubView> create() { return std::make_shared<FakeSubView>(); }
    const rt::MemberTable* memberTable() const override
    {
        static const rt::MemberTable table = [] {
            rt::MemberTable t;
            using S = FakeSubView;
            t.property<S>(QStringLiteral("NoRequery"), [](S& s) { return rt::Variant(s.noRequery); });
            t.property<S>(QStringLiteral("ctlObjects"), [](S& s) {
                if (!s.ctlObjects)
                    rt::raise(438, QStringLiteral("FakeSubView::ctlObjects"));
                return rt::Variant(rt::ObjectPtr(s.ctlObjects));
            });
            return t;
        }();
        return &table;
    }
    bool noRequery = false;
    rt::CollectionPtr ctlObjects;
};

// A page of a multi-page window: its container and the controls on it.
class FakePage : public rt::Object {
public:
    FakePage(QString container, QStringList controls) : container_(std::move(container)), controls_(std::move(controls)) {}
    const rt::MemberTable* memberTable() const override
    {
        static const rt::MemberTable table = [] {
            rt::MemberTable t;
            t.property<FakePage>(QStringLiteral("ContainerName"), [](FakePage& p) { return rt::Variant(p.container_); });
            t.property<FakePage>(QStringLiteral("ControlNames"), [](FakePage& p) {
                auto names = rt::Collection::create();
                for (const QString& n : p.controls_)
                    names->Add(rt::Variant(n), n);
                return rt::Variant(rt::ObjectPtr(names));
            });
            return t;
        }();
        return &table;
    }

private:
    QString container_;
    QStringList controls_;
};

// A window: what the registry answers about it, and optionally itself a results window that runs
// commands (as a list window does).
class FakeWindow : public KGUI_Window {
public:
    explicit FakeWindow(QString id) : uniqueId(std::move(id)) {}
    QString Name() const override { return uniqueId; }
    QString TypeName() const override { return QStringLiteral("FakeWindow"); }
    bool Visible() const override { return visible; }
    void Show() override { visible = true; }
    void Hide() override { visible = false; }
    QString Caption() const override { return uniqueId; }
    void setCaption(const QString&) override {}
    bool Enabled() const override { return true; }
    void setEnabled(bool) override {}
    int MousePointer() const override { return 0; }
    void setMousePointer(int) override {}
    void SetFocus() override {}
    void Unload() override { visible = false; }

    QString uniqueId;
    bool visible = true;
    int state = KGUI_IRefreshWindows::vbNormal;
    bool mdiChild = true;
    QStringList controls;
    std::optional<int> currentTab;  // the tab control "SSTab1" and its selected tab
    QHash<QString, rt::Variant> members;
    bool unreadable = false;  // every read of the window fails
};

// A window that runs commands itself.
class FakeResultsWindow : public FakeWindow, public Recorder {
public:
    using FakeWindow::FakeWindow;
};

// The registry: the open windows in order and the main window's active child.
class FakeWindows : public KGUI_IRefreshWindows {
public:
    QVector<KGUI_WindowPtr> OpenForms() override { return open; }
    KGUI_WindowPtr ActiveChild() override { return active; }
    bool Visible(const KGUI_WindowPtr& w) override { return fake(w).visible; }
    int WindowState(const KGUI_WindowPtr& w) override { return fake(w).state; }
    bool IsMdiChild(const KGUI_WindowPtr& w) override { return fake(w).mdiChild; }
    QString UniqueId(const KGUI_WindowPtr& w) override { return fake(w).uniqueId; }
    QStringList ControlNames(const KGUI_WindowPtr& w) override { return fake(w).controls; }
    bool HasControl(const KGUI_WindowPtr& w, const QString& name) override
    {
        return fake(w).controls.contains(name, Qt::CaseInsensitive);
    }
    int CurrentTab(const KGUI_WindowPtr& w) override
    {
        if (!fake(w).currentTab)
            rt::raise(9, QStringLiteral("FakeWindows::CurrentTab"));
        return *fake(w).currentTab;
    }
    rt::Variant Member(const KGUI_WindowPtr& w, const QString& name) override
    {
        const FakeWindow& f = fake(w);
        if (!f.members.contains(name))
            rt::raise(438, QStringLiteral("FakeWindows::Member"));
        return f.members.value(name);
    }
    void SendNullKey(const KGUI_WindowPtr& w) override { keysSent << fake(w).uniqueId; }

    QVector<KGUI_WindowPtr> open;
    KGUI_WindowPtr active;
    QStringList keysSent;

private:
    static FakeWindow& fake(const KGUI_WindowPtr& w)
    {
        auto* f = dynamic_cast<FakeWindow*>(w.get());
        if (!f || f->unreadable)
            rt::raise(438, QStringLiteral("FakeWindows::read"));
        return *f;
    }
};

// A collection of objects keyed by control name.
inline rt::CollectionPtr objectsByName(std::initializer_list<std::pair<QString, rt::ObjectPtr>> items)
{
    auto objects = rt::Collection::create();
    for (const auto& [name, object] : items)
        objects->Add(rt::Variant(object), name);
    return objects;
}

}  // namespace refreshtest
