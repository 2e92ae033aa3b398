#include "framework/clauses/Edit_FixedClause.h"
#include "framework/clauses/Edit_ClauseWidgets.h"
#include "framework/clauses/Edit_FixedClausePresenter.h"
#include "framework/clauses/frmSelectBoolean.h"
#include "framework/core/KGUI_Dialogs.h"
#include "framework/views/KGUI_ViewWidgets.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/MdiChildWindow.h"
#include "platform/zant_gui/KGUI_QtWindow.h"
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>

using W = Edit_ClauseWidgets;

namespace {

// Row 0 as designed (twips): label, text box and buttons, and the gap between rows.
constexpr double kFixedLblLeft = 60, kFixedLblTop = 15, kFixedLblHeight = 255;
constexpr double kFixedTxtLeft = 1800, kFixedTxtTop = 0, kFixedTxtWidth = 7095, kFixedTxtHeight = 375;
constexpr double kFixedCmdLeft = 8870, kFixedCmdTop = 20, kFixedButton = 375;
constexpr double kFixedDelLeft = 9360;
constexpr double kFixedRowGap = 50;
// Room kept right of a row's delete button, and the least width its text box keeps when the row's
// buttons move left.
constexpr double kFixedRightGap = 60, kFixedTxtLeast = 600;

// Passes the events of row n's text box to the logic. It lives with the text box and reaches the
// logic weakly, so that no event reaches a control being taken down. The box's value is read once
// the focus has settled (queued): the logic may then put the focus back into the box.
class FixedRowFilter : public QObject {
public:
    FixedRowFilter(QLineEdit* text, int row, std::weak_ptr<Edit_FixedClausePresenter> presenter)
        : QObject(text), row_(row), presenter_(std::move(presenter))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const auto p = presenter_.lock();
        auto* text = qobject_cast<QLineEdit*>(watched);
        if (!p || !text)
            return false;
        switch (event->type()) {
        case QEvent::FocusIn:
            p->FocusIn(row_);
            // A click places the caret after the focus arrived: the whole text is selected again then.
            if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason)
                QMetaObject::invokeMethod(text, [text] { text->selectAll(); }, Qt::QueuedConnection);
            break;
        case QEvent::MouseButtonRelease:
            // A click into a box that already has the focus and still asks its question ("?", the
            // page's first box after Next) selects the question, so that typing replaces it rather
            // than making it part of the value.
            if (text->hasFocus() && text->text().trimmed() == QLatin1String("?"))
                QMetaObject::invokeMethod(text, [text] { text->selectAll(); }, Qt::QueuedConnection);
            break;
        case QEvent::FocusOut: {
            std::weak_ptr<Edit_FixedClausePresenter> weak = presenter_;
            const int row = row_;
            QPointer<QLineEdit> box = text;
            QMetaObject::invokeMethod(this, [weak, row, box] {
                // A window being cancelled (Escape, Cancel, its close box) checks nothing typed.
                if (!box || MdiChildWindow::Closing(box))
                    return;
                if (const auto q = weak.lock())
                    q->FocusOut(row);
            }, Qt::QueuedConnection);
            break;
        }
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            const QString typed = key->text();
            const int caret = text->hasSelectedText() ? text->selectionStart() : text->cursorPosition();
            if (typed.size() == 1 && p->KeyPress(row_, typed.at(0), caret)) {
                p->TextChanged(row_);
                return true;
            }
            break;
        }
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool modifier = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
            int code = key->key();
            if (code == 0 && key->text().size() == 1)
                code = key->text().at(0).unicode();
            if (code >= 'a' && code <= 'z')
                code -= 32;
            p->KeyUp(row_, code, modifier);
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    int row_;
    std::weak_ptr<Edit_FixedClausePresenter> presenter_;
};

}  // namespace

Edit_FixedClause::Edit_FixedClause(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Edit_FixedClause"));
    setProperty("controlType", QStringLiteral("Edit_FixedClause"));
    resize(W::px(9900), W::px(5400));

    cmdFilterMore = new QPushButton(QStringLiteral("&Also filter by ..."), this);
    cmdFilterMore->setObjectName(QStringLiteral("cmdFilterMore"));
    cmdFilterMore->setToolTip(QStringLiteral("Displays all available filters"));
    cmdFilterMore->setAutoDefault(false);
    QFont bold(QStringLiteral("Arial"));
    bold.setPointSizeF(8.25);
    bold.setBold(true);
    cmdFilterMore->setFont(bold);
    W::place(cmdFilterMore, 0, 4215, 1935, 495);
    cmdFilterMore->hide();

    lblHelp = new QLabel(this);
    lblHelp->setObjectName(QStringLiteral("lblHelp"));
    lblHelp->setAlignment(Qt::AlignCenter);
    lblHelp->setWordWrap(true);
    lblHelp->setFont(bold);
    W::place(lblHelp, 2280, 4200, 6255, 495);
    lblHelp->hide();

    txt1FootNote = new QLabel(this);
    txt1FootNote->setObjectName(QStringLiteral("txt1FootNote"));
    txt1FootNote->setFrameShape(QFrame::Box);
    txt1FootNote->setAlignment(Qt::AlignCenter);
    txt1FootNote->setWordWrap(true);
    txt1FootNote->setAutoFillBackground(true);
    QPalette tipColours = txt1FootNote->palette();
    tipColours.setColor(QPalette::Window, tipColours.color(QPalette::ToolTipBase));
    tipColours.setColor(QPalette::WindowText, tipColours.color(QPalette::ToolTipText));
    txt1FootNote->setPalette(tipColours);
    W::place(txt1FootNote, 2265, 4920, 4995, 255);
    txt1FootNote->hide();

    presenter_ = Edit_FixedClausePresenter::create(this);
    presenter_->setParentFont(W::parentFontOf(this));
    std::weak_ptr<Edit_FixedClausePresenter> weak = presenter_;
    connect(cmdFilterMore, &QPushButton::clicked, this, [weak] {
        QApplication::processEvents();
        if (const auto p = weak.lock())
            p->FilterMoreClick();
    });
}

Edit_FixedClause::~Edit_FixedClause()
{
    if (presenter_)
        presenter_->DetachView();
}

QLabel* Edit_FixedClause::Lbl(int n) const { return n >= 1 && n <= rows_.size() ? rows_[n - 1].label.data() : nullptr; }
QLineEdit* Edit_FixedClause::Txt(int n) const { return n >= 1 && n <= rows_.size() ? rows_[n - 1].text.data() : nullptr; }
QPushButton* Edit_FixedClause::cmd(int n) const { return n >= 1 && n <= rows_.size() ? rows_[n - 1].picker.data() : nullptr; }
QToolButton* Edit_FixedClause::Del(int n) const { return n >= 1 && n <= rows_.size() ? rows_[n - 1].remove.data() : nullptr; }

void Edit_FixedClause::LoadRow(int n, const RowLook& look)
{
    while (rows_.size() < n)
        rows_.append(RowWidgets{});
    RowWidgets& r = rows_[n - 1];
    const double rowHeight = std::max({kFixedLblHeight, kFixedTxtHeight, kFixedButton});
    const double top = kFixedLblTop + (n - 1) * (rowHeight + kFixedRowGap);

    r.label = new QLabel(look.caption, this);
    r.label->setObjectName(QStringLiteral("Lbl(%1)").arg(n));
    QFont labelFont = font();
    labelFont.setBold(look.bold);
    r.label->setFont(labelFont);
    r.label->adjustSize();
    r.label->move(W::px(kFixedLblLeft), W::px(top));
    r.label->show();

    r.text = new QLineEdit(this);
    r.text->setObjectName(QStringLiteral("Txt(%1)").arg(n));
    r.text->setFont(font());
    r.text->setText(look.text);
    double textLeft = kFixedTxtLeft, textWidth = kFixedTxtWidth;
    const double labelRight = std::round(kFixedLblLeft + W::tw(r.label->width()) + 200);
    if (labelRight > textLeft) {
        textWidth -= labelRight - textLeft;
        textLeft = labelRight;
    }
    W::place(r.text, textLeft, top + kFixedTxtTop - kFixedLblTop, textWidth, kFixedTxtHeight);
    if (!look.textTip.isEmpty())
        r.text->setToolTip(look.textTip);
    if (look.locked) {
        r.text->setEnabled(false);
        r.text->setReadOnly(true);
    }
    // The label's access key ("&n") leads into the row's text box.
    r.label->setBuddy(r.text);
    r.text->installEventFilter(new FixedRowFilter(r.text, n, presenter_));
    r.text->show();

    r.picker = new QPushButton(QStringLiteral("..."), this);
    r.picker->setObjectName(QStringLiteral("cmd(%1)").arg(n));
    QFont pickerFont(QStringLiteral("Arial"));
    pickerFont.setPointSizeF(9.75);
    pickerFont.setBold(true);
    r.picker->setFont(pickerFont);
    r.picker->setToolTip(QStringLiteral("Displays the list of values to select from"));
    r.picker->setAutoDefault(false);
    // A click does not take the focus by itself: the button takes it after its mouse-down was
    // noted, so that the text box reads its value knowing the picker follows.
    r.picker->setFocusPolicy(Qt::TabFocus);
    r.picker->raise();
    r.picker->setVisible(look.pickerVisible);

    r.remove = new QToolButton(this);
    r.remove->setObjectName(QStringLiteral("Del(%1)").arg(n));
    r.remove->setIcon(style()->standardIcon(QStyle::SP_DialogDiscardButton));
    r.remove->setToolTip(look.deleteTip);
    r.remove->show();
    placeRowEnd(r);

    std::weak_ptr<Edit_FixedClausePresenter> weak = presenter_;
    QLineEdit* text = r.text;
    QPushButton* picker = r.picker;
    connect(text, &QLineEdit::textEdited, this, [this, weak, text] {
        if (const auto p = weak.lock())
            p->TextChanged(rowOf(text));
    });
    connect(picker, &QPushButton::pressed, this, [this, weak, picker] {
        if (const auto p = weak.lock())
            p->PickerMouseDown(rowOf(picker));
        // The text box being left reads its value now.
        if (picker)
            picker->setFocus(Qt::MouseFocusReason);
    });
    connect(picker, &QPushButton::clicked, this, [this, weak, picker] {
        const int row = rowOf(picker);
        // The value typed before the click is read first.
        QApplication::processEvents();
        if (const auto p = weak.lock(); p && row >= 1)
            p->PickerClick(row);
    });
    QToolButton* remove = r.remove;
    connect(remove, &QToolButton::clicked, this, [this, weak, remove] {
        const int row = rowOf(remove);
        QApplication::processEvents();
        // The rows built again go later (deleteLater), this button with them.
        if (const auto p = weak.lock(); p && row >= 1)
            p->DeleteClick(row);
    });
}

void Edit_FixedClause::placeRowEnd(RowWidgets& r)
{
    if (!r.label || !r.text || !r.picker || !r.remove)
        return;
    const double top = W::tw(r.label->y()) + kFixedCmdTop - kFixedLblTop;
    const double textLeft = W::tw(r.text->x());
    // The buttons stand where the row was designed to have them, moved left as far as the control
    // is narrower than that (the text box giving up the room), so that they show whole.
    const double designedRight = kFixedDelLeft + kFixedButton + kFixedRightGap;
    const double room = W::tw(width());
    const double shift = std::clamp(designedRight - room, 0.0, std::max(0.0, kFixedCmdLeft - textLeft - kFixedTxtLeast));
    const double textRight = kFixedTxtLeft + kFixedTxtWidth - shift;
    W::place(r.text, textLeft, W::tw(r.text->y()), std::max(0.0, textRight - textLeft), kFixedTxtHeight);
    W::place(r.picker, kFixedCmdLeft - shift, top, kFixedButton, kFixedButton);
    W::place(r.remove, kFixedDelLeft - shift, top, kFixedButton, kFixedButton);
    // A button that still cannot show whole takes no focus: Tab never rests on what cannot be seen.
    for (QWidget* b : std::initializer_list<QWidget*>{r.picker, r.remove})
        b->setFocusPolicy(b->geometry().right() < width() ? Qt::TabFocus : Qt::NoFocus);
}

void Edit_FixedClause::UnloadRow(int n)
{
    if (n < 1 || n > rows_.size())
        return;
    RowWidgets r = rows_[n - 1];
    if (r.text)
        for (auto* f : r.text->findChildren<QObject*>(Qt::FindDirectChildrenOnly))
            r.text->removeEventFilter(f);
    for (QWidget* w : std::initializer_list<QWidget*>{r.label, r.text, r.picker, r.remove})
        if (w) {
            w->hide();
            w->deleteLater();
        }
    if (n == rows_.size())
        rows_.removeLast();
    else
        rows_[n - 1] = RowWidgets{};
}

int Edit_FixedClause::rowOf(QObject* widget) const
{
    for (int i = 0; i < rows_.size(); ++i) {
        const RowWidgets& r = rows_[i];
        if (widget && (widget == r.label || widget == r.text || widget == r.picker || widget == r.remove))
            return i + 1;
    }
    return 0;
}

QString Edit_FixedClause::RowText(int n) const { return Txt(n) ? Txt(n)->text() : QString(); }

void Edit_FixedClause::setRowText(int n, const QString& text)
{
    if (QLineEdit* t = Txt(n))
        t->setText(text);
}

void Edit_FixedClause::setRowSelection(int n, int start, int length)
{
    QLineEdit* t = Txt(n);
    if (!t)
        return;
    if (length < 0)
        length = std::max(0, int(t->text().size()) - start);
    if (length == 0)
        t->setCursorPosition(start);
    else
        t->setSelection(start, length);
}

bool Edit_FixedClause::RowPickerVisible(int n) const { return cmd(n) && !cmd(n)->isHidden(); }

int Edit_FixedClause::FocusedRow() const { return rowOf(QApplication::focusWidget()); }

void Edit_FixedClause::FocusRow(int n)
{
    if (QLineEdit* t = Txt(n))
        t->setFocus(Qt::OtherFocusReason);
}

void Edit_FixedClause::ProcessEvents() { QApplication::processEvents(); }

void Edit_FixedClause::setFilterMore(bool visible, const QString& caption)
{
    filterMore_ = visible;
    if (visible && !caption.isEmpty())
        cmdFilterMore->setText(caption);
    LayOut();
}

void Edit_FixedClause::setHelp(const QString& text)
{
    lblHelp->setText(text);
    lblHelp->show();
}

void Edit_FixedClause::setFootNote(const QString& text) { txt1FootNote->setText(text); }

QString Edit_FixedClause::FootNote() const { return txt1FootNote->text(); }

void Edit_FixedClause::LayOut()
{
    const double w = W::tw(width()), h = W::tw(height());
    rt::runIgnoringErrors({
        [&] {
            // The footnote sizes itself to its text (wrapped at its width) before it is placed.
            if (!txt1FootNote->text().isEmpty()) {
                const int h = txt1FootNote->heightForWidth(txt1FootNote->width());
                txt1FootNote->resize(txt1FootNote->width(), h > 0 ? h : txt1FootNote->sizeHint().height());
            }
            KGUI_ViewWidgets::LayoutFootNote(txt1FootNote, int(w));
        },
        [&] {
            for (RowWidgets& r : rows_)
                placeRowEnd(r);
        },
        [&] {
            const double height = W::tw(cmdFilterMore->height());
            cmdFilterMore->setVisible(filterMore_ && h - height > 100);
            // The footnote's own state counts: the control may lie on a tab or in a window not shown yet.
            const double top = h - height - (!txt1FootNote->isHidden() ? W::tw(txt1FootNote->height()) : 0) - 200;
            cmdFilterMore->move(0, W::px(top));
            lblHelp->move(lblHelp->x(), W::px(top));
        },
    });
}

void Edit_FixedClause::CopyParentFont()
{
    if (QWidget* p = parentWidget()) {
        QFont f = font();
        KGUI_ViewWidgets::CopyFont(p->font(), f);
        setFont(f);
        txt1FootNote->setFont(f);
    }
}

bool Edit_FixedClause::AskBoolean(bool& yes)
{
    auto* dialog = new frmSelectBoolean(window());
    QPointer<frmSelectBoolean> guard(dialog);
    dialog->opt_Yes->setChecked(yes);
    dialog->Opt_No->setChecked(!yes);
    dialog->OK_Pressed = false;
    KGUI_Dialogs::ShowDialog(KGUI_QtWindow::create(dialog), true);
    const bool ok = guard && guard->OK_Pressed;
    if (ok)
        yes = guard->opt_Yes->isChecked();
    if (guard)
        guard->deleteLater();
    return ok;
}

void Edit_FixedClause::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayOut();
}
