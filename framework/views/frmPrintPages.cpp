/*
 * Builds a modal dialog of page check boxes and reports the numbers ticked. The constructor makes
 * the label, the two buttons and box 1; Initialise then fits the boxes to a collection of pages,
 * so it has to run before each use. The buttons record the answer in OK_Pressed and hide the
 * dialog, and GetPrintPages reads the ticks from the boxes, which stay in place until the next
 * Initialise.
 */
#include "framework/views/frmPrintPages.h"

#include "datalib/engine/QX_Lib2.h"
#include "framework/core/FrameworkState.h"
#include "framework/views/KGUI_FormPage.h"
#include "platform/runtime/RuntimeError.h"
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace {

// Twips to pixels at fifteen to the pixel.
int pagesPx(double twips) { return int(twips / 15.0 + 0.5); }

// A stored size of zero or less falls back to 8.25 points.
QFont pagesStdFont()
{
    const FrameworkState& fs = FrameworkState::instance();
    QFont f(fs.StdFontName);
    f.setPointSizeF(fs.StdFontSize > 0 ? fs.StdFontSize : 8.25);
    return f;
}

}  // namespace

frmPrintPages::frmPrintPages(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPrintPages"));
    setWindowTitle(QStringLiteral("Select pages to print"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSizeF(8.25);
    setFont(arial);
    setFixedSize(pagesPx(5505), pagesPx(3435));

    Label6 = new QLabel(QStringLiteral("Select pages you wish to print:"), this);
    Label6->setObjectName(QStringLiteral("Label6"));
    QFont big(QStringLiteral("Arial"));
    big.setPointSizeF(9.75);
    Label6->setFont(big);
    Label6->setGeometry(pagesPx(240), pagesPx(240), pagesPx(3375), pagesPx(375));

    auto* first = new QCheckBox(this);
    first->setObjectName(QStringLiteral("chkPage(1)"));
    first->setGeometry(pagesPx(720), pagesPx(600), pagesPx(2895), pagesPx(375));
    // Uses clicked, which setChecked does not emit, so boxClicked can tick the box again without
    // calling itself.
    connect(first, &QCheckBox::clicked, this, [this, first] { boxClicked(first); });
    chkPage << first;

    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(pagesPx(3960), pagesPx(240), pagesPx(1215), pagesPx(375));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(pagesPx(3960), pagesPx(720), pagesPx(1215), pagesPx(375));
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        // Set before the dialog hides, so the answer is ready for whoever waits on it.
        OK_Pressed = true;
        hide();
        done(QDialog::Accepted);
    });
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        OK_Pressed = false;
        hide();
        done(QDialog::Rejected);
    });

    // The window and the label take the framework's standard font.
    setFont(pagesStdFont());
    // The label was given a font of its own above, so it does not inherit the window's and needs
    // this call.
    Label6->setFont(pagesStdFont());
}

void frmPrintPages::Initialise(const rt::CollectionPtr& pages)
{
    // Leaving by Escape runs neither button's handler, so the answer then stays false.
    OK_Pressed = false;
    // Box 1 is kept because its connection and position come from the constructor, and the later
    // boxes are placed from it.
    while (chkPage.size() > 1)
        delete chkPage.takeLast();
    const int count = pages ? pages->Count() : 0;
    for (int i = 1; i <= count; ++i) {
        QString caption;
        // A page that raises an error here still gets its box, with an empty caption.
        rt::tryRun([&] {
            if (const auto page = pages->Item(rt::Variant(i)).as<KGUI_FormPage>())
                caption = page->Caption;
        });
        QCheckBox* box = chkPage.first();
        if (i > 1) {
            const QCheckBox* previous = chkPage.last();
            box = new QCheckBox(this);
            box->setObjectName(QStringLiteral("chkPage(%1)").arg(i));
            // Ten twips below the box before.
            box->setGeometry(previous->x(), previous->y() + previous->height() + pagesPx(10), previous->width(),
                             previous->height());
            connect(box, &QCheckBox::clicked, this, [this, box] { boxClicked(box); });
            chkPage << box;
        }
        // A child added to a window already on screen stays hidden until it is shown explicitly.
        box->setVisible(true);
        box->setFont(pagesStdFont());
        box->setChecked(false);
        box->setText(i == 1 ? QX_Lib2::TranslateString(caption) + QStringLiteral(" (always printed)") : caption);
    }
    Label6->setText(QX_Lib2::TranslateString(QStringLiteral("Select pages you wish to print:")));
    // Comes after the loop, which clears each box, and also covers a null or empty collection.
    chkPage.first()->setChecked(true);
    setTabOrder(chkPage.first(), chkPage.first());
    // Boxes made here would otherwise come after the buttons in the tab order.
    for (int i = 1; i < chkPage.size(); ++i)
        setTabOrder(chkPage[i - 1], chkPage[i]);
    // With three pages the last box is at 40 + 2 * 26 = 92 pixels, giving a height of 92 + 67 =
    // 159.
    setFixedHeight(chkPage.last()->y() + pagesPx(1000));
}

// Box index 0 is page 1, so ticks at indexes 0 and 2 give 1 and 3.
QVector<int> frmPrintPages::GetPrintPages() const
{
    QVector<int> ticked;
    for (int i = 0; i < chkPage.size(); ++i)
        if (chkPage[i]->isChecked())
            ticked << i + 1;
    return ticked;
}

// The click has already switched the box when this runs, so a cleared first box is ticked again.
void frmPrintPages::boxClicked(QCheckBox* box)
{
    // The common area cannot be left out.
    if (box == chkPage.first())
        box->setChecked(true);
}
