/*
 * Wraps a plain multi-line text box for code that works with old-style properties and events.
 * Property setters change the inner box and announce themselves by name, while an event filter on
 * the box and its viewport turns key, mouse and focus events into the control's signals. Callers
 * count a line end as two characters (CR LF) but the box counts one, so toOuter and toInner
 * convert every position that crosses the border. settingText_ marks changes made by the setters,
 * which onTextChanged then leaves out of the MaxLength check.
 */
#include "framework/views/KGUI_TextControl.h"
#include "platform/widgets/SSColour.h"
#include "platform/widgets/SSKeyCodes.h"
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextCursor>

namespace {

// A twip is 1/1440 inch, so at 96 pixels per inch a pixel is 1440 / 96 = 15 twips.
constexpr double kTwipsPerPixel = 15.0;

// The old mouse button bits of the buttons held: left 1, right 2, middle 4.
short heldButtons(Qt::MouseButtons buttons)
{
    // The bits add up: left and middle held together give 1 + 4 = 5.
    short b = 0;
    if (buttons & Qt::LeftButton)
        b |= 1;
    if (buttons & Qt::RightButton)
        b |= 2;
    if (buttons & Qt::MiddleButton)
        b |= 4;
    return b;
}

QString toInnerText(QString text)
{
    // CR LF pairs must go first. Were the lone CR replaced first, "a\r\nb" would turn into
    // "a\n\nb" and gain an empty line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

}  // namespace

KGUI_TextControl::KGUI_TextControl(const QString& controlType, QWidget* parent)
    : QWidget(parent), txt_(new QPlainTextEdit(this))
{
    setProperty("controlType", controlType);
    txt_->setObjectName(QStringLiteral("txt"));
    // Goes together with keyEvent, which raises no key signals for Tab.
    txt_->setTabChangesFocus(true);
    txt_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txt_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txt_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    txt_->document()->setDocumentMargin(1);
    // Both objects are watched because the box is a scroll area: key and focus events arrive at
    // the box itself, mouse events at its viewport.
    txt_->installEventFilter(this);
    txt_->viewport()->installEventFilter(this);
    // Without tracking, mouse moves would arrive only while a button is held.
    txt_->viewport()->setMouseTracking(true);
    // Focus given to the control lands in the box, where the keys are handled.
    setFocusProxy(txt_);
    connect(txt_, &QPlainTextEdit::textChanged, this, &KGUI_TextControl::onTextChanged);
    // The setters are run, although the fields already hold these values, because they also put
    // the colours into the box's palette.
    setBackColor(vbWindowBackground);
    setForeColor(vbWindowText);
}

KGUI_TextControl::~KGUI_TextControl() = default;

// ---- Properties --------------------------------------------------------------------------------------

void KGUI_TextControl::setBackColor(std::uint32_t colour)
{
    backColor_ = colour;
    QPalette pal = txt_->palette();
    // The colour is worked out against the application's palette and not the box's own, which
    // earlier calls have changed.
    pal.setColor(QPalette::Base, SSColour::toQColor(colour, QApplication::palette(txt_)));
    txt_->setPalette(pal);
    Q_EMIT PropertyChanged(QStringLiteral("BackColor"));
}

void KGUI_TextControl::setForeColor(std::uint32_t colour)
{
    foreColor_ = colour;
    QPalette pal = txt_->palette();
    const QColor c = SSColour::toQColor(colour, QApplication::palette(txt_));
    // A disabled box keeps the system's grey text.
    pal.setColor(QPalette::Active, QPalette::Text, c);
    pal.setColor(QPalette::Inactive, QPalette::Text, c);
    txt_->setPalette(pal);
    Q_EMIT PropertyChanged(QStringLiteral("ForeColor"));
}

bool KGUI_TextControl::TextEnabled() const { return txt_->isEnabled(); }

void KGUI_TextControl::setTextEnabled(bool enabled)
{
    txt_->setEnabled(enabled);
    Q_EMIT PropertyChanged(QStringLiteral("Enabled"));
}

QFont KGUI_TextControl::Font() const { return txt_->font(); }

void KGUI_TextControl::setTextFont(const QFont& font)
{
    txt_->setFont(font);
    Q_EMIT PropertyChanged(QStringLiteral("Font"));
}

void KGUI_TextControl::setBorderStyle(short style)
{
    borderStyle_ = style;
    // Only 0 removes the frame; any other style gives the same framed look, though BorderStyle()
    // still returns the number that was set.
    txt_->setFrameShape(style == 0 ? QFrame::NoFrame : QFrame::StyledPanel);
    Q_EMIT PropertyChanged(QStringLiteral("BorderStyle"));
}

bool KGUI_TextControl::Locked() const { return txt_->isReadOnly(); }

void KGUI_TextControl::setLocked(bool locked)
{
    // setReadOnly chooses interaction flags of its own, so the flags below have to be set after
    // it.
    txt_->setReadOnly(locked);
    // A read-only box still takes the keyboard focus and lets its text be selected.
    txt_->setTextInteractionFlags(locked ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                         : Qt::TextEditorInteraction);
    Q_EMIT PropertyChanged(QStringLiteral("Locked"));
}

QString KGUI_TextControl::Text() const
{
    // The box gives one \n for each line end. "a\nb" with 3 characters leaves here as "a\r\nb"
    // with 4, and lengths and positions outside are counted on that form.
    QString text = txt_->toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

void KGUI_TextControl::setText(const QString& text)
{
    // The earlier value is put back instead of false, so that a call nested in another setter does
    // not end the outer one's protection. The text may be longer than MaxLength here and is kept
    // whole, but onTextChanged still sets DataChanged.
    const bool before = settingText_;
    settingText_ = true;
    txt_->setPlainText(toInnerText(text));
    settingText_ = before;
    Q_EMIT PropertyChanged(QStringLiteral("Text"));
}

QString KGUI_TextControl::SelText() const
{
    // Taken as a document fragment because its plain text has \n at line ends, whereas the
    // cursor's selectedText() would give paragraph separators.
    QString text = txt_->textCursor().selection().toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

void KGUI_TextControl::setSelText(const QString& text)
{
    const bool before = settingText_;
    settingText_ = true;
    // Inserting replaces the selected text, or adds at the cursor when nothing is selected.
    // textCursor() hands out a copy, so the cursor must be set back; it then stands behind the new
    // text with nothing selected.
    QTextCursor c = txt_->textCursor();
    c.insertText(toInnerText(text));
    txt_->setTextCursor(c);
    settingText_ = before;
    Q_EMIT PropertyChanged(QStringLiteral("SelText"));
}

int KGUI_TextControl::toOuter(int inner) const
{
    const QString text = txt_->toPlainText();
    // A position outside the text is pulled to its nearest end. In "ab\ncd" the inner position 4
    // has one line end before it and gives 4 + 1 = 5.
    inner = std::clamp(inner, 0, int(text.size()));
    return inner + int(QStringView(text).left(inner).count(QLatin1Char('\n')));
}

int KGUI_TextControl::toInner(int outer) const
{
    // Walks through the text adding 2 for a line end and 1 for any other character until the outer
    // position is reached. In "ab\ncd" the outer position 5 is met after the counts 1, 2, 4, 5 and
    // gives 4; the outer position 3 lies between CR and LF and gives 2, just before the line end.
    const QString text = txt_->toPlainText();
    int pos = 0;
    for (int i = 0; i < text.size() && pos < outer; ++i) {
        pos += text[i] == QLatin1Char('\n') ? 2 : 1;
        if (pos > outer)  // inside a line end: before it
            return i;
        if (pos == outer)
            return i + 1;
    }
    // Reached without a match in two cases: a position beyond the end gives the end of the text,
    // and a position of 0 or less gives 0.
    return pos < outer ? int(text.size()) : 0;
}

int KGUI_TextControl::SelStart() const { return toOuter(txt_->textCursor().selectionStart()); }

void KGUI_TextControl::setSelStart(int start)
{
    QTextCursor c = txt_->textCursor();
    // Moving the cursor without keeping the anchor also drops the selection, so SelLength has to
    // be set after SelStart.
    c.setPosition(toInner(std::max(start, 0)));
    txt_->setTextCursor(c);
    Q_EMIT PropertyChanged(QStringLiteral("SelStart"));
}

int KGUI_TextControl::SelLength() const
{
    const QTextCursor c = txt_->textCursor();
    // Both ends are converted before subtracting, so a line end inside the selection counts 2:
    // "b\nc" selected has the length 4.
    return toOuter(c.selectionEnd()) - toOuter(c.selectionStart());
}

void KGUI_TextControl::setSelLength(int length)
{
    QTextCursor c = txt_->textCursor();
    // The start of the present selection stays. The anchor goes there and the cursor to the new
    // end, which toInner limits to the end of the text; a negative length selects nothing.
    const int start = SelStart();
    c.setPosition(toInner(start));
    c.setPosition(toInner(start + std::max(length, 0)), QTextCursor::KeepAnchor);
    txt_->setTextCursor(c);
    Q_EMIT PropertyChanged(QStringLiteral("SelLength"));
}

void KGUI_TextControl::setMaxLength(int length)
{
    // 0 means no limit, and negative values are turned into it. Text already present is not
    // shortened now, only at the next edit that onTextChanged checks.
    maxLength_ = std::max(length, 0);
    Q_EMIT PropertyChanged(QStringLiteral("MaxLength"));
}

QString KGUI_TextControl::ToolTipText() const { return txt_->toolTip(); }

void KGUI_TextControl::setToolTipText(const QString& text)
{
    txt_->setToolTip(text);
    Q_EMIT PropertyChanged(QStringLiteral("ToolTipText"));
}

void KGUI_TextControl::Refresh() { txt_->update(); }

void KGUI_TextControl::SetFocus() { txt_->setFocus(Qt::OtherFocusReason); }

void KGUI_TextControl::Size(double, double) {}

// ---- Property bag ------------------------------------------------------------------------------------

QFont KGUI_TextControl::ambientFont() const
{
    return parentWidget() ? parentWidget()->font() : QApplication::font();
}

void KGUI_TextControl::InitProperties()
{
    // Set first, so that event() does not take the container's font a second time when the control
    // is moved to another parent.
    initialised_ = true;
    // Starts from the box's own font and replaces family and size only, so its weight and slant
    // are kept.
    QFont f = txt_->font();
    const QFont ambient = ambientFont();
    f.setFamily(ambient.family());
    // A font given in pixels has a point size of -1; the box then keeps the size it has.
    if (ambient.pointSizeF() > 0)
        f.setPointSizeF(ambient.pointSizeF());
    txt_->setFont(f);
}

void KGUI_TextControl::ReadProperties(const QVariantMap& bag)
{
    initialised_ = true;
    // A name missing from the bag takes the default given. The values go through the public
    // setters, so each of them is also announced as a changed property.
    auto value = [&](const char* name, const QVariant& byDefault) {
        return bag.value(QLatin1String(name), byDefault);
    };
    setBackColor(value("BackColor", vbWindowBackground).toUInt());
    setForeColor(value("ForeColor", vbWindowText).toUInt());
    setTextEnabled(value("Enabled", true).toBool());
    setTextFont(value("Font", ambientFont()).value<QFont>());
    setBorderStyle(short(value("BorderStyle", 1).toInt()));
    setLocked(value("Locked", false).toBool());
    setText(value("Text", QStringLiteral("Text1")).toString());
    setSelText(value("SelText", QString()).toString());
    // The start comes before the length: setting it drops the selection, and setSelLength measures
    // from it.
    setSelStart(value("SelStart", 0).toInt());
    setSelLength(value("SelLength", 0).toInt());
    setMaxLength(value("MaxLength", 0).toInt());
    setToolTipText(value("ToolTipText", QString()).toString());
}

QVariantMap KGUI_TextControl::WriteProperties() const
{
    return {
        {QStringLiteral("BackColor"), BackColor()},   {QStringLiteral("ForeColor"), ForeColor()},
        {QStringLiteral("Enabled"), TextEnabled()},   {QStringLiteral("Font"), Font()},
        {QStringLiteral("BorderStyle"), BorderStyle()}, {QStringLiteral("Locked"), Locked()},
        {QStringLiteral("Text"), Text()},             {QStringLiteral("SelText"), SelText()},
        {QStringLiteral("SelStart"), SelStart()},     {QStringLiteral("SelLength"), SelLength()},
        {QStringLiteral("MaxLength"), MaxLength()},   {QStringLiteral("ToolTipText"), ToolTipText()},
    };
}

// ---- Events ------------------------------------------------------------------------------------------

bool KGUI_TextControl::event(QEvent* event)
{
    // A control made without a container takes the container's font when it is placed in one.
    if (event->type() == QEvent::ParentChange && !initialised_ && parentWidget())
        InitProperties();
    return QWidget::event(event);
}

void KGUI_TextControl::onTextChanged()
{
    // Noted before the early return, so text set by code counts as changed too, and so does text
    // under no limit.
    dataChanged_ = true;
    if (settingText_ || maxLength_ <= 0)
        return;
    // Typing or pasting beyond MaxLength: what went in last, before the cursor, is dropped.
    const int excess = int(Text().size()) - maxLength_;
    if (excess <= 0)
        return;
    // Removing the excess changes the text and calls this method again; with the flag set that
    // inner call returns early.
    settingText_ = true;
    QTextCursor c = txt_->textCursor();
    const int end = c.position();
    // Walks back from the cursor, counting a line end as 2 as Text() does. With MaxLength 5 and
    // "abcd" in the box, pasting "x\ny" gives 8 outer characters, an excess of 3: "y" counts 1 and
    // the line end 2, which leaves "abcdx". Where only one character too many remains and a line
    // end comes next, the whole line end goes.
    int start = end;
    for (int removed = 0; start > 0 && removed < excess; --start)
        removed += txt_->document()->characterAt(start - 1) == QChar::ParagraphSeparator ? 2 : 1;
    // A character outside the Basic Multilingual Plane goes whole: its first half never stays alone.
    if (start > 0 && txt_->document()->characterAt(start - 1).isHighSurrogate())
        --start;
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    txt_->setTextCursor(c);
    // The flag was false on entry, as tested above, so false is the value to go back to.
    settingText_ = false;
}

bool KGUI_TextControl::keyEvent(QEvent* event)
{
    auto* e = static_cast<QKeyEvent*>(event);
    // Tab moves the focus on and is no key of the box.
    if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab)
        return false;
    // Handlers get these by reference, so what they hold after a signal is the handler's answer.
    short code = short(SSKeyCodes::keyCode(e->key()));
    short shift = short(SSKeyCodes::shiftState(e->modifiers()));
    // A release is reported but not held back: the box receives it whatever the handler does.
    if (event->type() == QEvent::KeyRelease) {
        if (!e->isAutoRepeat())  // a held key repeats its KeyDown and KeyPress, and is let go once
            Q_EMIT KeyUp(code, shift);
        return false;
    }
    // Kept to tell a handler that set the code to 0 from a key that has no code in the first
    // place.
    const short pressed = code;
    Q_EMIT KeyDown(code, shift);
    // Characters, Enter, Backspace, Escape and Ctrl+letter are key presses; Delete (0x7F) is not.
    const QString text = e->text();
    // Only a single UTF-16 unit raises KeyPress. A character made of two units goes straight on to
    // the box.
    if (text.size() == 1 && text.at(0).unicode() != 0x7F) {
        short ascii = short(text.at(0).unicode());
        const short typed = ascii;
        Q_EMIT KeyPress(ascii);
        if (ascii == 0)
            return true;
        if (ascii != typed) {
            // A handler put another character in place of the typed one.
            const QChar c{char16_t(ascii)};
            // The typed key is used up in any case; the new character goes in only if the box can
            // be edited and it is printable or Enter. A handler that turns 97 into 65 makes "a"
            // appear as "A"; one that puts in another control character gets nothing inserted.
            if (!txt_->isReadOnly() && (c.isPrint() || ascii == 13))
                txt_->textCursor().insertText(ascii == 13 ? QStringLiteral("\n") : QString(c));
            return true;
        }
        // Left as typed: the box handles the key itself. A code that KeyDown set to 0 does not
        // stop a character; only KeyPress decides on those.
        return false;
    }
    // Keys without a character, such as the arrows, are dropped when a KeyDown handler set their
    // code to 0.
    return pressed != 0 && code == 0;
}

bool KGUI_TextControl::mouseEvent(QEvent* event)
{
    auto* e = static_cast<QMouseEvent*>(event);
    // The event counts from the viewport's corner, handlers from the box's corner, so the frame is
    // added here. A point 10 pixels in is reported as 150 twips.
    const QPointF at = txt_->viewport()->mapTo(txt_, e->position().toPoint());
    float x = float(at.x() * kTwipsPerPixel);
    float y = float(at.y() * kTwipsPerPixel);
    short shift = short(SSKeyCodes::shiftState(e->modifiers()));
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        short button = short(SSKeyCodes::button(e->button()));
        Q_EMIT MouseDown(button, shift, x, y);
        break;
    }
    case QEvent::MouseMove: {
        // A move has no button of its own, so the held ones are reported; press and release name
        // the button that changed.
        short button = heldButtons(e->buttons());
        Q_EMIT MouseMove(button, shift, x, y);
        break;
    }
    case QEvent::MouseButtonRelease: {
        short button = short(SSKeyCodes::button(e->button()));
        Q_EMIT MouseUp(button, shift, x, y);
        // A click is a left release inside the viewport. Dragging out before letting go gives
        // MouseUp alone.
        const bool click = e->button() == Qt::LeftButton && !afterDblClick_ &&
                           txt_->viewport()->rect().contains(e->position().toPoint());
        afterDblClick_ = false;
        if (click)
            Q_EMIT Click();
        break;
    }
    // Qt sends this in place of the second press, so a double click with the left button gives
    // MouseDown, MouseUp, Click, DblClick, MouseUp, with no second MouseDown or Click.
    case QEvent::MouseButtonDblClick:
        afterDblClick_ = true;
        Q_EMIT DblClick();
        break;
    default:
        break;
    }
    // Mouse events are never held back, so the box goes on placing the cursor and selecting text.
    return false;
}

bool KGUI_TextControl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txt_) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            // The result decides whether the box sees the key: true ends its way here.
            return keyEvent(event);
        case QEvent::FocusOut: {
            // Leaving the field tells the container; a switch to another window or a pop-up does not.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                Q_EMIT Change();
            break;
        }
        default:
            break;
        }
    } else if (watched == txt_->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return mouseEvent(event);
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
