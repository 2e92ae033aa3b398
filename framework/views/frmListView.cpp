#include "framework/views/frmListView.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Lib.h"
#include "framework/views/KGUI_ListEdit.h"
#include "platform/widgets/SSDBGrid.h"
#include "platform/widgets/SSDBGridControl.h"
#include "platform/widgets/SSDBGridWidget.h"
#include <QCloseEvent>
#include <QVBoxLayout>

frmListView::frmListView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmListView"));
    setFont(QFont(QStringLiteral("Arial"), 8));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    grid_ = new SSDBGridWidget(QStringLiteral("Grid"), this);
    layout->addWidget(grid_);
    ctlObject_ = KGUI_ListEdit::create();
    ctlObject_->Initialise(grid_->grid());
}

frmListView::~frmListView()
{
    ctlObject_->Disconnect();
}

QString frmListView::TitleStr() const { return ctlObject_->TitleStr; }

void frmListView::setTitleStr(const QString& title)
{
    ctlObject_->TitleStr = title;
    setWindowTitle(title);
}

void frmListView::ShowEnquiry(const std::shared_ptr<OP_Description>& description)
{
    ctlObject_->Show(description);
    if (ctlObject_->TitleStr.trimmed().isEmpty() && description)
        setWindowTitle(OP_Lib::OP_GetCaption(description));
}

void frmListView::closeEvent(QCloseEvent* event)
{
    // A row that cannot be written keeps the window open.
    if (!grid_->control().closeRequested()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}
