/*
 * Gives different Qt widgets one common set of control properties and events. Accessors ask what
 * class the widget is and pass the call to the text control, the combo or the plain Qt widget,
 * with a neutral answer where a property does not apply. A watcher object on the widget carries
 * its focus and key events to the handle, which calls the installed handlers. Handles are obtained
 * by widget, and an existing one is reused. The widget may be gone before its handle, so the
 * pointer is tested before use.
 */
#include "framework/views/KGUI_QtBoundControl.h"
#include "framework/views/KGUI_TextControl.h"
#include "platform/widgets/SSColour.h"
#include "platform/widgets/SSDBCombo.h"
#include "platform/widgets/SSDBComboWidget.h"
#include "platform/widgets/SSKeyCodes.h"
#include "platform/widgets/WholeCharacterValidator.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextCursor>

namespace {

// An inch has 1440 twips and, at 96 dots per inch, 96 pixels.
constexpr double kTwipsPerPixel = 15.0;

// Passes the widget's focus and key events to its handle.
class Watcher : public QObject {
public:
    // As a child of the widget the watcher is deleted with it. If the handle goes first, its
    // destructor detaches and deletes the watcher.
    Watcher(QWidget* widget, KGUI_QtBoundControl* handle) : QObject(widget), handle_(handle) {}
    void detach() { handle_ = nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!handle_)
            return false;
        switch (event->type()) {
        // Gaining the focus is reported whatever the reason, losing it is not, so GotFocus can
        // come twice with no LostFocus between, as after a switch to another program and back.
        case QEvent::FocusIn:
            handle_->focusChanged(true);
            break;
        case QEvent::FocusOut: {
            // Leaving the field, not switching to another program or opening a pop-up.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                handle_->focusChanged(false);
            break;
        }
        case QEvent::KeyPress: {
            auto* e = static_cast<QKeyEvent*>(event);
            // True stops the key before the widget sees it.
            return handle_->keyEvent(watched, e->key(), e->modifiers(), e->text());
        }
        default:
            break;
        }
        return false;
    }

private:
    KGUI_QtBoundControl* handle_;
};

QWidget* asWidget(QObject* o) { return qobject_cast<QWidget*>(o); }

// Edits paint their background with Base, other widgets with Window; colouring the wrong role
// would show nothing.
QPalette::ColorRole backRole(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ? QPalette::Base : QPalette::Window;
}

}  // namespace

KGUI_QtBoundControl::KGUI_QtBoundControl(QWidget* control) : KGUI_QtWindow(control), w_(control), type_(TypeOf(control))
{
    setTypeName(type_);
    // Only the recorded colour is set here; the widget's palette stays untouched.
    if (control && type_ == QLatin1String("CheckBox"))
        backColor_ = ContainerBackColor();
    connectWidget();
}

KGUI_QtBoundControl::~KGUI_QtBoundControl()
{
    // The watcher is empty if the widget went first. Otherwise deleting it also cuts the
    // connections whose lambdas hold this handle.
    if (watcher_) {
        static_cast<Watcher*>(watcher_.data())->detach();
        delete watcher_.data();
    }
}

// A type declared as a property on the widget wins over its class, with controlType asked before
// TypeName. An unlisted class is reported by its Qt name, such as "QComboBox".
QString KGUI_QtBoundControl::TypeOf(const QWidget* control)
{
    if (!control)
        return QStringLiteral("Nothing");
    for (const char* property : {"controlType", "TypeName"}) {
        const QVariant declared = control->property(property);
        if (declared.isValid() && !declared.toString().isEmpty())
            return declared.toString();
    }
    if (qobject_cast<const QLineEdit*>(control) || qobject_cast<const QPlainTextEdit*>(control))
        return QStringLiteral("TextBox");
    if (qobject_cast<const QCheckBox*>(control))
        return QStringLiteral("CheckBox");
    if (qobject_cast<const QRadioButton*>(control))
        return QStringLiteral("OptionButton");
    if (qobject_cast<const QLabel*>(control))
        return QStringLiteral("Label");
    return QString::fromLatin1(control->metaObject()->className());
}

// Hands back the registered handle if there is one, so handlers and recorded colours stay with the
// widget. A handle of another kind fails the cast, and a new one is then registered.
std::shared_ptr<KGUI_QtBoundControl> KGUI_QtBoundControl::For(QWidget* control)
{
    if (!control)
        return nullptr;
    KGUI_Interface& gui = KGUI_Interface::instance();
    if (auto known = std::dynamic_pointer_cast<KGUI_QtBoundControl>(gui.HandleFor(control)))
        return known;
    auto handle = std::make_shared<KGUI_QtBoundControl>(control);
    gui.RegisterHandle(control, handle);
    return handle;
}

// Must run before KGUI_BoundControl is asked to resolve a window handle to a bound control. A
// handle whose object is not a widget resolves to null.
void KGUI_QtBoundControl::InstallResolver()
{
    KGUI_BoundControl::setResolver([](const KGUI_WindowPtr& handle) -> std::shared_ptr<KGUI_BoundControl> {
        QWidget* w = handle ? asWidget(handle->qObject()) : nullptr;
        return w ? For(w) : nullptr;
    });
}

// A null control is ignored, because For gives no handle for it.
void KGUI_QtBoundControl::LockControl(QWidget* control)
{
    if (const auto handle = For(control))
        KGUI_BoundControl::LockControl(*handle);
}

void KGUI_QtBoundControl::UnlockControl(QWidget* control)
{
    if (const auto handle = For(control))
        KGUI_BoundControl::UnlockControl(*handle);
}

// Runs once, from the constructor. The watcher is the context of every connection made here, which
// ties their lifetime to it.
void KGUI_QtBoundControl::connectWidget()
{
    QWidget* w = w_.data();
    if (!w)
        return;
    auto* watcher = new Watcher(w, this);
    watcher_ = watcher;
    // The text control raises its own events, so it is wired to those and leaves before the
    // generic wiring.
    if (auto* text = qobject_cast<KGUI_TextControl*>(w)) {
        QObject::connect(text, &KGUI_TextControl::Change, watcher, [this] { if (handlers_.Change) handlers_.Change(); });
        QObject::connect(text, &KGUI_TextControl::Click, watcher, [this] { if (handlers_.Click) handlers_.Click(); });
        QObject::connect(text, &KGUI_TextControl::DblClick, watcher, [this] { if (handlers_.DblClick) handlers_.DblClick(); });
        QObject::connect(text, &KGUI_TextControl::KeyDown, watcher, [this](short& code, short& shift) {
            if (!handlers_.KeyDown)
                return;
            // The handler takes an int and the signal carries a short. Copying the value back is
            // what lets a handler change the key or cancel it with 0.
            int c = code;
            handlers_.KeyDown(c, shift);
            code = short(c);
        });
        QObject::connect(text, &KGUI_TextControl::KeyPress, watcher, [this](short& ascii) {
            if (!handlers_.KeyPress)
                return;
            int a = ascii;
            handlers_.KeyPress(a);
            ascii = short(a);
        });
        // The inner edit takes the focus, so the filter sits there. It serves the focus events
        // only, since keyEvent declines keys for this control.
        text->txt()->installEventFilter(watcher);
        return;
    }
    if (qobject_cast<SSDBComboWidget*>(w))
        return;  // the combo reports through its own events
    // Qt also emits textChanged when code sets a different text, so setText marks the data as
    // changed. A caller that loads a value has to reset the flag afterwards.
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        QObject::connect(edit, &QLineEdit::textChanged, watcher, [this] { dataChanged_ = true; });
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w))
        QObject::connect(edit, &QPlainTextEdit::textChanged, watcher, [this] { dataChanged_ = true; });
    // The signal follows any change of state, so setting a new value from code runs the Click
    // handler too. Option buttons have no such connection.
    if (auto* box = qobject_cast<QCheckBox*>(w))
        QObject::connect(box, &QCheckBox::stateChanged, watcher, [this] { if (handlers_.Click) handlers_.Click(); });
    w->installEventFilter(watcher);
}

// Replaces the whole set at once. The connections read it at the time of the event, so handlers
// may be set or changed after wiring.
void KGUI_QtBoundControl::setHandlers(Handlers handlers) { handlers_ = std::move(handlers); }

void KGUI_QtBoundControl::focusChanged(bool in)
{
    if (in && handlers_.GotFocus)
        handlers_.GotFocus();
    else if (!in && handlers_.LostFocus)
        handlers_.LostFocus();
}

// Offers the key to KeyDown and then to KeyPress. A handler cancels it by setting its argument to
// 0, which gives true and ends the key there; another changed value does not reach the widget.
bool KGUI_QtBoundControl::keyEvent(QObject* target, int qtKey, Qt::KeyboardModifiers modifiers, const QString& text)
{
    if (qobject_cast<KGUI_TextControl*>(w_.data()))
        return false;  // the control raises its own key events
    (void)target;
    // Tab keys skip the handlers, so moving between fields goes on as Qt does it.
    if (qtKey == Qt::Key_Tab || qtKey == Qt::Key_Backtab)
        return false;
    const int pressed = SSKeyCodes::keyCode(qtKey);
    int code = pressed;
    // A key without a code skips KeyDown but can still give a character below.
    if (handlers_.KeyDown && code != 0) {
        handlers_.KeyDown(code, SSKeyCodes::shiftState(modifiers));
        if (code == 0)
            return true;
    }
    // Taken from the original key, so a KeyDown handler that put in another code does not change
    // the character.
    int ascii = SSKeyCodes::asciiOf(qtKey, text, false);
    if (handlers_.KeyPress && ascii != 0) {
        handlers_.KeyPress(ascii);
        if (ascii == 0)
            return true;
    }
    return false;
}

// ---- Identity and text -------------------------------------------------------------------------------

QString KGUI_QtBoundControl::ControlName() const { return w_ ? w_->objectName() : QString(); }

QString KGUI_QtBoundControl::Tag() const
{
    // The combo's own tag comes first; if it is empty, the widget's dynamic property answers.
    if (const auto combo = Combo(); combo && !combo->Tag().isEmpty())
        return combo->Tag();
    return w_ ? w_->property("Tag").toString() : QString();
}

QString KGUI_QtBoundControl::Text() const
{
    if (auto* t = qobject_cast<KGUI_TextControl*>(w_.data()))
        return t->Text();
    if (auto* e = qobject_cast<QLineEdit*>(w_.data()))
        return e->text();
    // Line breaks go out as two characters and setText turns them back into one, so the text read
    // is longer than the document by one for each break.
    if (auto* e = qobject_cast<QPlainTextEdit*>(w_.data()))
        return e->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    if (const auto combo = Combo())
        return combo->Text();
    return QString();
}

void KGUI_QtBoundControl::setText(const QString& text)
{
    if (auto* t = qobject_cast<KGUI_TextControl*>(w_.data()))
        t->setText(text);
    else if (auto* e = qobject_cast<QLineEdit*>(w_.data()))
        e->setText(text);
    else if (auto* e = qobject_cast<QPlainTextEdit*>(w_.data()))
        e->setPlainText(QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    else if (const auto combo = Combo())
        combo->setText(text);
}

bool KGUI_QtBoundControl::DataChanged() const
{
    if (auto* t = qobject_cast<KGUI_TextControl*>(w_.data()))
        return t->DataChanged();
    return dataChanged_;
}

void KGUI_QtBoundControl::setDataChanged(bool changed)
{
    // The text control keeps its own flag, and that is the one DataChanged reads for it.
    if (auto* t = qobject_cast<KGUI_TextControl*>(w_.data()))
        t->setDataChanged(changed);
    dataChanged_ = changed;
}

int KGUI_QtBoundControl::MaxLength() const
{
    if (auto* t = qobject_cast<KGUI_TextControl*>(w_.data()))
        return t->MaxLength();
    // 32767 is the limit a QLineEdit starts with, so it is reported as 0, meaning no limit. A
    // limit of 50 is reported as 50.
    if (auto* e = qobject_cast<QLineEdit*>(w_.data()))
        return e->maxLength() >= 32767 ? 0 : e->maxLength();
    return 0;
}

void KGUI_QtBoundControl::setMaxLength(int length)
{
    if (auto* t = qobject_cast<KGUI_TextControl*>(w_.data()))
        t->setMaxLength(length);
    else if (auto* e = qobject_cast<QLineEdit*>(w_.data())) {
        // The reverse of MaxLength: zero or less restores the Qt default.
        e->setMaxLength(length > 0 ? length : 32767);
        // The limit cuts by units: a character it splits goes whole.
        if (!e->validator())
            e->setValidator(new WholeCharacterValidator(e));
    }
}

bool KGUI_QtBoundControl::MultiLine() const
{
    return qobject_cast<KGUI_TextControl*>(w_.data()) || qobject_cast<QPlainTextEdit*>(w_.data());
}

int KGUI_QtBoundControl::SelStart() const
{
    if (auto* t = qobject_cast<KGUI_TextControl*>(w_.data()))
        return t->SelStart();
    // Without a selection Qt gives -1 as its start, so the cursor position stands in.
    if (auto* e = qobject_cast<QLineEdit*>(w_.data()))
        return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
    // Counts a line break as one character, unlike Text. With "a" and "b" on two lines, "b" is at
    // position 2 here but at offset 3 in the text read.
    if (auto* e = qobject_cast<QPlainTextEdit*>(w_.data()))
        return e->textCursor().selectionStart();
    if (const auto combo = Combo())
        return combo->SelStart();
    return 0;
}

// On the plain Qt edits this also drops the selection, so the start has to be set before the
// length.
void KGUI_QtBoundControl::setSelStart(int start)
{
    if (auto* t = qobject_cast<KGUI_TextControl*>(w_.data()))
        t->setSelStart(start);
    else if (auto* e = qobject_cast<QLineEdit*>(w_.data()))
        e->setCursorPosition(start);
    else if (auto* e = qobject_cast<QPlainTextEdit*>(w_.data())) {
        QTextCursor c = e->textCursor();
        c.setPosition(start);
        e->setTextCursor(c);
    } else if (const auto combo = Combo())
        combo->setSelStart(start);
}

int KGUI_QtBoundControl::SelLength() const
{
    if (auto* t = qobject_cast<KGUI_TextControl*>(w_.data()))
        return t->SelLength();
    if (auto* e = qobject_cast<QLineEdit*>(w_.data()))
        return int(e->selectedText().size());
    // Taken from both ends of the selection, so it is positive whichever way the user dragged.
    if (auto* e = qobject_cast<QPlainTextEdit*>(w_.data()))
        return e->textCursor().selectionEnd() - e->textCursor().selectionStart();
    if (const auto combo = Combo())
        return combo->SelLength();
    return 0;
}

void KGUI_QtBoundControl::setSelLength(int length)
{
    // Read before the selection changes, because the new one is anchored there.
    const int start = SelStart();
    if (auto* t = qobject_cast<KGUI_TextControl*>(w_.data()))
        t->setSelLength(length);
    else if (auto* e = qobject_cast<QLineEdit*>(w_.data()))
        e->setSelection(start, length);
    else if (auto* e = qobject_cast<QPlainTextEdit*>(w_.data())) {
        QTextCursor c = e->textCursor();
        c.setPosition(start);
        // KeepAnchor leaves the start fixed while the cursor moves: start 2 and length 3 select
        // positions 2 up to 5.
        c.setPosition(start + length, QTextCursor::KeepAnchor);
        e->setTextCursor(c);
    } else if (const auto combo = Combo())
        combo->setSelLength(length);
}

int KGUI_QtBoundControl::CheckValue() const
{
    if (auto* b = qobject_cast<QCheckBox*>(w_.data()))
        return b->checkState() == Qt::Checked ? 1 : b->checkState() == Qt::PartiallyChecked ? 2 : 0;
    if (auto* b = qobject_cast<QRadioButton*>(w_.data()))
        return b->isChecked() ? 1 : 0;
    return 0;
}

// A check box takes 1 as checked, 2 as partly checked and anything else as clear, whereas an
// option button takes any value but 0 as on.
void KGUI_QtBoundControl::setCheckValue(int value)
{
    if (auto* b = qobject_cast<QCheckBox*>(w_.data()))
        b->setCheckState(value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
    else if (auto* b = qobject_cast<QRadioButton*>(w_.data()))
        b->setChecked(value != 0);
}

// ---- Look and state ------------------------------------------------------------------------------------

void KGUI_QtBoundControl::setBackColor(std::uint32_t colour)
{
    // Recorded as given even if there is no widget to colour.
    backColor_ = colour;
    QWidget* w = w_.data();
    if (!w)
        return;
    if (auto* t = qobject_cast<KGUI_TextControl*>(w)) {
        t->setBackColor(colour);
        return;
    }
    if (const auto combo = Combo()) {
        combo->setBackColor(colour);
        return;
    }
    QPalette pal = w->palette();
    // The colour is resolved against the application's palette for this kind of widget, not the
    // widget's own, which may already carry an earlier colour.
    pal.setColor(backRole(w), SSColour::toQColor(colour, QApplication::palette(w)));
    w->setPalette(pal);
    // Without this a plain child widget lets its parent's background show through.
    if (backRole(w) == QPalette::Window)
        w->setAutoFillBackground(true);
}

std::uint32_t KGUI_QtBoundControl::ContainerBackColor() const
{
    const QWidget* parent = w_ ? w_->parentWidget() : nullptr;
    if (!parent)
        return 0x8000000Fu;  // the system colour of dialog faces
    return SSColour::fromQColor(parent->palette().color(parent->backgroundRole()));
}

void KGUI_QtBoundControl::setForeColor(std::uint32_t colour)
{
    foreColor_ = colour;
    QWidget* w = w_.data();
    if (!w)
        return;
    if (auto* t = qobject_cast<KGUI_TextControl*>(w)) {
        t->setForeColor(colour);
        return;
    }
    if (const auto combo = Combo()) {
        combo->setForeColor(colour);
        return;
    }
    QPalette pal = w->palette();
    const QColor c = SSColour::toQColor(colour, QApplication::palette(w));
    // Edits draw their text with Text, while labels and buttons of the check box kind use
    // WindowText, so both roles are set.
    pal.setColor(QPalette::Text, c);
    pal.setColor(QPalette::WindowText, c);
    w->setPalette(pal);
}

SSFontSpec KGUI_QtBoundControl::ControlFont() const
{
    if (const auto combo = Combo())
        return combo->Font();
    QFont f;
    if (auto* t = qobject_cast<KGUI_TextControl*>(w_.data()))
        f = t->Font();
    else if (w_)
        f = w_->font();
    // The size is -1 for a font set in pixels; setControlFont ignores such a size, so a font read
    // here can be written back.
    return SSFontSpec{f.family(), f.pointSizeF(), f.bold(), f.italic()};
}

void KGUI_QtBoundControl::setControlFont(const SSFontSpec& font)
{
    if (const auto combo = Combo()) {
        combo->setFont(font);
        return;
    }
    QWidget* w = w_.data();
    if (!w)
        return;
    auto* t = qobject_cast<KGUI_TextControl*>(w);
    // Starts from the current font, so attributes missing from the given one stay as they are.
    QFont f = t ? t->Font() : w->font();
    if (font.Name)
        f.setFamily(*font.Name);
    if (font.Size && *font.Size > 0)
        f.setPointSizeF(*font.Size);
    if (font.Bold)
        f.setBold(*font.Bold);
    if (font.Italic)
        f.setItalic(*font.Italic);
    if (t)
        t->setTextFont(f);
    else
        w->setFont(f);
}

QString KGUI_QtBoundControl::ToolTipText() const
{
    if (auto* t = qobject_cast<KGUI_TextControl*>(w_.data()))
        return t->ToolTipText();
    if (const auto combo = Combo())
        return combo->ToolTipText();
    return w_ ? w_->toolTip() : QString();
}

void KGUI_QtBoundControl::setToolTipText(const QString& text)
{
    if (auto* t = qobject_cast<KGUI_TextControl*>(w_.data()))
        t->setToolTipText(text);
    else if (const auto combo = Combo())
        combo->setToolTipText(text);
    else if (w_)
        w_->setToolTip(text);
}

// For other kinds of control Locked answers false and setLocked does nothing, so ask here before
// relying on either.
bool KGUI_QtBoundControl::HasLocked() const
{
    QWidget* w = w_.data();
    return qobject_cast<KGUI_TextControl*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w);
}

bool KGUI_QtBoundControl::Locked() const
{
    if (auto* t = qobject_cast<KGUI_TextControl*>(w_.data()))
        return t->Locked();
    if (auto* e = qobject_cast<QLineEdit*>(w_.data()))
        return e->isReadOnly();
    if (auto* e = qobject_cast<QPlainTextEdit*>(w_.data()))
        return e->isReadOnly();
    return false;
}

void KGUI_QtBoundControl::setLocked(bool locked)
{
    if (auto* t = qobject_cast<KGUI_TextControl*>(w_.data()))
        t->setLocked(locked);
    else if (auto* e = qobject_cast<QLineEdit*>(w_.data()))
        e->setReadOnly(locked);
    else if (auto* e = qobject_cast<QPlainTextEdit*>(w_.data()))
        e->setReadOnly(locked);
}

bool KGUI_QtBoundControl::ControlEnabled() const
{
    if (const auto combo = Combo())
        return combo->Enabled();
    // Also false while a parent is disabled, even if this widget itself was never switched off.
    return w_ && w_->isEnabled();
}

void KGUI_QtBoundControl::setControlEnabled(bool enabled)
{
    if (const auto combo = Combo())
        combo->setEnabled(enabled);
    else if (w_)
        w_->setEnabled(enabled);
}

// The text control is a container whose inner edit takes the focus, so focus and tab settings must
// go to that edit.
QWidget* KGUI_QtBoundControl::focusTarget() const
{
    if (auto* t = qobject_cast<KGUI_TextControl*>(w_.data()))
        return t->txt();
    return w_.data();
}

bool KGUI_QtBoundControl::TabStop() const
{
    const QWidget* w = focusTarget();
    return w && (w->focusPolicy() & Qt::TabFocus);
}

void KGUI_QtBoundControl::setTabStop(bool tabStop)
{
    // Without a tab stop the widget can still be focused with the mouse.
    if (QWidget* w = focusTarget())
        w->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

// Converts to twips: a widget 100 pixels wide gives 1500.
double KGUI_QtBoundControl::ControlWidth() const { return w_ ? w_->width() * kTwipsPerPixel : 0; }

void KGUI_QtBoundControl::FocusControl()
{
    if (const auto combo = Combo())
        combo->SetFocus();
    else if (QWidget* w = focusTarget())
        w->setFocus(Qt::OtherFocusReason);
}

bool KGUI_QtBoundControl::setLabelBold(bool bold)
{
    QWidget* parent = w_ ? w_->parentWidget() : nullptr;
    // The label is found by name among the widget's siblings: for "Price" it is "lbl_Price".
    // Labels nested deeper are not searched, and without a match the answer is false.
    auto* label = parent ? parent->findChild<QLabel*>(QStringLiteral("lbl_") + w_->objectName(), Qt::FindDirectChildrenOnly)
                         : nullptr;
    if (!label)
        return false;
    QFont f = label->font();
    f.setBold(bold);
    label->setFont(f);
    return true;
}

void KGUI_QtBoundControl::Beep() { QApplication::beep(); }

// Null for every other kind of widget, so the accessors also use it as the test for a combo.
std::shared_ptr<SSDBCombo> KGUI_QtBoundControl::Combo() const
{
    auto* combo = qobject_cast<SSDBComboWidget*>(w_.data());
    return combo ? combo->combo() : nullptr;
}
