/*
 * Builds the yes/no dialog in code; the answer is left in the radio buttons and in OK_Pressed.
 * Both handlers hide the dialog without accept(), so the result of exec() does not tell OK from
 * Cancel and callers must go by OK_Pressed.
 */
#include "framework/clauses/frmSelectBoolean.h"
#include "framework/clauses/Edit_ClauseWidgets.h"
#include <QPushButton>
#include <QRadioButton>

using W = Edit_ClauseWidgets;

frmSelectBoolean::frmSelectBoolean(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSelectBoolean"));
    setProperty("controlType", QStringLiteral("frmSelectBoolean"));
    setWindowTitle(QStringLiteral("Select value"));
    // Unlike the expression dialog this one keeps a close button. Closing the window goes through
    // reject(), which clears OK_Pressed, so it counts as Cancel.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(W::px(3660), W::px(2055));
    QFont options(QStringLiteral("Arial"));
    options.setPointSizeF(9.75);
    options.setBold(true);
    // Radio buttons with the same parent exclude each other, so no button group is needed. Neither
    // is checked here: until the caller or the user picks one, both read as unchecked.
    opt_Yes = new QRadioButton(QStringLiteral("Yes/True"), this);
    opt_Yes->setObjectName(QStringLiteral("opt_Yes"));
    opt_Yes->setFont(options);
    W::place(opt_Yes, 1080, 360, 2055, 495);
    Opt_No = new QRadioButton(QStringLiteral("No/False"), this);
    Opt_No->setObjectName(QStringLiteral("Opt_No"));
    Opt_No->setFont(options);
    W::place(Opt_No, 1080, 840, 2055, 495);
    QFont buttons(QStringLiteral("System"));
    buttons.setPointSizeF(9.75);
    buttons.setBold(true);
    CommandOK = new QPushButton(QStringLiteral("&OK"), this);
    CommandOK->setObjectName(QStringLiteral("CommandOK"));
    CommandOK->setFont(buttons);
    // Return presses OK while the focus is on one of the options.
    CommandOK->setDefault(true);
    W::place(CommandOK, 480, 1440, 1335, 375);
    CommandCancel = new QPushButton(QStringLiteral("Cancel"), this);
    CommandCancel->setObjectName(QStringLiteral("CommandCancel"));
    CommandCancel->setFont(buttons);
    W::place(CommandCancel, 1920, 1440, 1215, 375);
    connect(CommandOK, &QPushButton::clicked, this, [this] {
        OK_Pressed = true;
        CloseMe();
    });
    connect(CommandCancel, &QPushButton::clicked, this, [this] {
        // Clearing the flag keeps an OK from an earlier showing of the same dialog from being read
        // as the answer to this one.
        OK_Pressed = false;
        CloseMe();
    });
}
