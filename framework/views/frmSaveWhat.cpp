/*
 * Asks in a small modal dialog whether an enquiry is kept whole or reused with other values, and
 * returns the answer as plain values. Ask runs the whole sequence: it builds the dialog on the
 * stack, adds a box per parameter, runs exec and reads the widgets through Choice before the
 * dialog goes out of scope. The boxes in Param keep the order they were added in, and Choice
 * reports them in that order.
 */
#include "framework/views/frmSaveWhat.h"
#include "datalib/engine/QX_Lib2.h"
#include "platform/runtime/RuntimeError.h"
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

frmSaveWhat::frmSaveWhat(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmSaveWhat"));
    setProperty("TypeName", QStringLiteral("frmSaveWhat"));
    setWindowTitle(QStringLiteral("How do you want to save the enquiry ?"));

    Save_All = new QRadioButton(QStringLiteral("I will re-use the enquiry with all its parameteres"), this);
    Save_All->setObjectName(QStringLiteral("Save_All"));
    Save_WithParams = new QRadioButton(QStringLiteral("I want to use this enquiry for different:"), this);
    Save_WithParams->setObjectName(QStringLiteral("Save_WithParams"));
    Save_All->setChecked(true);
    // The two radio buttons share a parent and so exclude each other: choosing either toggles
    // Save_All, and this one connection covers both directions.
    connect(Save_All, &QRadioButton::toggled, this, &frmSaveWhat::enableParams);

    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        OKPressed = true;
        accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, &frmSaveWhat::reject);

    // The field boxes sit below the second option, indented under it, 100 twips apart.
    params_ = new QVBoxLayout;
    params_->setContentsMargins(24, 0, 0, 0);
    params_->setSpacing(7);
    auto* choices = new QVBoxLayout;
    choices->addWidget(Save_All);
    choices->addWidget(Save_WithParams);
    choices->addLayout(params_);
    choices->addStretch();
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(choices);
    layout->addSpacing(12);
    layout->addLayout(buttons);
    // The dialog keeps to its size hint, so it grows with the boxes AddParam adds after
    // construction.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Load: the window's texts in the user's language.
    rt::tryRun([this] { setWindowTitle(QX_Lib2::TranslateString(windowTitle())); });
}

QCheckBox* frmSaveWhat::AddParam(const QString& caption, const QString& tag)
{
    auto* box = new QCheckBox(caption, this);
    box->setObjectName(QStringLiteral("Param"));
    // Counted before the box is appended, so the first box gets 0.
    box->setProperty("Index", int(Param.size()));
    box->setProperty("Tag", tag);
    box->setEnabled(Save_WithParams->isChecked());
    params_->addWidget(box);
    Param.push_back(box);
    return box;
}

void frmSaveWhat::enableParams()
{
    const bool enabled = Save_WithParams->isChecked();
    for (QCheckBox* box : Param)
        box->setEnabled(enabled);
}

KGUI_SaveWhatChoice frmSaveWhat::Choice() const
{
    KGUI_SaveWhatChoice c;
    c.OKPressed = OKPressed;
    c.Save_WithParams = Save_WithParams->isChecked();
    // Disabled boxes are reported with their ticks too; Save_WithParams tells which option was
    // chosen.
    for (const QCheckBox* box : Param)
        c.Params.push_back({box->text(), box->property("Tag").toString(), box->isChecked()});
    return c;
}

KGUI_SaveWhatChoice frmSaveWhat::Ask(QWidget* owner, const QVector<KGUI_SaveWhatChoice::Param>& params)
{
    frmSaveWhat dialog(owner);
    for (const KGUI_SaveWhatChoice::Param& p : params)
        dialog.AddParam(p.Caption, p.Tag)->setChecked(p.Checked);
    dialog.exec();
    // Cancel returns the same full set of values, with OKPressed still false, so a caller must
    // test that first.
    return dialog.Choice();
}
