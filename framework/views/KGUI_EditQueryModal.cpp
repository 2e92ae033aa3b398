/*
 * Runs the enquiry editor inside a modal dialog and hands the result over through a named global.
 * The text is parsed first, so text that is no enquiry raises before a dialog exists; the editor
 * then works on a copy of the parsed enquiry. Save gathers the open tab's clause and turns the
 * enquiry into text, and the global is written once the dialog has closed.
 */
#include "framework/views/KGUI_EditQueryModal.h"

#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Lib.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include "framework/views/frmEditQuery.h"
#include "platform/runtime/RuntimeError.h"
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Gives null when there is no main window or its object is no QWidget; the dialog then opens
// without an owner.
QWidget* editQueryModalOwner()
{
    QWidget* owner = nullptr;
    rt::tryRun([&] {
        if (const KGUI_WindowPtr main = KGUI_Interface::instance().MainWindow())
            owner = qobject_cast<QWidget*>(main->qObject());
    });
    return owner;
}

QString editQueryModalText(const char* text)
{
    // Set before the translation, so that the untranslated text stands if TranslateString raises.
    QString out = QLatin1String(text);
    rt::tryRun([&] { out = QX_Lib2::TranslateString(out); });
    return out;
}

}  // namespace

bool KGUI_EditQueryModal::Execute(const QString& enquiryText)
{
    OP_DescriptionPtr desc;
    if (!enquiryText.trimmed().isEmpty()) {
        desc = std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(enquiryText));
        if (!desc)
            rt::raise(12000, QStringLiteral("KGUI_EditQueryModal::Execute"), QStringLiteral("Not an enquiry: ") + enquiryText);
    }
    if (!desc)
        desc = OP_Lib::OP_FormDescription(nullptr, nullptr, nullptr, nullptr);

    QDialog dialog(editQueryModalOwner());
    dialog.setObjectName(QStringLiteral("EditQueryModal"));
    dialog.setModal(true);
    auto* form = new frmEditQuery(&dialog);
    dialog.setWindowTitle(form->windowTitle());
    // The editor's own bar saves into files and runs enquiries: here the dialog's buttons decide.
    form->picButtonbar->hide();
    // The editor gets a copy, so its edits do not reach desc, whose text serves as the heading.
    form->setDescript(std::dynamic_pointer_cast<OP_Description>(desc->Copy()));
    form->setTitle(desc->toString());
    form->setTab(0);

    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* save = buttons->addButton(editQueryModalText("&Save"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("cmdModalSave"));
    QPushButton* cancel = buttons->addButton(editQueryModalText("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cmdModalCancel"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(form, 1);
    layout->addWidget(buttons);
    // Makes room for the button row: an editor 400 high and a button hint of 25 give a dialog 449
    // high.
    dialog.resize(form->size().width(), form->size().height() + save->sizeHint().height() + 24);

    QString edited;
    // accept() comes last because it ends exec(), and the text must be in edited by then. If the
    // editor holds no enquiry, edited stays empty.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        // The tab on show still holds its clause in its control.
        form->CollectClause(form->SSTab1->currentIndex());
        if (form->descript())
            edited = form->descript()->toString();
        dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    QX_LibGlobals2::QX_SetGlobal(globalName(), OP_Lib::OP_FormConstant(rt::Variant(edited), -1));
    return true;
}
