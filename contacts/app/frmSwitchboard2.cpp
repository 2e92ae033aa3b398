/*
 * Draws the rows of a sub-menu as pairs of a button and a label, and hands clicks to the presenter
 * it holds as a member. The constructor builds the fixed parts and calls showRows with an empty
 * list, so the first pair exists from the start and is kept; showRows deletes and rebuilds the
 * later ones. A button carries its command in its Tag property. Unload and the close box both end
 * in closeEvent, which tells the presenter once.
 */
#include "contacts/app/frmSwitchboard2.h"

#include "platform/runtime/RuntimeError.h"
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <cmath>

namespace Clientbook {

namespace {

// Twips to pixels at 15 to one, rounded to the nearest: the window's 7230 by 2550 twips become 482
// by 170 pixels.
int swb2Px(double twips) { return int(std::lround(twips / 15.0)); }

}  // namespace

frmSwitchboard2::frmSwitchboard2(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      presenter_(this)
{
    setObjectName(QStringLiteral("frmSwitchboard2"));
    setProperty("TypeName", QStringLiteral("frmSwitchboard2"));
    setModal(false);
    setFixedSize(swb2Px(7230), swb2Px(2550));

    TitleStr = new QLabel(this);
    TitleStr->setObjectName(QStringLiteral("TitleStr"));
    TitleStr->setGeometry(0, swb2Px(120), swb2Px(7215), swb2Px(375));
    TitleStr->setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(12);
    font.setBold(true);
    TitleStr->setFont(font);
    showRows({});
}

frmSwitchboard2::~frmSwitchboard2() = default;

void frmSwitchboard2::showRows(const QVector<Switchboard2Row>& rows)
{
    while (Command.size() > 1)
        delete Command.takeLast();
    while (lblCommand.size() > 1)
        delete lblCommand.takeLast();
    // At least one pass runs, so an empty list still clears and hides the first pair.
    for (int k = 0; k < std::max<qsizetype>(rows.size(), 1); ++k) {
        if (k >= Command.size()) {
            auto* button = new QPushButton(this);
            button->setObjectName(QStringLiteral("Command"));
            button->setProperty("Index", k);
            button->setGeometry(swb2Px(600), swb2Px(Switchboard2Presenter::ButtonTop(k)), swb2Px(495), swb2Px(375));
            // The Tag is read at the click, not captured here, because the first button outlives a
            // call and gets a new Tag with the next rows.
            connect(button, &QPushButton::clicked, this, [this, button] { presenter_.Command_Click(button->property("Tag").toString()); });
            Command << button;
            auto* label = new QLabel(this);
            label->setObjectName(QStringLiteral("lblCommand"));
            label->setProperty("Index", k);
            label->setGeometry(swb2Px(1320), swb2Px(Switchboard2Presenter::ButtonTop(k)), swb2Px(5415), swb2Px(375));
            lblCommand << label;
        }
        const bool has = k < rows.size();
        const bool heading = has && rows[k].heading;
        Command[k]->setText(has ? rows[k].caption : QString());
        Command[k]->setProperty("Tag", has ? rows[k].tag : QString());
        lblCommand[k]->setBuddy(has && rows[k].labelKey ? Command[k] : nullptr);
        lblCommand[k]->setText(has ? rows[k].label : QString());
        // A heading stands over the buttons of its section, in bold, where a button would be.
        QFont font = lblCommand[k]->font();
        font.setBold(heading);
        lblCommand[k]->setFont(font);
        // Both positions are set since the kept first label may have been a heading before.
        lblCommand[k]->move(heading ? swb2Px(600) : swb2Px(1320), lblCommand[k]->y());
        Command[k]->setVisible(has && !heading);
        lblCommand[k]->setVisible(has);
    }
}

void frmSwitchboard2::setHeightTwips(int height) { setFixedHeight(swb2Px(height)); }

void frmSwitchboard2::Unload() { close(); }

void frmSwitchboard2::closeEvent(QCloseEvent* event)
{
    if (!unloaded_) {
        // Set before the presenter is told, so that a second close event, even one raised from
        // within Unloading, does not tell it again.
        unloaded_ = true;
        presenter_.Unloading();
    }
    QDialog::closeEvent(event);
}

}  // namespace Clientbook
