/*
 * Serves a details view's requests about a Qt window by control name, looking the widget up afresh
 * for each request instead of keeping a table. Type names steer much of the work: typeOf turns a
 * widget into a type, which tells collect where to stop descending, containerOf what counts as a
 * container, and the enabled state of a combo to go through a KGUI_QtBoundControl handle. Text,
 * selection and locking use such handles too, while captions, tags, fonts and visibility come
 * straight from the widget. The form is held by a guarded pointer and not owned, so lookups yield
 * nothing once it is destroyed.
 */
#include "framework/views/KGUI_QtFormHost.h"
#include "framework/views/KGUI_QtBoundControl.h"
#include "platform/widgets/SSDBGrid.h"
#include "platform/widgets/SSDBGridWidget.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include "platform/zant_gui/KGUI_QtWindow.h"
#include <QAbstractButton>
#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <algorithm>

namespace {

// Control types whose own child widgets are parts of the control, not controls of the form.
const QStringList& leafTypes()
{
    static const QStringList types{"TextBox",       "CheckBox", "OptionButton", "Label",  "CommandButton",
                                   "TextBox1",      "TextButton", "SSDBCombo",  "SSDBGrid", "DSSDBGrid",
                                   "DCube"};
    return types;
}

}  // namespace

KGUI_QtFormHost::KGUI_QtFormHost(QWidget* form) : form_(form) {}

// The click lambdas hold the button and the handler but not the host, so they would go on firing
// after the host is gone if they were not disconnected here.
KGUI_QtFormHost::~KGUI_QtFormHost()
{
    for (const QMetaObject::Connection& c : std::as_const(clicks_))
        QObject::disconnect(c);
}

QWidget* KGUI_QtFormHost::widget(const QString& name) const
{
    if (!form_ || name.isEmpty())
        return nullptr;
    // The search is recursive and case-sensitive, unlike the lower-cased keys of clicks_ and
    // members_.
    return form_->findChild<QWidget*>(name);
}

// A declared, non-empty "controlType" wins over everything else. Push buttons are tested before
// TypeOf is asked, and the three plain holder classes are folded into "PictureBox", the type
// containerOf looks for.
QString KGUI_QtFormHost::typeOf(const QWidget* w)
{
    if (!w)
        return QString();
    const QVariant declared = w->property("controlType");
    if (declared.isValid() && !declared.toString().isEmpty())
        return declared.toString();
    if (qobject_cast<const QPushButton*>(w))
        return QStringLiteral("CommandButton");
    const QString type = KGUI_QtBoundControl::TypeOf(w);
    if (type == QLatin1String("QWidget") || type == QLatin1String("QFrame") || type == QLatin1String("QGroupBox"))
        return QStringLiteral("PictureBox");
    return type;
}

bool KGUI_QtFormHost::isLeaf(const QString& type) { return leafTypes().contains(type); }

KGUI_WindowPtr KGUI_QtFormHost::Window() const
{
    if (!form_)
        return nullptr;
    // A handle already registered for the form is reused before a new one is made, so the form
    // keeps a single handle. The result is cached in window_, which is mutable for this reason.
    if (!window_) {
        window_ = KGUI_Interface::instance().HandleFor(form_.data());
        if (!window_) {
            window_ = KGUI_QtWindow::create(form_.data());
            KGUI_Interface::instance().RegisterHandle(form_.data(), window_);
        }
    }
    return window_;
}

// Walks depth first, listing a container before the controls in it. Child windows such as dialogs
// are skipped with all they hold.
void KGUI_QtFormHost::collect(const QWidget* parent, QStringList& names) const
{
    for (QObject* child : parent->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow())
            continue;
        const QString name = w->objectName();
        // Qt gives its internal widgets names with "qt_", such as a scroll area's viewport. They
        // are not listed, but the walk passes through them to reach the controls inside.
        const bool named = !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
        if (named)
            names << name;
        if (!named || !isLeaf(typeOf(w)))
            collect(w, names);
    }
}

QStringList KGUI_QtFormHost::ControlNames(const QString& container) const
{
    QStringList names;
    // An empty container name means the whole form; an unknown one leaves the list empty. The
    // container itself is not in its own list.
    const QWidget* root = container.isEmpty() ? form_.data() : widget(container);
    if (root)
        collect(root, names);
    return names;
}

QString KGUI_QtFormHost::ControlType(const QString& name) const { return typeOf(widget(name)); }

// Climbs from the parent, so a container is not its own container, and the innermost named
// "PictureBox" wins.
QWidget* KGUI_QtFormHost::containerOf(const QWidget* w) const
{
    if (!w || !form_)
        return nullptr;
    for (QWidget* p = w->parentWidget(); p && p != form_.data(); p = p->parentWidget()) {
        const QString name = p->objectName();
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")) && typeOf(p) == QLatin1String("PictureBox"))
            return p;
    }
    return nullptr;
}

KGUI_IFormHost::ControlGeometry KGUI_QtFormHost::Geometry(const QString& name) const
{
    const QWidget* w = widget(name);
    if (!w || !form_)
        return {};
    // Fifteen twips to the pixel, from the container's (or the form's) top left corner.
    const QWidget* origin = containerOf(w);
    // mapTo needs an ancestor of the widget, which both the container and the form are.
    QPoint at = w->mapTo(origin ? origin : form_.data(), QPoint(0, 0));
    // A control in a scrolled area stands where it is laid out, whatever part of the area shows.
    for (const QWidget* p = w->parentWidget(); p && p != origin && p != form_.data(); p = p->parentWidget())
        if (const auto* area = qobject_cast<const QScrollArea*>(p); area && area->widget())
            at -= area->widget()->pos();
    constexpr double tw = 15.0;
    return {at.x() * tw, at.y() * tw, w->width() * tw, w->height() * tw};
}

SSFontSpec KGUI_QtFormHost::ControlFont(const QString& name) const
{
    const QWidget* w = widget(name);
    if (!w)
        return {};
    const QFont f = w->font();
    // A font set in pixels reports a point size of -1; it is then converted at 96 dots per inch,
    // so 16 pixels become 12 points.
    return {f.family(), f.pointSizeF() > 0 ? f.pointSizeF() : f.pixelSize() * 0.75, f.bold(), f.italic()};
}

QString KGUI_QtFormHost::ControlContainer(const QString& name) const
{
    const QWidget* c = containerOf(widget(name));
    return c ? c->objectName() : QString();
}

rt::ObjectPtr KGUI_QtFormHost::Control(const QString& name) const
{
    QWidget* w = widget(name);
    if (!w)
        return nullptr;
    // A grid is answered by its own grid object and gets no bound-control handle.
    if (auto* grid = qobject_cast<SSDBGridWidget*>(w))
        return std::dynamic_pointer_cast<rt::Object>(grid->grid());
    // The handle answers the form's type name.
    if (!w->property("controlType").isValid())
        w->setProperty("controlType", typeOf(w));
    return KGUI_QtBoundControl::For(w);
}

QString KGUI_QtFormHost::Tag(const QString& name) const
{
    QWidget* w = widget(name);
    return w ? w->property("Tag").toString() : QString();
}

void KGUI_QtFormHost::setTag(const QString& name, const QString& tag)
{
    if (QWidget* w = widget(name))
        w->setProperty("Tag", tag);
}

bool KGUI_QtFormHost::ControlVisible(const QString& name) const
{
    QWidget* w = widget(name);
    // isHidden reads the control's own state, so a control on a page that is not showing still
    // counts as visible. isVisible would also depend on its ancestors.
    return w && !w->isHidden();
}

void KGUI_QtFormHost::setControlVisible(const QString& name, bool visible)
{
    if (QWidget* w = widget(name))
        w->setVisible(visible);
}

bool KGUI_QtFormHost::ControlEnabled(const QString& name) const
{
    QWidget* w = widget(name);
    if (!w)
        return false;
    // A combo's enabled state is read and written through its handle, so this branch and the one
    // in setControlEnabled must stay paired. For other widgets isEnabled also turns false when an
    // ancestor is disabled.
    if (typeOf(w) == QLatin1String("SSDBCombo"))
        return KGUI_QtBoundControl::For(w)->ControlEnabled();
    return w->isEnabled();
}

void KGUI_QtFormHost::setControlEnabled(const QString& name, bool enabled)
{
    QWidget* w = widget(name);
    if (!w)
        return;
    if (typeOf(w) == QLatin1String("SSDBCombo"))
        KGUI_QtBoundControl::For(w)->setControlEnabled(enabled);
    else
        w->setEnabled(enabled);
}

bool KGUI_QtFormHost::Locked(const QString& name) const
{
    QWidget* w = widget(name);
    if (!w)
        return false;
    const auto control = KGUI_QtBoundControl::For(w);
    // A control without a lock answers false here, and setLocked leaves it alone.
    return control->HasLocked() && control->Locked();
}

void KGUI_QtFormHost::setLocked(const QString& name, bool locked)
{
    if (QWidget* w = widget(name)) {
        const auto control = KGUI_QtBoundControl::For(w);
        if (control->HasLocked())
            control->setLocked(locked);
    }
}

QString KGUI_QtFormHost::Caption(const QString& name) const
{
    QWidget* w = widget(name);
    // qobject_cast passes null through, so a missing name falls to the last line and gives an
    // empty caption.
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->title();
    return w ? w->windowTitle() : QString();
}

void KGUI_QtFormHost::setCaption(const QString& name, const QString& caption)
{
    QWidget* w = widget(name);
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(caption);
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(caption);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(caption);
    else if (w)
        w->setWindowTitle(caption);
}

// The shortcut is made on the first call with true and afterwards only switched on or off, so
// repeated calls do not pile up Escape shortcuts.
void KGUI_QtFormHost::setCancel(const QString& name, bool cancel)
{
    auto* b = qobject_cast<QAbstractButton*>(widget(name));
    if (!b)
        return;
    b->setProperty("Cancel", cancel);
    // Escape clicks the cancel button of the window.
    auto* shortcut = b->findChild<QShortcut*>(QStringLiteral("qt_cancel_shortcut"), Qt::FindDirectChildrenOnly);
    if (!shortcut && cancel) {
        shortcut = new QShortcut(QKeySequence(Qt::Key_Escape), b->window());
        // As a direct child of the button, the shortcut is found by name on the next call and is
        // deleted with the button.
        shortcut->setParent(b);
        shortcut->setObjectName(QStringLiteral("qt_cancel_shortcut"));
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, b, [b] {
            // click() works on a hidden button too, hence the visibility test.
            if (b->isVisible() && b->isEnabled())
                b->click();
        });
    }
    if (shortcut)
        shortcut->setEnabled(cancel);
}

QString KGUI_QtFormHost::ToolTipText(const QString& name) const
{
    QWidget* w = widget(name);
    return w ? w->toolTip() : QString();
}

bool KGUI_QtFormHost::hasTextSelection(const QString& type) const
{
    return type == QLatin1String("TextBox") || type == QLatin1String("TextBox1") || type == QLatin1String("TextButton") ||
           type == QLatin1String("SSDBCombo");
}

// On false the caller's text is left untouched.
bool KGUI_QtFormHost::SelText(const QString& name, QString& text) const
{
    QWidget* w = widget(name);
    if (!w || !hasTextSelection(typeOf(w)))
        return false;
    const auto control = KGUI_QtBoundControl::For(w);
    text = control->Text().mid(control->SelStart(), control->SelLength());
    return true;
}

// Replaces the selection and puts the caret behind the new text. With "abcdef", start 2, length 3
// and "X", the result is "ab" + "X" + "f" and the caret stands at 3.
bool KGUI_QtFormHost::setSelText(const QString& name, const QString& text)
{
    QWidget* w = widget(name);
    if (!w || !hasTextSelection(typeOf(w)))
        return false;
    const auto control = KGUI_QtBoundControl::For(w);
    const QString old = control->Text();
    // The start is clamped first so that the upper bound for the length cannot fall below zero,
    // which std::clamp does not allow.
    const int start = std::clamp(control->SelStart(), 0, int(old.size()));
    const int length = std::clamp(control->SelLength(), 0, int(old.size()) - start);
    control->setText(old.left(start) + text + old.mid(start + length));
    control->setSelStart(start + int(text.size()));
    control->setDataChanged(true);
    return true;
}

QString KGUI_QtFormHost::ActiveControl() const
{
    if (!form_)
        return QString();
    const QStringList names = ControlNames();
    // Focus may sit on an inner part of a control, such as a combo's edit field, so the climb goes
    // up to the nearest listed name.
    for (QWidget* w = QApplication::focusWidget(); w && w != form_; w = w->parentWidget())
        if (names.contains(w->objectName()))
            return w->objectName();
    return QString();
}

void KGUI_QtFormHost::FocusControl(const QString& name)
{
    if (QWidget* w = widget(name))
        w->setFocus(Qt::OtherFocusReason);
}

// The old connection is dropped before anything else, so an empty handler simply removes the
// current one and setting a new one does not make a click run twice.
void KGUI_QtFormHost::setClickHandler(const QString& name, std::function<void()> handler)
{
    const QString key = name.toLower();
    if (clicks_.contains(key))
        QObject::disconnect(clicks_.take(key));
    auto* b = qobject_cast<QAbstractButton*>(widget(name));
    if (!b || !handler)
        return;
    // A button the command road receives already is the road's: one click, one command.
    clicks_.insert(key, QObject::connect(b, &QAbstractButton::clicked, b, [b, handler] {
        // Tested at each click rather than on connecting, so a button bound later also stops
        // calling the handler.
        if (!KGUI_QtWindow::IsBound(b))
            handler();
    }));
}

// An unknown member gives a default-constructed Variant, not an error.
rt::Variant KGUI_QtFormHost::Member(const QString& name) const { return members_.value(name.toLower()); }

void KGUI_QtFormHost::setMember(const QString& name, const rt::Variant& value) { members_.insert(name.toLower(), value); }
