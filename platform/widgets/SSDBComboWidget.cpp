/*
 * Keeps an editable Qt combo box and its table list in step with a control object that holds the
 * state. Typing, key presses, focus changes and the opening of the list are passed to control_,
 * and the sync methods bring the control's state back to the screen. A list opened by the user
 * runs through showPopup, hidePopup and a delayed notifyClosed. setPopupOpen takes the same path
 * with quiet_ set, which leaves out the calls to dropDownOpening and listClosed.
 */
#include "platform/widgets/SSDBComboWidget.h"
#include "platform/widgets/SSColour.h"
#include "platform/widgets/SSComboModel.h"
#include "platform/widgets/SSDBComboControl.h"
#include "platform/widgets/SSKeyCodes.h"
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <cmath>

SSDBComboWidget::SSDBComboWidget(const QString& name, QWidget* parent) : QComboBox(parent)
{
    setObjectName(name);
    setProperty("controlType", QStringLiteral("SSDBCombo"));
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);  // completion is the framework's (its Change handler), not Qt's
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The control comes first because the model, syncLook and syncList all need it. It is shared,
    // so a holder of combo() may keep it longer than the widget lives.
    control_ = std::make_shared<SSDBComboControl>(this);
    model_ = new SSComboModel(control_.get(), this);
    list_ = new QTableView(this);
    list_->setObjectName(name + QStringLiteral("_List"));
    list_->horizontalHeader()->hide();
    list_->verticalHeader()->hide();
    list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setShowGrid(false);
    list_->setWordWrap(false);
    setModel(model_);
    setView(list_);
    list_->installEventFilter(this);
    lineEdit()->installEventFilter(this);
    // textEdited comes only from the user's edits, not from setText, so text written by syncText
    // is not reported back as typing.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) { control_->userTyped(text); });
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) { chosen_ = index; });
    connect(qApp, &QApplication::focusChanged, this, &SSDBComboWidget::onFocusChanged);
    syncLook();
    syncList();
}

SSDBComboWidget::~SSDBComboWidget()
{
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // control_ is released before Qt deletes the child model, so the model has to let go of it
    // here.
    model_->detach();
    control_->detachWidget();
}

std::shared_ptr<SSDBCombo> SSDBComboWidget::combo() const
{
    return control_;
}

bool SSDBComboWidget::isInside(const QWidget* w) const
{
    // The climb crosses window borders, so focus in the drop-down list also counts as inside; a
    // null widget gives false.
    for (const QWidget* p = w; p; p = p->parentWidget())
        if (p == this)
            return true;
    return false;
}

bool SSDBComboWidget::containsFocus() const
{
    return isInside(QApplication::focusWidget());
}

void SSDBComboWidget::syncReset()
{
    // Qt empties an editable combo's text when its model is reset; the text is the framework's.
    QString text = lineEdit()->text();
    model_->resetAll();
    setCurrentIndex(-1);
    lineEdit()->setText(text);
    syncList();
}

void SSDBComboWidget::syncText(const QString& text)
{
    lineEdit()->setText(text);
}

void SSDBComboWidget::syncLook()
{
    QPalette p = palette();
    QPalette base = QApplication::palette(this);
    p.setColor(QPalette::Base, SSColour::toQColor(control_->BackColor(), base));
    p.setColor(QPalette::Text, SSColour::toQColor(control_->ForeColor(), base));
    setPalette(p);
    SSFontSpec f = control_->Font();
    QFont font(f.Name.value_or(QStringLiteral("Arial")));
    font.setPointSizeF(f.Size.value_or(8.25));
    font.setBold(f.Bold.value_or(false));
    font.setItalic(f.Italic.value_or(false));
    setFont(font);
    list_->setFont(font);
    // The minimum is lowered first so that it does not hold the rows taller than asked: a font
    // height of 14 pixels gives rows of 17.
    list_->verticalHeader()->setMinimumSectionSize(1);
    list_->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 3);
    setToolTip(control_->ToolTipText());
}

void SSDBComboWidget::syncList()
{
    SSDBComboControl& c = *control_;
    int display = c.displayColumn();
    if (display < model_->columnCount() && display != modelColumn())
        setModelColumn(display);  // Qt shows the current row's text again: only when it changes
    int width = 0;
    for (int i = 0; i < c.Columns().Count() && i < model_->columnCount(); ++i) {
        const SSColumn& col = c.Columns().Item(i);
        list_->setColumnHidden(i, !col.Visible());
        if (col.Visible()) {
            // Twips to whole pixels: 1510 / 15 = 100.67 gives 101. Hidden columns add nothing to
            // the sum, and a ListWidth above 0 replaces it.
            int px = int(std::lround(col.Width() / ssTwipsPerPixel));
            list_->setColumnWidth(i, px);
            width += px;
        }
    }
    if (c.ListWidth() > 0)
        width = int(std::lround(c.ListWidth() / ssTwipsPerPixel));
    list_->setMinimumWidth(width);
    setMaxVisibleItems(std::max(1, c.shownRows()));
    if (open_) {
        int rows = model_->rowCount();
        if (c.firstListRow() < rows)
            list_->scrollTo(model_->index(c.firstListRow(), 0), QAbstractItemView::PositionAtTop);
        if (c.currentListRow() >= 0 && c.currentListRow() < rows)
            list_->setCurrentIndex(model_->index(c.currentListRow(), std::max(0, display)));
    }
}

void SSDBComboWidget::showPopup()
{
    SSDBComboControl& c = *control_;
    if (!quiet_) {
        c.dropDownOpening();  // the handler sets the rows' supplier and the list's look
        if (!c.DroppedDown())
            return;
    }
    // Qt makes the first row current when rows arrive in an empty list, which would replace the text.
    QString text = lineEdit()->text();
    c.ensureRows(c.firstListRow() + c.shownRows());
    model_->rowsRead();
    open_ = true;
    chosen_ = -1;
    // Done once before Qt places the list, for its width and row count, and again afterwards,
    // since Qt scrolls to its own current row on showing.
    syncList();
    QComboBox::showPopup();
    syncList();
    if (lineEdit()->text() != text)
        lineEdit()->setText(text);
}

void SSDBComboWidget::hidePopup()
{
    QComboBox::hidePopup();
    if (!open_)
        return;
    // Cleared at the first call, so a repeated hide reports no second close.
    open_ = false;
    if (quiet_)
        return;
    // The row picked is known only once the list has closed.
    QTimer::singleShot(0, this, &SSDBComboWidget::notifyClosed);
}

void SSDBComboWidget::notifyClosed()
{
    control_->listClosed(chosen_);
}

void SSDBComboWidget::setPopupOpen(bool open)
{
    quiet_ = true;
    if (open)
        showPopup();
    else
        hidePopup();
    quiet_ = false;
}

// Returns true when the press is used up. keyDown is asked first, then keyPress for a key that
// yields a character. keyPress may change the code: 97 turned into 65 sends a press of A to target
// in place of the original. An unchanged code returns false, and Qt handles the original press.
bool SSDBComboWidget::handleKey(QKeyEvent* event, QObject* target)
{
    if (synthesizing_)
        return false;  // the combo's own replacement of a key whose events were raised
    int shift = SSKeyCodes::shiftState(event->modifiers());
    int code = SSKeyCodes::keyCode(event->key());
    if (code != 0 && control_->keyDown(code, shift))
        return true;
    int ascii = SSKeyCodes::asciiOf(event->key(), event->text(), false);
    if (ascii == 0)
        return false;
    int original = ascii;
    if (control_->keyPress(ascii))
        return true;
    if (ascii == original)
        return false;
    QKeyEvent replaced(QEvent::KeyPress, ascii == 13 ? Qt::Key_Return : SSKeyCodes::qtKey(QChar(ascii).toUpper().unicode()),
                       event->modifiers() & ~Qt::ShiftModifier, QString(QChar(ascii)));
    // sendEvent returns only after delivery, so the flag covers the replacement's whole trip
    // through the filter and keyPressEvent.
    synthesizing_ = true;
    QCoreApplication::sendEvent(target, &replaced);
    synthesizing_ = false;
    return true;
}

bool SSDBComboWidget::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (object == lineEdit() || object == list_)) {
        auto* ke = static_cast<QKeyEvent*>(event);
        // handedDown is tested first, so a press that came down from the combo does not raise its
        // events again here.
        const bool taken = !presses_.handedDown(ke) && handleKey(ke, object);
        presses_.reachedInner(ke, taken);
        if (taken)
            return true;
    } else if (event->type() == QEvent::KeyRelease) {
        presses_.end();
    }
    return QComboBox::eventFilter(object, event);
}

void SSDBComboWidget::keyPressEvent(QKeyEvent* event)
{
    // A press the text box left to the combo had its events raised by the text box's filter.
    if (!presses_.cameUp(event) && handleKey(event, this))
        return;
    SSKeyPassage::Holding holding(presses_, event);
    QComboBox::keyPressEvent(event);
}

// Moves between the text box and the list stay inside and raise nothing. When now is null, as when
// the application loses activation, hadFocus_ stays set, so coming back raises no second gotFocus.
void SSDBComboWidget::onFocusChanged(QWidget*, QWidget* now)
{
    bool inside = isInside(now);
    if (inside && !hadFocus_) {
        hadFocus_ = true;
        control_->gotFocus();
    } else if (!inside && hadFocus_ && now) {
        presses_.end();  // a key's release, if any, goes to the other control
        hadFocus_ = false;
        control_->lostFocus();
    }
}
