/*
 * Builds the launcher's splash window in code and closes it at the user's first key press or
 * click. The constructor lays out one boxed frame and its labels from twip measures, fills in the
 * texts and centres the window. Clicks reach the frame, not the dialog, so the dialog watches the
 * frame through an event filter. Closing the shown dialog emits finished, on which the launcher
 * quits its event loop.
 */
#include "shell/launcher/frmSplash.h"

#include "shell/launcher/modMain.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>

namespace {
// Geometry is kept in twips, as designed: 15 twips per pixel at 96 dpi.
constexpr int px(int twips) { return twips / 15; }

// The parent owns the label. The colour goes into the WindowText role, the one a QLabel draws its
// text in.
QLabel* makeLabel(QWidget* parent, const char* name, const QFont& font, const QColor& colour, Qt::Alignment align)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFont(font);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    l->setAlignment(align);
    return l;
}
}  // namespace

frmSplash::frmSplash(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::Tool)
{
    setObjectName(QStringLiteral("frmSplash"));
    // In pixels 488 by 207. The frame inside starts at 8, 8 and measures 471 by 190, which leaves
    // 9 pixels at the right and bottom.
    setFixedSize(px(7320), px(3105));

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::Box);
    Frame1->setGeometry(px(120), px(120), px(7065), px(2850));
    Frame1->installEventFilter(this);

    const QColor brown(0x80, 0x40, 0x00);  // &H00004080& is blue-green-red
    const QColor grey(0x80, 0x80, 0x80);
    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPointSizeF(26.25);
    titleFont.setBold(true);
    titleFont.setItalic(true);

    const QString title = modMain::kTitle;
    const QRect titleRect(px(240), px(300), px(6585), px(720));
    // Made before lblTitle, since a later sibling is stacked above an earlier one: the other way
    // round the grey copy would cover the title.
    lblTitle_Shadow = makeLabel(Frame1, "lblTitle_Shadow", titleFont, grey, Qt::AlignCenter);
    // The division is whole, so px(25) and px(15) both give 1, and the shadow lies 2 pixels to the
    // right and 2 down.
    lblTitle_Shadow->setGeometry(titleRect.translated(px(25) + 1, px(15) + 1));
    lblTitle_Shadow->setText(title);
    lblTitle = makeLabel(Frame1, "lblTitle", titleFont, brown, Qt::AlignCenter);
    lblTitle->setGeometry(titleRect);
    lblTitle->setText(title);

    QFont editionFont(QStringLiteral("Arial"));
    editionFont.setPointSize(18);
    lblEdition = makeLabel(Frame1, "lblEdition", editionFont, brown, Qt::AlignCenter);
    lblEdition->setGeometry(px(240), px(1140), px(6585), px(480));

    QFont versionFont(QStringLiteral("Arial"));
    versionFont.setPointSize(12);
    versionFont.setBold(true);
    lblVersion = makeLabel(Frame1, "lblVersion", versionFont, Qt::black, Qt::AlignRight | Qt::AlignVCenter);
    // Read once, here: the application version has to be set before the splash is constructed.
    lblVersion->setText(QStringLiteral("Version ") + QCoreApplication::applicationVersion());
    lblVersion->adjustSize();
    // The width is known only after adjustSize. The right edge then falls at 6825 / 15 = 455, the
    // same as that of the title and the notice (16 + 439).
    lblVersion->move(px(6825) - lblVersion->width(), px(1800));

    QFont copyrightFont(QStringLiteral("Arial"));
    copyrightFont.setPointSizeF(8.25);
    lblCopyright = makeLabel(Frame1, "lblCopyright", copyrightFont, Qt::black, Qt::AlignRight | Qt::AlignVCenter);
    // The notice names the licence and the full name of its file beside the launcher, on up to three
    // lines.
    lblCopyright->setGeometry(px(240), px(2160), px(6585), px(720));
    lblCopyright->setWordWrap(true);
    lblCopyright->setText(rt::Product::Copyright() + QLatin1Char(' ') + rt::Product::Licence(QCoreApplication::applicationDirPath()));

    // Needs the fixed size set above, as rect() is measured here. Without a screen the position is
    // left to the window system.
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

// Every key closes the window, Escape and Enter included, as QDialog's own handling is not called.
void frmSplash::keyPressEvent(QKeyEvent*)
{
    close();
}

bool frmSplash::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true ends the release here, so the frame does not handle it after the window has
    // closed.
    if (watched == Frame1 && event->type() == QEvent::MouseButtonRelease) {
        close();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
