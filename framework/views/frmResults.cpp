#include "framework/views/frmResults.h"
#include <algorithm>
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Lib.h"
#include "common/Proc.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_HelpContext.h"
#include "framework/core/KGUI_Menus.h"
#include "framework/core/TraceStack.h"
#include "framework/views/KGUI_ListEdit.h"
#include "framework/views/KGUI_ListEditMenus.h"
#include "framework/views/KGUI_ViewHelpers.h"
#include "framework/views/KGUI_ViewWidgets.h"
#include "framework/views/modPrint.h"
#include "platform/widgets/PopupAnchor.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include "platform/widgets/SSDBGrid.h"
#include "platform/widgets/SSDBGridControl.h"
#include "platform/widgets/SSDBGridWidget.h"
#include "platform/widgets/MdiWindowPlacement.h"
#include <QCloseEvent>
#include <QCursor>
#include <QLabel>
#include <QPushButton>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QSignalBlocker>

namespace {

// The list's column menu as a Qt menu: separators, captions with their accelerators, disabled items.
int popColumnMenu(const QVector<KGUI_ListEditMenus::Item>& items)
{
    QMenu menu;
    menu.setObjectName(QStringLiteral("Menu_Sort"));
    QList<QAction*> actions;
    for (const KGUI_ListEditMenus::Item& item : items) {
        QAction* action = item.separator() ? menu.addSeparator() : menu.addAction(item.caption);
        action->setObjectName(item.name);
        action->setEnabled(item.enabled);
        actions << action;
    }
    // At the pointer, or below the heading a key asked for the menu of.
    return int(actions.indexOf(menu.exec(PopupAnchor::Position())));
}

// Twips of the window's design, fifteen to a pixel.
int resultsPx(double twips) { return int(twips / 15.0 + (twips < 0 ? -0.5 : 0.5)); }
double resultsTw(int pixels) { return pixels * 15.0; }

bool resultsSame(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

constexpr double kResultsGridTop = 500;  // twips: below the title and the bar

}  // namespace

frmResults::frmResults(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmResults"));
    KGUI_HelpContext::Apply(this, KGUI_HelpContext::ListWindow);
    setFont(QFont(QStringLiteral("Arial"), 8));
    const FrameworkState& fs = FrameworkState::instance();
    QFont standard(fs.StdFontName);
    standard.setPointSizeF(fs.StdFontSize > 0 ? fs.StdFontSize : 8.25);
    rt::tryRun([&] { setFont(standard); });

    Title = new QLabel(this);
    Title->setObjectName(QStringLiteral("Title"));
    Title->setFrameShape(QFrame::Box);
    QFont titleFont(standard);
    titleFont.setPointSizeF(standard.pointSizeF() + 1);
    titleFont.setItalic(true);
    Title->setFont(titleFont);
    Title->setGeometry(resultsPx(100), resultsPx(60), resultsPx(3000), resultsPx(360));

    // The bar keeps the name the bar builder looks for.
    picButtonBar = new QWidget(this);
    picButtonBar->setObjectName(QStringLiteral("PicButtonBar"));
    picButtonBar->setGeometry(resultsPx(3200), resultsPx(40), resultsPx(1000), resultsPx(400));

    grid_ = new SSDBGridWidget(QStringLiteral("Grid"), this);
    grid_->setGeometry(resultsPx(100), resultsPx(kResultsGridTop), resultsPx(4000), resultsPx(3000));
    ctlObject_ = KGUI_ListEdit::create();
    ctlObject_->Initialise(grid_->grid());
    KGUI_ListEditMenus::setPopper(popColumnMenu);

    txt1FootNote = new QLabel(this);
    txt1FootNote->setObjectName(QStringLiteral("txt1FootNote"));
    txt1FootNote->setFrameShape(QFrame::Box);
    txt1FootNote->setAlignment(Qt::AlignCenter);
    txt1FootNote->setAutoFillBackground(true);
    QPalette tipColours = txt1FootNote->palette();
    tipColours.setColor(QPalette::Window, tipColours.color(QPalette::ToolTipBase));
    tipColours.setColor(QPalette::WindowText, tipColours.color(QPalette::ToolTipText));
    txt1FootNote->setPalette(tipColours);
    txt1FootNote->setFont(standard);
    txt1FootNote->hide();

    PrintBorder = new QPushButton(this);
    PrintBorder->setObjectName(QStringLiteral("PrintBorder"));
    PrintBorder->setToolTip(QStringLiteral("Print border"));
    PrintBorder->setFocusPolicy(Qt::NoFocus);
    PrintBorder->setStyleSheet(QStringLiteral("background-color:black;border:none"));
    PrintBorder->setGeometry(0, 0, 4, 6);

    // The user may move columns; the list keeps their order for its layout and gives it back after
    // every Show, when the grid has rebuilt its columns.
    QHeaderView* header = grid_->horizontalHeader();
    header->setSectionsMovable(true);
    connect(header, &QHeaderView::sectionMoved, this, [this] { ctlObject_->setColumnOrder(columnOrder()); });
    ctlObject_->setColumnOrderView([this](const QVector<int>& order) { applyColumnOrder(order); });
    SetPrintBorders();
    LayoutWindow();
}

frmResults::~frmResults()
{
    ctlObject_->setColumnOrderView(nullptr);
    ctlObject_->Disconnect();
}

QVector<int> frmResults::columnOrder() const
{
    const QHeaderView* header = grid_->horizontalHeader();
    QVector<int> order;
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (logical >= 1 && logical <= ctlObject_->DataColumns())
            order << logical;
    }
    return order;
}

void frmResults::applyColumnOrder(const QVector<int>& order)
{
    QHeaderView* header = grid_->horizontalHeader();
    const QSignalBlocker block(header);
    if (order.isEmpty()) {
        // The natural order.
        for (int logical = 0; logical < header->count(); ++logical)
            if (header->visualIndex(logical) != logical)
                header->moveSection(header->visualIndex(logical), logical);
        return;
    }
    int place = 1;  // visual 0 keeps the hidden key column
    for (int logical : order) {
        if (logical < 1 || logical >= header->count())
            continue;
        const int from = header->visualIndex(logical);
        if (from != place)
            header->moveSection(from, place);
        ++place;
    }
}

void frmResults::fitToColumns()
{
    // A window that opens small shows the columns of its layout and some rows, within the work area.
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    QWidget* frame = sub ? static_cast<QWidget*>(sub) : this;
    QSize room = frame->screen() ? frame->screen()->availableSize() : QSize(1024, 768);
    if (sub && sub->mdiArea())
        room = sub->mdiArea()->viewport()->size();
    // Beside the grid: its margins, the title and bar above it, the room below it.
    const int extraW = frame->width() - width() + resultsPx(300);
    const int extraH = frame->height() - height() + resultsPx(kResultsGridTop + 500) +
                       (!txt1FootNote->isHidden() ? txt1FootNote->height() + resultsPx(200) : 0);
    const int w = int(ctlObject_->PreferredWidth() / 15.0) + extraW;
    const int h = int(ctlObject_->PreferredHeight(std::clamp(int(ctlObject_->RecordCount()), 8, 20)) / 15.0) + extraH;
    const QSize size(std::clamp(w, 240, std::max(240, room.width())), std::clamp(h, 120, std::max(120, room.height())));
    // A maximised child window stays so; one of its own size keeps its frame inside the area.
    if (sub)
        MdiWindowPlacement::Resize(sub, size);
    else
        frame->resize(size);
    sized_ = true;
}

QString frmResults::TitleStr() const { return ctlObject_->TitleStr; }

void frmResults::setTitleStr(const QString& title)
{
    ctlObject_->TitleStr = title;
    setWindowTitle(title);
}

void frmResults::ShowEnquiry(const std::shared_ptr<OP_Description>& description)
{
    rt::tryRun([&] {
        if (const auto app = QX_LibGlobals::QX_Application())
            app->ReportStatus(QX_Lib2::FormatString(QStringLiteral("Loading %s1"), {rt::Variant(OP_Lib::OP_GetCaption(description))}), true);
    });
    ctlObject_->Show(description);
    const QString title = KGUI_ViewHelpers::GetQueryCaption(ctlObject_->TitleStr, description);
    Title->setText(title);
    setWindowTitle(title.left(50));
    rt::tryRun([&] { buildButtonBar(); });
    if (!sized_ && ctlObject_->DataColumns() > 0)
        fitToColumns();
    LayoutWindow();
    rt::tryRun([&] {
        Proc::WriteLog(QStringLiteral("frmResults: Caption=<") + windowTitle() + QStringLiteral(">, Title=<") + title + QStringLiteral(">"));
    });
}

void frmResults::buildButtonBar()
{
    bool editMenu = false, enquiryMenu = false, windowMenu = false;
    if (const auto menus = KGUI_Menus::Current()) {
        editMenu = menus->EditMenuOn();
        enquiryMenu = menus->EnquiryMenuOn();
        windowMenu = menus->WindowMenuOn();
    }
    // Print goes through the print dialog; Preview shows the pages first, with their exports.
    auto pairs = KGUI_ViewWidgets::ButtonPairs({{"cmdPrint", "&Print"}, {"cmdPrintPreview", "Preview"}});
    if (editMenu)
        for (const char* item : {"cmdToExcel", "E&xcel"})
            pairs->Add(rt::Variant(QString::fromUtf8(item)));
    if (enquiryMenu)
        for (const char* item : {"cmdEditQuery", "&Inquire"})
            pairs->Add(rt::Variant(QString::fromUtf8(item)));
    const auto more = windowMenu ? KGUI_ViewWidgets::ButtonPairs({{"cmdFreeze", "Free&ze"}, {"cmdClose", " &Close"}})
                                 : KGUI_ViewWidgets::ButtonPairs({{"cmdClose", "  &Close "}});
    KGUI_ViewWidgets::BuildButtonBar(this, menuName_, pairs, more, nullptr);
    wireButtons();
}

void frmResults::wireButtons()
{
    // A click goes by the button's name to the command handler of the process, which offers it to
    // this window first.
    KGUI_ViewWidgets::WireButtonBar(picButtonBar, this, [this](const QString& name, const QString& tag) { Execute(name, tag); });
}

bool frmResults::Execute(const QString& command, const QString& tag)
{
    if (resultsSame(command, "cmdPrint") || resultsSame(command, "cmdPrintPreview")) {
        modPrint::instance()->PrintList(KGUI_Interface::instance().HandleFor(this), std::dynamic_pointer_cast<rt::Object>(grid_->grid()),
                                        ctlObject_, resultsSame(command, "cmdPrintPreview"));
        SetPrintBorders();
        return true;
    }
    if (resultsSame(command, "cmdToExcel")) {
        // Answered here: the command road must not offer it to the list control for a second export.
        ctlObject_->TableToExcel(Title->text());
        return true;
    }
    if (resultsSame(command, "cmdClose")) {
        if (TraceStack::instance().TraceDepth() > 2) {
            // Deep in traced work: closed later, from the idle routine.
            FrameworkState& fs = FrameworkState::instance();
            fs.DelayedCommand = QStringLiteral("cmdClose");
            fs.DelayedParam.clear();
        } else {
            QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
            frame->close();
        }
        return false;
    }
    if (resultsSame(command, "cmdEditCopy")) {
        ctlObject_->ToClipboard(false);
        return true;
    }
    if (resultsSame(command, "cmdEditCopySpecial")) {
        ctlObject_->ToClipboard(true);
        return true;
    }
    if (resultsSame(command, "cmdEditPaste")) {
        ctlObject_->FromClipboard();
        return true;
    }
    if (resultsSame(command, "FootNote")) {
        txt1FootNote->setText(tag);
        LayoutWindow();
        return false;
    }
    if (command.startsWith(QLatin1String("RightClick"), Qt::CaseInsensitive)) {
        const auto road = QX_LibGlobals::QX_CommandHandler();
        return road ? road->Execute(QStringLiteral("ExecModalParam"), command.mid(10)) : false;
    }
    return ctlObject_->Execute(command, tag);
}

bool frmResults::Assess(const QString& command, const QString&) const
{
    return resultsSame(command, "cmdEditPaste") && !ctlObject_->AppObj;
}

void frmResults::SetPrintBorders()
{
    double border = 0;
    rt::tryRun([&] { border = modPrint::instance()->PrintBorderWidth; });
    PrintBorder->move(grid_->x() + resultsPx(border), grid_->y() - resultsPx(100));
    PrintBorder->setVisible(border > 0);
    PrintBorder->raise();
}

void frmResults::LayoutWindow()
{
    rt::tryRun([&] {
        const double width = resultsTw(this->width());
        const double W = width - 300;
        // Measured anew for its text: unwrapped first, wrapped when wider than the room.
        txt1FootNote->setWordWrap(false);
        KGUI_ViewWidgets::LayoutFootNote(txt1FootNote, int(width));
        const double barWidth = resultsTw(picButtonBar->width());
        picButtonBar->move(resultsPx(W - barWidth + 100), picButtonBar->y());
        Title->setGeometry(resultsPx(100), Title->y(), std::max(1, resultsPx(W - barWidth - 100)), Title->height());
        // Shown or not of its own (the window itself may not be shown yet).
        const bool foot = !txt1FootNote->isHidden();
        const double footHeight = foot ? resultsTw(txt1FootNote->height()) : 0;
        const double gridTop = kResultsGridTop;
        // The client area (the frame's caption and borders are not counted), less a margin below.
        const double gridHeight = resultsTw(height()) - 100 - gridTop - footHeight - (foot ? 200 : 0);
        grid_->setGeometry(resultsPx(100), resultsPx(gridTop), std::max(1, resultsPx(W)), std::max(1, resultsPx(gridHeight)));
        if (foot)
            txt1FootNote->move(txt1FootNote->x(), resultsPx(gridTop + gridHeight + 100));
        SetPrintBorders();
    });
}

void frmResults::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutWindow();
}

void frmResults::closeEvent(QCloseEvent* event)
{
    // A row that cannot be written keeps the window open.
    if (!grid_->control().closeRequested()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}
