// The user controls TextBox1 and TextButton: the button's place, properties passing through to the
// inner box, the events raised again (arguments by reference), and creation by identifier.
#include "framework/core/FrameworkState.h"
#include "framework/views/KGUI_ControlHandle.h"
#include "framework/views/TextBox1.h"
#include "framework/views/TextButton.h"
#include "platform/runtime/Components.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <dlfcn.h>

namespace {

// Sends a press and its release straight to the target. sendEvent returns after the event has been
// handled, so a test can check the result on the next line. The key and the text are independent:
// the control sees whatever pair the test gives it.
void type(QWidget* target, Qt::Key key, const QString& text, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(target, &release);
}

void mouse(QWidget* target, QEvent::Type kind, QPoint at)
{
    // The last button argument is the state after the event: a release reports no button held,
    // while a press or double click reports the left one. The left button is the cause in each
    // case.
    QMouseEvent e(kind, at, target->mapToGlobal(at), Qt::LeftButton,
                  kind == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

// Records the control's events in order.
QStringList* record(KGUI_TextControl& c)
{
    // The log belongs to the control and is deleted with it, so the returned pointer may be used
    // only while the control lives.
    auto* log = new QStringList;
    QObject::connect(&c, &QObject::destroyed, [log] { delete log; });
    QObject::connect(&c, &KGUI_TextControl::Click, [log] { *log << "Click"; });
    QObject::connect(&c, &KGUI_TextControl::DblClick, [log] { *log << "DblClick"; });
    QObject::connect(&c, &KGUI_TextControl::Change, [log] { *log << "Change"; });
    // The arguments are references that a handler may change. Slots run in the order they were
    // connected, so a log connected before the test's own handlers shows the values as first
    // raised.
    QObject::connect(&c, &KGUI_TextControl::KeyDown, [log](short& k, short& s) { *log << QString("KeyDown %1 %2").arg(k).arg(s); });
    QObject::connect(&c, &KGUI_TextControl::KeyPress, [log](short& k) { *log << QString("KeyPress %1").arg(k); });
    QObject::connect(&c, &KGUI_TextControl::KeyUp, [log](short& k, short&) { *log << QString("KeyUp %1").arg(k); });
    QObject::connect(&c, &KGUI_TextControl::MouseDown, [log](short& b, short&, float& x, float& y) {
        *log << QString("MouseDown %1 %2 %3").arg(b).arg(x).arg(y);
    });
    QObject::connect(&c, &KGUI_TextControl::MouseUp, [log](short& b, short&, float&, float&) { *log << QString("MouseUp %1").arg(b); });
    return log;
}

TEST(UserControls, TextButtonPlacesItsButtonTopRight)
{
    struct Case {
        int width, height;
        QRect txt, cmd;
    };
    // Units are twips. The button is 360 wide at the right edge, so its left is 4020 - 360 = 3660,
    // and the box ends 5 before it at 3655. Its height is the smaller of 360 and the control's
    // height. At width 300 the left becomes 300 - 360 = -60 and the box width, which would be -65,
    // stops at 0.
    const Case cases[] = {
        {4020, 480, {0, 0, 3655, 480}, {3660, 0, 360, 360}},  // as designed
        {4020, 200, {0, 0, 3655, 200}, {3660, 0, 360, 200}},  // low: the button as high as the control
        {4020, 600, {0, 0, 3655, 600}, {3660, 0, 360, 360}},  // high: the button stays 360 at the top
        {300, 480, {0, 0, 0, 480}, {-60, 0, 360, 360}},       // narrower than the button: no box left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const TextButton::Layout l = TextButton::Arrange(c.width, c.height);
        EXPECT_EQ(l.txt, c.txt);
        EXPECT_EQ(l.cmd, c.cmd);
    }

    // The widget follows it in pixels (15 twips each).
    QWidget container;
    TextButton b(&container);
    // 268 x 40 pixels are 4020 x 600 twips, the third case above: the button lands at 3660 / 15 =
    // 244 and measures 360 / 15 = 24 pixels, while the box keeps the full height of 40.
    b.resize(268, 40);
    container.show();
    EXPECT_EQ(b.cmd()->geometry(), QRect(244, 0, 24, 24));
    EXPECT_EQ(b.txt()->height(), 40);
    EXPECT_LT(b.txt()->geometry().right(), b.cmd()->x());
}

TEST(UserControls, NamesTypesAndFonts)
{
    QWidget container;
    // A family and size unlike the button's 9.75 points, so that a font taken from the container
    // can be told from the control's own.
    QFont ambient(QStringLiteral("DejaVu Serif"));
    ambient.setPointSizeF(11);
    container.setFont(ambient);
    TextBox1 box(&container);
    TextButton button;  // made first, placed in the container afterwards
    // box gets its container in the constructor, button only here. Both must end with the same
    // font, so the container's font has to be taken up on a change of parent too.
    button.setParent(&container);
    EXPECT_EQ(box.objectName(), "TextBox1");
    EXPECT_EQ(box.property("controlType").toString(), "TextBox1");
    EXPECT_EQ(button.objectName(), "TextButton");
    EXPECT_EQ(button.property("controlType").toString(), "TextButton");
    EXPECT_EQ(box.hWnd(), box.txt());
    EXPECT_EQ(button.cmd()->text(), "...");
    // txt takes the container's font name and size; the button keeps the control's bold font.
    for (KGUI_TextControl* c : {static_cast<KGUI_TextControl*>(&box), static_cast<KGUI_TextControl*>(&button)}) {
        SCOPED_TRACE(c->controlType().toStdString());
        EXPECT_EQ(c->Font().family(), ambient.family());
        EXPECT_DOUBLE_EQ(c->Font().pointSizeF(), 11);
        EXPECT_FALSE(c->Font().bold());
    }
    // The container's 11 points reach txt but must not reach the button, which stays bold at 9.75.
    EXPECT_TRUE(button.cmd()->font().bold());
    EXPECT_DOUBLE_EQ(button.cmd()->font().pointSizeF(), 9.75);
}

TEST(UserControls, PropertiesPassThroughToTheInnerBox)
{
    TextBox1 c;
    // Set through Qt's property system, so this also proves that the property is declared: an
    // undeclared name would become a dynamic property and leave the inner box untouched.
    c.setProperty("Text", QStringLiteral("first line\r\nsecond"));
    EXPECT_EQ(c.txt()->toPlainText(), "first line\nsecond");
    EXPECT_EQ(c.Text(), "first line\r\nsecond");
    // Positions count the line end as two characters, as the stored text has them.
    c.setSelStart(12);
    // "first line" has 10 characters and its line end counts as 2, so position 12 is the "s" of
    // "second". In the inner box, where the line end is one character, the same place is 11.
    c.setSelLength(6);
    EXPECT_EQ(c.SelText(), "second");
    EXPECT_EQ(c.SelStart(), 12);
    EXPECT_EQ(c.SelLength(), 6);
    // Replaces the selected "second" and leaves the line end before it alone, which shows that the
    // offset was converted correctly in both directions.
    c.setSelText(QStringLiteral("2nd"));
    EXPECT_EQ(c.Text(), "first line\r\n2nd");

    c.setProperty("Locked", true);
    EXPECT_TRUE(c.txt()->isReadOnly());
    c.setProperty("Enabled", false);
    EXPECT_FALSE(c.txt()->isEnabled());
    // Enabled is handed to the inner box alone; the control as a widget stays enabled.
    EXPECT_TRUE(c.isEnabled());
    c.setProperty("ToolTipText", QStringLiteral("Notes"));
    EXPECT_EQ(c.txt()->toolTip(), "Notes");
    c.setProperty("BorderStyle", short(0));
    EXPECT_EQ(c.txt()->frameShape(), QFrame::NoFrame);
    // The low byte is red, so 0x0000FF gives QColor(255, 0, 0); read as Qt's usual RRGGBB it would
    // be blue. Reading the property back gives the number as it was set.
    c.setBackColor(0x0000FF);  // red, as 0x00BBGGRR
    EXPECT_EQ(c.txt()->palette().color(QPalette::Base), QColor(255, 0, 0));
    EXPECT_EQ(c.property("BackColor").toUInt(), 0x0000FFu);

    // The property bag: the old defaults for what is missing.
    c.ReadProperties({{QStringLiteral("MaxLength"), 5}});
    // ReadProperties sets what the bag lacks as well: the Locked, Enabled, BorderStyle and
    // BackColor changed above are back at their defaults, and the text becomes "Text1". Only
    // MaxLength came from the bag.
    const QVariantMap saved = c.WriteProperties();
    EXPECT_EQ(saved.value("Text").toString(), "Text1");
    EXPECT_EQ(saved.value("BackColor").toUInt(), KGUI_TextControl::vbWindowBackground);
    EXPECT_EQ(saved.value("ForeColor").toUInt(), KGUI_TextControl::vbWindowText);
    EXPECT_TRUE(saved.value("Enabled").toBool());
    EXPECT_FALSE(saved.value("Locked").toBool());
    EXPECT_EQ(saved.value("BorderStyle").toInt(), 1);
    EXPECT_EQ(saved.value("MaxLength").toInt(), 5);
    // The count catches a property added to or dropped from the bag without a change to this test.
    EXPECT_EQ(saved.size(), 12);
}

TEST(UserControls, DataChangedAndMaxLength)
{
    TextBox1 c;
    c.setText(QStringLiteral("by code"));
    // Text set by code counts as a change just as typing does, so a caller that loads a value has
    // to clear the flag afterwards.
    EXPECT_TRUE(c.DataChanged());
    c.setDataChanged(false);
    EXPECT_FALSE(c.DataChanged());
    // "by code" has 7 characters, so the caret stands at its end and the typed "s" is appended.
    c.setSelStart(7);
    type(c.txt(), Qt::Key_S, QStringLiteral("s"));
    EXPECT_TRUE(c.DataChanged());
    EXPECT_EQ(c.Text(), "by codes");

    // Typing or pasting beyond MaxLength keeps the first characters that fit.
    c.setText(QString());
    c.setMaxLength(4);
    // The key code is the same for each letter; the text of the event decides what is inserted.
    // The fifth letter, "e", finds four characters in the box and is dropped.
    for (const char* ch : {"a", "b", "c", "d", "e"})
        type(c.txt(), Qt::Key_A, QString::fromLatin1(ch));
    EXPECT_EQ(c.Text(), "abcd");
    // This goes past the key events, as a paste does, so the limit has to be applied to the
    // content of the box and not only to typed keys. With 4 of 4 places taken, nothing of "xyz"
    // fits.
    c.txt()->insertPlainText(QStringLiteral("xyz"));
    EXPECT_EQ(c.Text(), "abcd");
}

TEST(UserControls, KeysAreRaisedAndHandlersCanChangeThem)
{
    TextBox1 c;
    QStringList* log = record(c);
    // KeyDown carries the key code and the shift state (1 for Shift), KeyPress the character code.
    // Both are 65 here because the letter is a capital; for "a" KeyPress would carry 97.
    type(c.txt(), Qt::Key_A, QStringLiteral("A"), Qt::ShiftModifier);
    EXPECT_EQ(*log, (QStringList{"KeyDown 65 1", "KeyPress 65", "KeyUp 65"}));
    EXPECT_EQ(c.Text(), "A");

    // KeyAscii 0 drops the character; another code puts that character in its place.
    auto drop = QObject::connect(&c, &KGUI_TextControl::KeyPress, [](short& k) { if (k == 'x') k = 0; });
    // Handlers get the code before the character is inserted. "b" arrives as 98 and leaves as 66,
    // so the box receives "B", while the "x" set to 0 leaves no trace: "A" becomes "AB".
    auto upper = QObject::connect(&c, &KGUI_TextControl::KeyPress, [](short& k) { if (k == 'b') k = 'B'; });
    type(c.txt(), Qt::Key_X, QStringLiteral("x"));
    type(c.txt(), Qt::Key_B, QStringLiteral("b"));
    EXPECT_EQ(c.Text(), "AB");
    QObject::disconnect(drop);
    QObject::disconnect(upper);

    // KeyCode 0 swallows a key that types nothing. Delete is no key press, whatever text the
    // platform gives it.
    c.setSelStart(0);
    log->clear();
    // 46 is the code of the Delete key in KeyDown. The log was connected first and so still shows
    // 46, although this handler then sets it to 0. KeyUp follows even for a swallowed key.
    auto noDelete = QObject::connect(&c, &KGUI_TextControl::KeyDown, [](short& k, short&) { if (k == 46) k = 0; });
    type(c.txt(), Qt::Key_Delete, QStringLiteral("\x7f"));
    EXPECT_EQ(c.Text(), "AB");
    EXPECT_EQ(*log, (QStringList{"KeyDown 46 0", "KeyUp 46"}));
    QObject::disconnect(noDelete);
    // The counter-check: the same key without the handler deletes the "A" after the caret at 0, so
    // it was the handler that kept the text above.
    type(c.txt(), Qt::Key_Delete, QString());
    EXPECT_EQ(c.Text(), "B");
}

TEST(UserControls, LeavingTheFieldRaisesChangeOnce)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* c = new TextBox1;
    auto* next = new QLineEdit;
    // The layout gives both widgets to window, which deletes them at the end of the test, and the
    // log goes with the control.
    layout->addWidget(c);
    layout->addWidget(next);
    QStringList* log = record(*c);
    window.show();
    // Qt delivers focus changes within the active window, so without this neither SetFocus nor the
    // move to next would raise the events tested here.
    QApplication::setActiveWindow(&window);
    for (bool edit : {false, true}) {
        SCOPED_TRACE(edit ? "edited" : "not edited");
        log->clear();
        c->SetFocus();
        if (edit)
            type(c->txt(), Qt::Key_Z, QStringLiteral("z"));
        EXPECT_FALSE(log->contains("Change"));
        next->setFocus(Qt::TabFocusReason);
        // Change comes on leaving, not while typing, and it comes once whether or not the text was
        // edited.
        EXPECT_EQ(log->count("Change"), 1);
    }
    // Another window taking the focus is no leaving of the field.
    log->clear();
    // The event is sent by hand because the reason is what counts: the same FocusOut that raised
    // Change above must raise nothing when it says that the whole window lost the focus.
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(c->txt(), &away);
    EXPECT_EQ(log->count("Change"), 0);
}

TEST(UserControls, ClicksAndTheButton)
{
    TextButton c;
    c.resize(268, 32);
    c.show();
    QStringList* log = record(c);
    // A QPlainTextEdit is a scroll area and gets its mouse events on the viewport, so they are
    // sent there and not to the box itself.
    QWidget* area = c.txt()->viewport();
    mouse(area, QEvent::MouseButtonPress, QPoint(10, 5));
    mouse(area, QEvent::MouseButtonRelease, QPoint(10, 5));
    // The position is reported in twips from the control's corner, not the viewport's. With a
    // viewport 1 pixel in from the left, x is (10 + 1) * 15 = 165. Click follows MouseUp.
    EXPECT_EQ(*log, (QStringList{"MouseDown 1 " + QString::number((10 + area->x()) * 15) + " " +
                                     QString::number((5 + area->y()) * 15),
                                 "MouseUp 1", "Click"}));

    // The second press of a double click raises DblClick, and its release no Click.
    log->clear();
    // Qt sends the double-click event in place of the second press, which is why no MouseDown is
    // logged. The release must know that it ends a double click, or it would raise another Click.
    mouse(area, QEvent::MouseButtonDblClick, QPoint(10, 5));
    mouse(area, QEvent::MouseButtonRelease, QPoint(10, 5));
    EXPECT_EQ(*log, (QStringList{"DblClick", "MouseUp 1"}));

    // "..." is a double click on the field, and no click.
    log->clear();
    c.cmd()->click();
    EXPECT_EQ(*log, (QStringList{"DblClick"}));
}

TEST(UserControls, MadeByIdentifier)
{
    // RTLD_NOLOAD loads nothing: it gives a handle only if the program already has the library in
    // memory. The handle adds a reference, so the dlclose below merely gives that back and the
    // registered functions stay valid.
    void* library = dlopen("libOrvo2.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    using Entry = void (*)(rt::ComponentRegistry&);
    auto entry = reinterpret_cast<Entry>(dlsym(library, "RtRegisterComponents"));
    ASSERT_NE(entry, nullptr);
    // A registry of the test's own, so what it creates can only come from the library's entry
    // point and not from classes that other tests registered.
    rt::ComponentRegistry registry;
    entry(registry);
    dlclose(library);
    FrameworkState::instance().MainRan = true;  // no library start-up in this test

    // The second identifier is in lower case: the lookup must not depend on case.
    for (const char* id : {"Orvo2.TextBox1", "orvo2.textbutton"}) {
        SCOPED_TRACE(id);
        // QPointer does not own the widget and turns null when it is destroyed, which is how the
        // test sees the control go at the closing brace.
        QPointer<QWidget> control;
        {
            auto handle = std::dynamic_pointer_cast<KGUI_ControlHandle>(registry.create(QString::fromLatin1(id)));
            ASSERT_TRUE(handle);
            control = handle->control();
            ASSERT_TRUE(control);
            EXPECT_EQ(handle->className(), control->property("controlType").toString());
            // Asking the interface for the control's handle must give back this very object and
            // not a second handle, since the control's life hangs on it.
            EXPECT_EQ(KGUI_Interface::instance().HandleFor(control), handle);
        }
        EXPECT_TRUE(control.isNull()) << "a control nobody placed goes with its handle";
    }
    // A placed control stays with its window.
    QWidget window;
    QPointer<QWidget> placed;
    {
        auto handle = std::dynamic_pointer_cast<KGUI_ControlHandle>(registry.create(QStringLiteral("Orvo2.TextBox1")));
        placed = handle->control();
        // Having a parent is what makes the control outlast its handle, so it must be placed
        // before the handle goes at the closing brace.
        placed->setParent(&window);
        placed->setObjectName(QStringLiteral("Notes"));
        // Name follows the widget's object name, while TypeName stays the class of the control.
        EXPECT_EQ(handle->Name(), "Notes");
        EXPECT_EQ(handle->TypeName(), "TextBox1");
    }
    EXPECT_FALSE(placed.isNull());
    // Both singletons last beyond this test: MainRan was set above and handles were made, and
    // later tests must not find either.
    FrameworkState::instance().reset();
    KGUI_Interface::instance().reset();
}

}  // namespace
