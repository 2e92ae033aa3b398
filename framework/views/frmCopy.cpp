/*
 * Builds the copy dialog in code and carries its choices in and out as one KGUI_CopyOptions value.
 * Ask runs the whole course: it fills a dialog, runs it modal and reads it back before it is
 * destroyed. The check states come back after Cancel too, so a caller must look at OK_Pressed
 * before using them.
 */
#include "framework/views/frmCopy.h"
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

frmCopy::frmCopy(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmCopy"));
    setProperty("TypeName", QStringLiteral("frmCopy"));
    setWindowTitle(QStringLiteral("What would you like to copy ?"));

    auto* frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    CopySelected = new QRadioButton(QStringLiteral("Copy Highlighted Cells"), frame);
    CopySelected->setObjectName(QStringLiteral("CopySelected"));
    CopyTable = new QRadioButton(QStringLiteral("Copy the Whole Table"), frame);
    CopyTable->setObjectName(QStringLiteral("CopyTable"));
    // Both radio buttons have the frame as parent, which makes them exclude each other, so one of
    // them is always chosen.
    CopySelected->setChecked(true);
    auto* options = new QVBoxLayout(frame);
    options->addWidget(CopySelected);
    options->addWidget(CopyTable);

    incColHeading = new QCheckBox(QStringLiteral("Include column headings"), this);
    incColHeading->setObjectName(QStringLiteral("incColHeading"));
    incFieldNames = new QCheckBox(QStringLiteral("Include Field Names"), this);
    incFieldNames->setObjectName(QStringLiteral("incFieldNames"));
    IncRowHeading = new QCheckBox(QStringLiteral("Include Row Headings"), this);
    IncRowHeading->setObjectName(QStringLiteral("IncRowHeading"));

    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        // Set before accept(), which ends the modal loop that Ask waits in.
        OK_Pressed = true;
        accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, &frmCopy::reject);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    buttons->addStretch();
    auto* left = new QVBoxLayout;
    left->addWidget(frame);
    left->addWidget(incColHeading);
    left->addWidget(incFieldNames);
    left->addWidget(IncRowHeading);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(buttons);
    // The dialog takes the size its layout asks for, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Load.
    OK_Pressed = false;
}

// Cancel, Escape and the title bar's close button all end here, so each way out except OK leaves
// OK_Pressed false.
void frmCopy::reject()
{
    OK_Pressed = false;
    QDialog::reject();
}

KGUI_CopyOptions frmCopy::Options() const
{
    KGUI_CopyOptions o;
    o.OK_Pressed = OK_Pressed;
    o.CopySelected = CopySelected->isChecked();
    o.incColHeading = incColHeading->isChecked();
    o.incFieldNames = incFieldNames->isChecked();
    o.IncRowHeading = IncRowHeading->isChecked();
    // A disabled box keeps its check mark, so the enabled states travel along: a box can come back
    // checked and yet not apply.
    o.incColHeadingEnabled = incColHeading->isEnabled();
    o.incFieldNamesEnabled = incFieldNames->isEnabled();
    o.IncRowHeadingEnabled = IncRowHeading->isEnabled();
    return o;
}

// Checking one radio button clears the other. OK_Pressed in the given options is not taken over;
// only the user's way out of the dialog sets it.
void frmCopy::setOptions(const KGUI_CopyOptions& o)
{
    (o.CopySelected ? CopySelected : CopyTable)->setChecked(true);
    incColHeading->setChecked(o.incColHeading);
    incFieldNames->setChecked(o.incFieldNames);
    IncRowHeading->setChecked(o.IncRowHeading);
    incColHeading->setEnabled(o.incColHeadingEnabled);
    incFieldNames->setEnabled(o.incFieldNamesEnabled);
    IncRowHeading->setEnabled(o.IncRowHeadingEnabled);
}

KGUI_CopyOptions frmCopy::Ask(QWidget* owner, const KGUI_CopyOptions& options)
{
    frmCopy dialog(owner);
    dialog.setOptions(options);
    dialog.exec();
    return dialog.Options();
}
