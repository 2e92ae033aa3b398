/*
 * Builds a fixed-size, non-modal window with a heading, three paragraphs of text and a close
 * button. The wording comes from NewDBDonePresenter, filled in with the application name and main
 * entity held by LibraryState when the window is constructed. After construction the window keeps
 * no logic of its own beyond closing.
 */
#include "contacts/app/frmNewDBDone.h"

#include "contacts/app/LibraryState.h"
#include "contacts/app/NewDBDonePresenter.h"
#include "contacts/app/modGlobals.h"
#include <QLabel>
#include <QPushButton>
#include <cmath>

namespace Clientbook {

namespace {

int newDbPx(double twips) { return int(std::lround(twips / 15.0)); }

// The rectangle is in twips and each of its four numbers is converted separately: a width of 7900
// is 526.67 pixels and becomes 527.
QLabel* newDbLabel(QWidget* parent, const char* name, const QString& text, double points, const QRect& twips)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette p = label->palette();
    // Black text goes with the white background set in the constructor, so the labels stay
    // readable under a dark desktop palette.
    p.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(p);
    label->setGeometry(newDbPx(twips.x()), newDbPx(twips.y()), newDbPx(twips.width()), newDbPx(twips.height()));
    return label;
}

}  // namespace

frmNewDBDone::frmNewDBDone(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmNewDBDone"));
    setProperty("TypeName", QStringLiteral("frmNewDBDone"));
    setWindowTitle(NewDBDonePresenter::WelcomeCaption());
    setModal(false);
    setFixedSize(newDbPx(8385), newDbPx(3060));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);

    const LibraryState& state = LibraryState::instance();
    const NewDBDonePresenter::Texts texts = NewDBDonePresenter::WelcomeTexts(state.ApplicationName, state.MainEntity);
    Label1 = newDbLabel(this, "Label1", NewDBDonePresenter::WelcomeCaption(), 13.5, QRect(240, 120, 7900, 420));
    // The three paragraphs start 540 twips apart and are 480 high, which leaves 60 twips (4
    // pixels) between them; longer text has to wrap within 32 pixels.
    Label2 = newDbLabel(this, "Label2", texts.fields, 9, QRect(240, 660, 7900, 480));
    lblEnter = newDbLabel(this, "lblEnter", texts.enter, 9, QRect(240, 1200, 7900, 480));
    lblLoad = newDbLabel(this, "lblLoad", texts.load, 9, QRect(240, 1740, 7900, 480));
    cmdClose = new QPushButton(QStringLiteral("Close this window"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    // The right edge, 5985 + 2160 = 8145, leaves the same 240 twips of margin as the labels have
    // at the left.
    cmdClose->setGeometry(newDbPx(5985), newDbPx(2400), newDbPx(2160), newDbPx(420));
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);
    // Runs last, once the controls and their texts exist.
    modGlobals::TranslateForm(this);
}

}  // namespace Clientbook
