#include "platform/zant_gui/KGUI_QtWindow.h"
#include <QSet>
#include "platform/zant_gui/KGUI_Interface.h"
#include <QMetaMethod>
#include <QMetaObject>
#include <QObject>
#include <QVariant>

namespace {

bool isItem(const QObject* o)
{
    return o && !o->objectName().isEmpty() && (o->inherits("QAction") || o->inherits("QAbstractButton"));
}

// An item of the window itself, not of a document window inside it (a main window's menu row
// "cmdPrint" and a list's button "cmdPrint" are different items), nor of a user control placed on it,
// whose buttons are its own (the data clause control's "cmdEdit" is no command of the enquiry editor).
bool isOwnItem(const QObject* o, const QObject* window)
{
    for (const QObject* p = o ? o->parent() : nullptr; p && p != window; p = p->parent())
        if (p->inherits("QMdiSubWindow") || p->property(KGUI_QtWindow::kOwnItems).toBool())
            return false;
    return true;
}

// The array element 0 (or the plain item) of a name: items carry an "Index" property when they are
// elements of a control array.
bool isFirstElement(const QObject* o)
{
    const QVariant index = o->property("Index");
    return !index.isValid() || index.toInt() == 0;
}

}  // namespace

// Marks an item whose clicks a bound handler receives.
const char* const kBoundProperty = "KGUI_BoundItem";

// Receives one item's click signal and passes the item's name and tag on.
class KGUI_ItemBinder : public QObject {
    Q_OBJECT
public:
    KGUI_ItemBinder(QObject* item, KGUI_Window::ItemHandler handler) : QObject(item), handler_(std::move(handler))
    {
        item->setProperty(kBoundProperty, true);
    }
    ~KGUI_ItemBinder() override
    {
        if (QObject* item = parent())
            item->setProperty(kBoundProperty, false);
    }
public Q_SLOTS:
    void fire()
    {
        QObject* item = parent();
        if (!handler_ || !item)
            return;
        try {
            handler_(item->objectName(), item->property("Tag").toString());
        } catch (...) {
            // A click handler's failure stays with the click.
        }
    }

private:
    KGUI_Window::ItemHandler handler_;
};

KGUI_QtWindow::KGUI_QtWindow(QObject* window) : window_(window) {}

KGUI_QtWindow::~KGUI_QtWindow()
{
    for (const QPointer<QObject>& b : binders_)
        delete b.data();
}

QString KGUI_QtWindow::Name() const { return window_ ? window_->objectName() : QString(); }

QString KGUI_QtWindow::TypeName() const
{
    if (!typeName_.isEmpty())
        return typeName_;
    if (!window_)
        return QStringLiteral("Nothing");
    const QVariant declared = window_->property("TypeName");
    return declared.isValid() ? declared.toString() : QString::fromLatin1(window_->metaObject()->className());
}

bool KGUI_QtWindow::Visible() const { return window_ && window_->property("visible").toBool(); }

void KGUI_QtWindow::Show()
{
    if (window_)
        QMetaObject::invokeMethod(window_, "show");
}

void KGUI_QtWindow::Hide()
{
    if (window_)
        QMetaObject::invokeMethod(window_, "hide");
}

QString KGUI_QtWindow::Caption() const { return window_ ? window_->property("windowTitle").toString() : QString(); }

void KGUI_QtWindow::setCaption(const QString& caption)
{
    if (window_)
        window_->setProperty("windowTitle", caption);
}

bool KGUI_QtWindow::Enabled() const { return window_ && window_->property("enabled").toBool(); }

void KGUI_QtWindow::setEnabled(bool enabled)
{
    if (window_)
        window_->setProperty("enabled", enabled);
}

void KGUI_QtWindow::setMousePointer(int pointer)
{
    pointer_ = pointer;
    if (applyPointer_)
        applyPointer_(pointer);
}

void KGUI_QtWindow::SetFocus()
{
    if (window_)
        QMetaObject::invokeMethod(window_, "setFocus");
}

void KGUI_QtWindow::Unload()
{
    if (!window_)
        return;
    // A document window closes with its frame: closing the frame closes the window first (a window that
    // refuses keeps both), and no frame stays on the screen, minimised or not, until the window is
    // destroyed later.
    QObject* frame = window_->parent();
    QMetaObject::invokeMethod(frame && frame->inherits("QMdiSubWindow") ? frame : window_.data(), "close");
}

KGUI_WindowPtr KGUI_QtWindow::ActiveForm() const
{
    if (!activeForm_)
        return nullptr;
    return KGUI_Interface::instance().HandleFor(activeForm_());
}

QList<QObject*> KGUI_QtWindow::items() const
{
    QList<QObject*> found;
    if (!window_)
        return found;
    for (QObject* o : window_->findChildren<QObject*>())
        if (isItem(o) && isOwnItem(o, window_))
            found << o;
    return found;
}

QObject* KGUI_QtWindow::namedItem(const QString& itemName) const
{
    if (!window_ || itemName.isEmpty())
        return nullptr;
    for (QObject* o : childrenNamed(itemName))
        if (isItem(o) && isFirstElement(o) && isOwnItem(o, window_))
            return o;
    return nullptr;
}

QList<QObject*> KGUI_QtWindow::childrenNamed(const QString& name) const
{
    return window_ ? window_->findChildren<QObject*>(name) : QList<QObject*>();
}

QStringList KGUI_QtWindow::ItemNames() const
{
    QStringList names;
    QSet<QString> seen;
    for (QObject* o : items())
        if (const QString name = o->objectName(); !seen.contains(name)) {
            seen.insert(name);
            names << name;
        }
    return names;
}

bool KGUI_QtWindow::setItemVisible(const QString& itemName, bool visible)
{
    QObject* o = namedItem(itemName);
    return o && o->setProperty("visible", visible);
}

bool KGUI_QtWindow::HasItem(const QString& itemName) const
{
    return namedItem(itemName) != nullptr;
}

bool KGUI_QtWindow::ItemVisible(const QString& itemName) const
{
    // A menu action answers its own visible flag, a button whether it is shown.
    QObject* o = namedItem(itemName);
    return o && o->property("visible").toBool();
}

bool KGUI_QtWindow::setItemEnabled(const QString& itemName, bool enabled)
{
    QObject* o = namedItem(itemName);
    return o && o->setProperty("enabled", enabled);
}

bool KGUI_QtWindow::ItemEnabled(const QString& itemName) const
{
    QObject* o = namedItem(itemName);
    return o && o->property("enabled").toBool();
}

void KGUI_QtWindow::BindItems(ItemHandler handler)
{
    for (const QPointer<QObject>& b : binders_)
        delete b.data();
    binders_.clear();
    if (!handler)
        return;
    const int slot = KGUI_ItemBinder::staticMetaObject.indexOfSlot("fire()");
    for (QObject* o : items()) {
        const char* signal = o->inherits("QAction") ? "triggered()" : "clicked()";
        const int index = o->metaObject()->indexOfSignal(signal);
        if (index < 0)
            continue;
        auto* binder = new KGUI_ItemBinder(o, handler);
        QObject::connect(o, o->metaObject()->method(index), binder, binder->metaObject()->method(slot));
        binders_ << binder;
    }
}

bool KGUI_QtWindow::IsBound(const QObject* item)
{
    return item && item->property(kBoundProperty).toBool();
}

#include "KGUI_QtWindow.moc"
