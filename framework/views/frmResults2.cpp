/*
 * Builds a window that shows one enquiry as a pivot table or as a chart in the same place, with a
 * title, a button bar and a footnote around it. The constructor makes the child widgets and joins
 * the pivot handler to the cube and the chart host; ShowEnquiry then supplies the description,
 * lets the handler fill the cube, builds the bar and lays out the window. Commands arrive at
 * Execute, which answers some itself and passes the rest to the handler, then rebuilds the bar
 * because its buttons depend on handler_->GraphView. Positions are worked out in twips and become
 * pixels when a widget is placed.
 */
#include "framework/views/frmResults2.h"
#include "common/Proc.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Description.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_HelpContext.h"
#include "framework/core/KGUI_Menus.h"
#include "framework/views/KGUI_PivotGraph.h"
#include "framework/views/KGUI_ViewHelpers.h"
#include "framework/views/KGUI_ViewWidgets.h"
#include "framework/views/frmPivotGraphMenus.h"
#include "framework/views/modPrint.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Pair.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/DCube.h"
#include "platform/widgets/DCubeWidget.h"
#include "platform/widgets/GraphChartOle.h"
#include "platform/widgets/GraphChartWidget.h"
#include "platform/widgets/GraphSeriesDialog.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include <QAbstractButton>
#include <QLabel>
#include <QMdiSubWindow>

namespace {

// Fifteen twips make a pixel. Half a pixel is added with the sign of the value before int()
// truncates, so halves round away from zero: 100 twips give 7 pixels and -100 give -7.
int pivotWinPx(double twips) { return int(twips / 15.0 + (twips < 0 ? -0.5 : 0.5)); }
double pivotWinTw(int pixels) { return pixels * 15.0; }

// A button takes two consecutive items, first its name and then its caption, so a list for n
// buttons holds 2n items.
void pivotWinAdd(const rt::CollectionPtr& list, const char* name, const char* caption)
{
    list->Add(rt::Variant(QString::fromUtf8(name)));
    list->Add(rt::Variant(QString::fromUtf8(caption)));
}

// The title ends at 420 twips and the bar starts out ending at 440, which leaves a small gap above
// the grid.
constexpr double kPivotWinGridTop = 500;  // twips: below the title and the bar

}  // namespace

frmResults2::frmResults2(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmResults2"));
    KGUI_HelpContext::Apply(this, KGUI_HelpContext::PivotWindow);
    const FrameworkState& fs = FrameworkState::instance();
    QFont standard(fs.StdFontName);
    // A stored size of zero or less falls back to 8.25 points, since Qt accepts only positive
    // point sizes.
    standard.setPointSizeF(fs.StdFontSize > 0 ? fs.StdFontSize : 8.25);
    rt::tryRun([&] { setFont(standard); });

    Title = new QLabel(this);
    Title->setObjectName(QStringLiteral("Title"));
    Title->setFrameShape(QFrame::Box);
    QFont titleFont(standard);
    titleFont.setPointSizeF(standard.pointSizeF() + 1);
    titleFont.setItalic(true);
    Title->setFont(titleFont);
    // Left, top and height stay in force, because LayoutWindow reads them back from the label; the
    // width is provisional and is recomputed there.
    Title->setGeometry(pivotWinPx(100), pivotWinPx(60), pivotWinPx(3000), pivotWinPx(360));

    picButtonBar = new QWidget(this);
    picButtonBar->setObjectName(QStringLiteral("PicButtonBar"));
    picButtonBar->setGeometry(pivotWinPx(3200), pivotWinPx(40), pivotWinPx(1000), pivotWinPx(400));

    grid_ = new DCubeWidget(QStringLiteral("Grid"), this);
    grid_->setGeometry(pivotWinPx(100), pivotWinPx(kPivotWinGridTop), pivotWinPx(4000), pivotWinPx(3000));
    rt::tryRun([&] {
        const auto cube = grid_->cube();
        SSFontSpec font = cube->Font();
        font.Name = standard.family();
        font.Size = standard.pointSizeF();
        cube->setFont(font);
        cube->setHeadingsFont(font);
        // Bold is switched on after the body and heading fonts have been set, so it is added for
        // the totals alone.
        font.Bold = true;
        cube->setTotalsFont(font);
    });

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

    // The chart host: an embedded chart shown in the grid's place in graph view; opening it shows the
    // series-format dialog.
    ole_ = GraphChartOle::create();
    graph_ = new GraphChartWidget(ole_, this);
    graph_->setGeometry(grid_->geometry());
    ole_->Opened.connect([this] { rt::tryRun([&] { openSeriesFormat(); }); });

    // The handler owns what the cube shows and plots the chart.
    handler_ = KGUI_PivotGraph::create();
    handler_->Connect(grid_->cube(), ole_);
    frmPivotGraphMenus::Bind(*handler_);
    handler_->ViewChanged.connect([this] { rt::tryRun([&] { retitle(); }); });
    LayoutWindow();
}

frmResults2::~frmResults2()
{
    // The signals are cut before the handler disconnects, so nothing raised on the way out calls
    // back into a window being destroyed. The handler and chart host are shared pointers that
    // others may still hold. Each step has its own tryRun, so a failure does not keep the next one
    // from running.
    rt::tryRun([&] { handler_->ViewChanged.disconnectAll(); });
    rt::tryRun([&] { ole_->Opened.disconnectAll(); });
    rt::tryRun([&] { handler_->Disconnect(); });
}

void frmResults2::openSeriesFormat()
{
    // The dialog needs a chart object to work on and makes sense only while the chart is showing;
    // otherwise opening the host does nothing.
    if (!ole_->Object() || !handler_->GraphView)
        return;
    GraphSeriesDialog dialog(ole_->Object(), this);
    dialog.exec();
}

void frmResults2::setTitleStr(const QString& title)
{
    titleStr_ = title;
    setWindowTitle(title);
}

void frmResults2::retitle()
{
    const QString title = KGUI_ViewHelpers::GetQueryCaption(titleStr_, handler_->descript());
    Title->setText(title);
    setWindowTitle(title.left(50));
}

// The captions are set from the given description first, so they already fit the enquiry if the
// handler's Show raises an error and the rest is skipped. After a successful Show, retitle takes
// the handler's own description instead. The bar follows, as it needs menuName_ and GraphView, and
// the layout comes after the bar because it uses the bar's width.
void frmResults2::ShowEnquiry(const std::shared_ptr<OP_Description>& description)
{
    handler_->TitleStr = titleStr_;
    const QString first = KGUI_ViewHelpers::GetQueryCaption(titleStr_, description);
    Title->setText(first);
    setWindowTitle(first.left(50));
    shown_ = description ? std::static_pointer_cast<OP_Description>(description->Copy()) : nullptr;
    handler_->Show(description);
    // Kept for this window because CurrentMenuItem is shared by the whole framework; a requery
    // writes the kept name back before it runs.
    menuName_ = FrameworkState::instance().CurrentMenuItem;
    retitle();
    rt::tryRun([&] { buildButtonBar(); });
    LayoutWindow();
    rt::tryRun([&] {
        Proc::WriteLog(QStringLiteral("frmResults2: Caption=<") + windowTitle() + QStringLiteral(">, Title=<") + Title->text() +
                       QStringLiteral(">"));
    });
}

void frmResults2::buildButtonBar()
{
    // Without a current menu object the flags stay false, and in table view the bar has just
    // Print, Preview, Graph and Close besides the menu's own buttons.
    bool editMenu = false, enquiryMenu = false, windowMenu = false;
    if (const auto menus = KGUI_Menus::Current()) {
        editMenu = menus->EditMenuOn();
        enquiryMenu = menus->EnquiryMenuOn();
        windowMenu = menus->WindowMenuOn();
    }
    auto pairs = rt::Collection::create(rt::Collection::Policy::Lenient);
    pivotWinAdd(pairs, "cmdPrint", "&Print");
    pivotWinAdd(pairs, "cmdPrintPreview", "Preview");
    // The bar offers the switch to the other view: Table while the chart shows, Graph while the
    // table shows.
    if (handler_->GraphView) {
        if (editMenu)
            pivotWinAdd(pairs, "cmdPpt", " Ppt ");
        if (enquiryMenu)
            pivotWinAdd(pairs, "cmdEditQuery", "&Inquire");
        pivotWinAdd(pairs, "cmdSettingsSave", " S&et ");
        pivotWinAdd(pairs, "cmdTable", "&Table");
    } else {
        if (editMenu)
            pivotWinAdd(pairs, "cmdToExcel", "E&xcel");
        if (enquiryMenu)
            pivotWinAdd(pairs, "cmdEditQuery", "&Inquire");
        pivotWinAdd(pairs, "cmdGraph", "&Graph");
    }
    auto more = rt::Collection::create(rt::Collection::Policy::Lenient);
    if (windowMenu) {
        pivotWinAdd(more, "cmdFreeze", "Free&ze");
        pivotWinAdd(more, "cmdClose", " &Close");
    } else {
        pivotWinAdd(more, "cmdClose", "  &Close ");
    }
    KGUI_ViewWidgets::BuildButtonBar(this, menuName_, pairs, more, nullptr);
    wireButtons();
}

void frmResults2::wireButtons()
{
    // A click goes by the button's name to the command handler of the process, which offers it to
    // this window first.
    KGUI_ViewWidgets::WireButtonBar(picButtonBar, this, [this](const QString& name, const QString& tag) { Execute(name, tag); });
}

void frmResults2::PrintView(bool preview)
{
    const auto print = modPrint::instance();
    print->PrintWindow = KGUI_Interface::instance().HandleFor(this);
    // modPrint is one shared instance, so its form, list and filter are cleared here to keep an
    // earlier print job from leaking into this one.
    print->PrintForm.reset();
    print->PrintListObject.reset();
    print->PrintFilter.clear();
    if (handler_->GraphView) {
        print->PrintControl = KGUI_Interface::instance().HandleFor(graph_);
    } else {
        // The pivot table prints through the print engine under its print heading: the company, the
        // title and the day it was printed.
        const auto cube = grid_->cube();
        rt::tryRun([&] {
            QString company;
            if (const auto pair = std::dynamic_pointer_cast<OP_Pair>(QX_LibGlobals2::QX_GetGlobal(QStringLiteral("CompanyName"))))
                company = pair->Value().toString();
            // The heading is the company, a line break, the title, a carriage return, 15 spaces
            // and "Printed" with the clock's time. A blank company is left out together with its
            // line break, so the title comes first.
            const QString heading = (Proc::IsBlank(rt::Variant(company)) ? QString() : company + QStringLiteral("\r\n")) +
                                    Title->text() + QStringLiteral("\r") + QString(15, QLatin1Char(' ')) + QStringLiteral("Printed ") +
                                    rt::Variant(rt::HostServices::clock().now()).toString();
            cube->setPrintHeading(heading);
        });
        print->PrintControl = cube;
    }
    print->PrintActiveForm(preview, false);
}

bool frmResults2::Execute(const QString& command, const QString& tag)
{
    if (command == QLatin1String("cmdPrint") || command == QLatin1String("cmdPrintPreview")) {
        PrintView(command == QLatin1String("cmdPrintPreview"));
        return true;
    }
    if (command.startsWith(QLatin1String("RightClick"))) {
        const auto road = QX_LibGlobals::QX_CommandHandler();
        // Ten characters, the length of "RightClick", are cut off: "RightClickTab_1" passes on
        // "Tab_1". If the command handler declines, control falls through to the pivot handler
        // with the whole command.
        if (road && road->Execute(QStringLiteral("ExecModalParam"), command.mid(10)))
            return true;
    } else if (command == QLatin1String("cmdClose")) {
        // Inside an MDI area the parent is the sub-window frame. Closing just this widget would
        // leave an empty frame behind, so the frame is closed instead.
        QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
        frame->close();
        return true;
    } else if (command == QLatin1String("cmdRequery") || command == QLatin1String("cmdRefresh")) {
        const auto app = QX_LibGlobals::QX_Application();
        if (app)
            rt::tryRun([&] { app->ReportStatus(QStringLiteral("Refreshing screen ..."), false); });
        FrameworkState::instance().CurrentMenuItem = menuName_;
        handler_->Execute(command, tag);
        if (app)
            rt::tryRun([&] { app->ReportStatus(QString(), false); });
        return true;
    } else if (command == QLatin1String("cmdEditCopy") || command == QLatin1String("cmdEditCopySpecial")) {
        handler_->ToClipboard(command == QLatin1String("cmdEditCopySpecial"));
        return true;
    } else if (command == QLatin1String("FootNote")) {
        txt1FootNote->setText(tag);
        LayoutWindow();
        return true;
    }
    // The command may have switched between table and chart, so the bar and the layout are redone
    // before the handler's answer is returned.
    const bool answer = handler_->Execute(command, tag);
    rt::tryRun([&] { buildButtonBar(); });
    LayoutWindow();
    return answer;
}

bool frmResults2::Assess(const QString& command, const QString&) const { return command == QLatin1String("cmdEditPaste"); }

// Works from the right edge inwards. With a window 600 pixels wide (9000 twips) and a bar of 3000,
// the bar starts at 8900 - 3000 - 100 = 5800 and the title ends 100 twips before it. With a height
// of 6000 the grid gets 6000 - 100 - 500 = 5400; a footnote 300 high takes its height and 200
// more, leaving 4900. Sizes are held to at least one pixel.
void frmResults2::LayoutWindow()
{
    rt::tryRun([&] {
        const double width = pivotWinTw(this->width());
        const double W = width - 100;
        txt1FootNote->setWordWrap(false);
        // The footnote is sized before anything else, because its height is subtracted from the
        // grid's.
        KGUI_ViewWidgets::LayoutFootNote(txt1FootNote, int(width));
        const double barWidth = pivotWinTw(picButtonBar->width());
        const double barLeft = W - barWidth - 100;
        picButtonBar->move(pivotWinPx(barLeft), picButtonBar->y());
        const double titleLeft = pivotWinTw(Title->x());
        Title->setGeometry(Title->x(), Title->y(), std::max(1, pivotWinPx(barLeft - 100 - titleLeft)), Title->height());
        const bool foot = !txt1FootNote->isHidden();
        const double footHeight = foot ? pivotWinTw(txt1FootNote->height()) : 0;
        // The client area (the frame's caption and borders are not counted), less a margin below.
        const double gridHeight = pivotWinTw(height()) - 100 - kPivotWinGridTop - footHeight - (foot ? 200 : 0);
        grid_->setGeometry(Title->x(), pivotWinPx(kPivotWinGridTop), std::max(1, pivotWinPx(W - titleLeft - 100)),
                           std::max(1, pivotWinPx(gridHeight)));
        // Chart and grid share one rectangle, so switching the view moves nothing else.
        graph_->setGeometry(grid_->geometry());
        if (foot)
            txt1FootNote->move(txt1FootNote->x(), pivotWinPx(kPivotWinGridTop + gridHeight + 100));
    });
}

void frmResults2::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutWindow();
}
