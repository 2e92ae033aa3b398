/*
 * Keeps a single tips window, created at the first Display and reused with a new text afterwards.
 * A static guarded pointer finds it: HideTips leaves the window loaded, while closing it deletes
 * it and empties the pointer, so that the next Display builds a new one. Display sets the text
 * first, then derives the window's size from the label, and places the window last, since the
 * place depends on the size.
 */
#include "contacts/app/frmTips2.h"

#include "contacts/app/frmSwitchboard.h"
#include "platform/widgets/HelperWindowPlacement.h"
#include "platform/widgets/MdiChildWindow.h"
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <cmath>

namespace Clientbook {

namespace {

int tips2Px(double twips) { return int(std::lround(twips / 15.0)); }

QPointer<frmTips2>& tips2Loaded()
{
    static QPointer<frmTips2> window;
    return window;
}

}  // namespace

frmTips2::frmTips2(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmTips2"));
    setProperty("TypeName", QStringLiteral("frmTips2"));
    setWindowTitle(QStringLiteral("Tips & Hints"));
    setModal(false);
    setAutoFillBackground(true);
    QPalette p = palette();
    // The value in the remark at the end of the line has blue first, so its C0 is the blue part
    // here.
    p.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xC0));  // &H00C0FFFF
    setPalette(p);

    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setTextFormat(Qt::PlainText);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(9.75);
    Label2->setFont(font);
    QPalette lp = Label2->palette();
    lp.setColor(QPalette::WindowText, Qt::black);
    Label2->setPalette(lp);
    Label2->setAttribute(Qt::WA_TranslucentBackground);
    Label2->move(tips2Px(240), tips2Px(240));
}

frmTips2* frmTips2::Current() { return tips2Loaded().data(); }

void frmTips2::HideTips()
{
    if (frmTips2* w = Current())
        w->hide();
}

void frmTips2::Display(const QString& text)
{
    QPointer<frmTips2>& loaded = tips2Loaded();
    QWidget* home = frmSwitchboard::Current();
    if (!loaded) {
        // The owner is chosen at creation alone. If the home screen goes, it deletes this window
        // as its child and the guarded pointer becomes null.
        loaded = new frmTips2(home);
        loaded->setAttribute(Qt::WA_DeleteOnClose);
    }
    frmTips2* w = loaded.data();
    // The label sizes itself to the text (AutoSize).
    w->Label2->setText(text);
    w->Label2->adjustSize();
    // 400 twips become 27 pixels and 1000 become 67, so a label of 200 by 60 gives a window of 227
    // by 127.
    w->setFixedSize(w->Label2->width() + tips2Px(400), w->Label2->height() + tips2Px(1000));
    // Beside the window it explains (the report's editor or its preview, the active child window),
    // inside the screen.
    HelperWindowPlacement::Mark(w);
    // The home screen is the fallback when there is no document area or no active child window in
    // it.
    QWidget* explained = home;
    if (QMdiArea* area = MdiChildWindow::AreaOf(frmSwitchboard::MainScreen()))
        if (QMdiSubWindow* active = area->activeSubWindow())
            explained = active;
    HelperWindowPlacement::PlaceBeside(w, explained);
    w->show();
    w->raise();
}

}  // namespace Clientbook
