/*
 * Builds the expression dialog in code at a fixed size and lets a caller fill it with the cursor
 * at a chosen place. The buttons only hide the dialog, so the text stays in the box for the caller
 * to read. OK_Pressed is set by the OK handler and not reset by Cancel, which is why a reused
 * dialog needs it cleared before each showing.
 */
#include "framework/clauses/frmEditExpression.h"
#include "framework/clauses/Edit_ClauseWidgets.h"
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <algorithm>

using W = Edit_ClauseWidgets;

frmEditExpression::frmEditExpression(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEditExpression"));
    setProperty("controlType", QStringLiteral("frmEditExpression"));
    setWindowTitle(QStringLiteral("Edit Expression"));
    // CustomizeWindowHint with just the title hint gives a title bar without a close button.
    // Escape ends in reject(), which hides the dialog as Cancel does.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    QFont base(QStringLiteral("Arial"));
    base.setPointSize(9);
    setFont(base);
    setFixedSize(W::px(6135), W::px(4080));
    txtExpr = new QPlainTextEdit(this);
    txtExpr->setObjectName(QStringLiteral("txtExpr"));
    W::place(txtExpr, 120, 240, 5775, 2535);
    QFont bold = base;
    bold.setBold(true);
    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setFont(bold);
    // Return inside the text box still starts a new line, since the edit takes that key itself;
    // the default button answers Return when the focus is elsewhere.
    cmdOK->setDefault(true);
    W::place(cmdOK, 1560, 3480, 1335, 375);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setFont(bold);
    W::place(cmdCancel, 3360, 3480, 1335, 375);
    Label1 = new QLabel(QStringLiteral("Specify expression and press OK when ready"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    W::place(Label1, 1200, 3000, 3975, 255);
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        OK_Pressed = true;
        hide();
    });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { hide(); });
}

void frmEditExpression::setExpression(const QString& text, int faultAt)
{
    txtExpr->setPlainText(text);
    QTextCursor cursor = txtExpr->textCursor();
    // For a text of 7 characters, faultAt 4 puts the cursor before the fifth, -1 puts it at 7, and
    // 20 is cut to 7. The cut matters because QTextCursor refuses a position beyond the end.
    cursor.setPosition(faultAt < 0 ? int(text.size()) : std::min(faultAt, int(text.size())));
    // textCursor() returned a copy, so the move shows only once it is set back.
    txtExpr->setTextCursor(cursor);
}
