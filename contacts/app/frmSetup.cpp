/*
 * Lets the user pick one template name from a single-column table. ChooseTemplate runs the whole
 * exchange: it builds the window as a local, fills the table, runs it modally, then reads
 * OK_Pressed and the selection. The OK and Cancel handlers only record the answer and close, so
 * the result stays in the window until ChooseTemplate copies it out.
 */
#include "contacts/app/frmSetup.h"

#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "platform/runtime/RuntimeError.h"
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <cmath>

namespace Clientbook {

namespace {

// At 15 twips to a pixel the 5475 by 3225 window becomes 365 by 215 pixels.
int setupPx(double twips) { return int(std::lround(twips / 15.0)); }

}  // namespace

frmSetup::frmSetup(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("What database would you like to create ?"));
    setModal(true);
    setFixedSize(setupPx(5475), setupPx(3225));
    Label1 = new QLabel(QStringLiteral("Please select a template for your new database"), this);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(9.75);
    Label1->setFont(font);
    Label1->setGeometry(setupPx(240), setupPx(120), setupPx(5055), setupPx(400));
    TmplList = new QTableWidget(0, 1, this);
    TmplList->setObjectName(QStringLiteral("TmplList"));
    TmplList->setGeometry(setupPx(240), setupPx(600), setupPx(5055), setupPx(1815));
    TmplList->setHorizontalHeaderLabels({QStringLiteral("Template")});
    TmplList->horizontalHeader()->setStretchLastSection(true);
    TmplList->verticalHeader()->hide();
    TmplList->setSelectionBehavior(QAbstractItemView::SelectRows);
    TmplList->setSelectionMode(QAbstractItemView::SingleSelection);
    TmplList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Just below the table: 2535 twips, or 169 pixels.
    const int top = setupPx(600 + 1815 + 120);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setDefault(true);
    cmdOK->setGeometry(setupPx(240), top, setupPx(1215), setupPx(375));
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setGeometry(setupPx(2160), top, setupPx(1215), setupPx(375));
    cmdHelp = new QPushButton(QStringLiteral("&Help"), this);
    cmdHelp->setGeometry(setupPx(4080), top, setupPx(1215), setupPx(375));
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    // A double click on a row both picks it and accepts it.
    connect(TmplList, &QTableWidget::cellDoubleClicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(cmdHelp, &QPushButton::clicked, this, [] {
        rt::tryRun([] {
            // Without a command handler the Help button does nothing.
            if (const auto handler = QX_LibGlobals::QX_CommandHandler())
                handler->Execute(QStringLiteral("HelpContext"), QStringLiteral("7"));
        });
    });
}

void frmSetup::SetTemplates(const QStringList& names)
{
    // The table takes ownership of the items and deletes those it replaces, so the list can be
    // filled again.
    TmplList->setRowCount(int(names.size()));
    for (int i = 0; i < names.size(); ++i)
        TmplList->setItem(i, 0, new QTableWidgetItem(names.at(i)));
    if (!names.isEmpty())
        TmplList->selectRow(0);
}

QString frmSetup::SelectedTemplate() const
{
    // currentRow() is -1 when no row is current, as in an empty table; the answer is then an empty
    // string.
    const int row = TmplList->currentRow();
    const QTableWidgetItem* item = row >= 0 ? TmplList->item(row, 0) : nullptr;
    return item ? item->text() : QString();
}

void frmSetup::cmdOK_Click()
{
    // Set before hide(), which already ends the exec() loop. The title bar's close button does not
    // come through here and leaves the flag at its initial false.
    OK_Pressed = true;
    hide();
    done(QDialog::Accepted);
}

void frmSetup::cmdCancel_Click()
{
    OK_Pressed = false;
    hide();
    done(QDialog::Rejected);
}

bool frmSetup::ChooseTemplate(const QStringList& names, QString& chosen)
{
    frmSetup window(QApplication::activeWindow());
    window.SetTemplates(names);
    window.exec();
    // OK with nothing selected counts as a refusal too, and chosen then keeps its old value.
    if (!window.OK_Pressed || window.SelectedTemplate().isEmpty())
        return false;
    chosen = window.SelectedTemplate();
    return true;
}

}  // namespace Clientbook
