/*
 * Shows a print module's document in a preview dialog, with buttons for page set-up, printing and
 * export. At most one preview is registered at a time, together with the module it was made for:
 * Load reuses or replaces it, and Unload deletes it. Changes of set-up go back to the module,
 * which rebuilds the document before the preview takes it again. The page shown belongs to the
 * preview control; the page box and arrows are refreshed from it by showPageNumber. Closing only
 * hides the dialog, so it can be shown again.
 */
#include "framework/views/frmPrint.h"

#include "common/Proc.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "framework/core/KGUI_Application.h"
#include "framework/core/KGUI_Dialogs.h"
#include "framework/core/KGUI_HelpContext.h"
#include "framework/views/KGUI_ListExchange.h"
#include "framework/views/modPrint.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/PrintDocument.h"
#include "platform/widgets/PrintHtmlWriter.h"
#include "platform/widgets/PrintPreview.h"
#include "platform/widgets/PrintRtfWriter.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include <QCloseEvent>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <algorithm>

namespace {

// Rounds to the nearest pixel at 15 twips each: 12840 gives 856, and 200 gives 13.
int previewPx(double twips) { return int(twips / 15.0 + 0.5); }

QPointer<frmPrint>& loadedPreview()
{
    static QPointer<frmPrint> window;
    return window;
}

// A plain pointer used to tell which module the window belongs to. It does not clear itself as the
// QPointer does, so the destructor and Unload reset it.
modPrint*& loadedPreviewModule()
{
    static modPrint* module = nullptr;
    return module;
}

void previewStatus(const QString& text)
{
    if (const auto app = QX_LibGlobals::QX_Application())
        rt::tryRun([&] { app->ReportStatus(text, false); });
}

// Reports the error being handled through the framework's error report.
void previewReportError()
{
    if (const auto app = QX_LibGlobals::QX_Application())
        rt::tryRun([&] { app->ReportError(); });
}

}  // namespace

frmPrint::frmPrint(modPrint& print, QWidget* parent) : QDialog(parent), print_(print)
{
    setObjectName(QStringLiteral("frmPrint"));
    KGUI_HelpContext::ApplyOwn(this, KGUI_HelpContext::PrintPreview);
    // A dialog of its own: F1 of the main window does not reach it.
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [] { rt::tryRun([] { KGUI_HelpContext::ShowHelp(KGUI_HelpContext::PrintPreview); }); });
    setWindowTitle(QStringLiteral("Print Preview"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    // Qt delivers the resize event of a window not yet shown only when it is shown, so resizeEvent
    // can rely on vp, which is created further down.
    resize(previewPx(12840), previewPx(8040));

    QFont buttonFont(QStringLiteral("Arial"));
    buttonFont.setPointSizeF(8.25);
    buttonFont.setBold(true);

    fraLeft = new QGroupBox(this);
    fraLeft->setObjectName(QStringLiteral("fraLeft"));
    fraLeft->setGeometry(previewPx(120), 0, previewPx(3375), previewPx(495));
    fraRight = new QGroupBox(this);
    fraRight->setObjectName(QStringLiteral("fraRight"));
    fraRight->setGeometry(previewPx(3600), 0, previewPx(6375), previewPx(495));

    struct Design {
        int index;
        bool left;
        const char* caption;
        int x, width;
        const char* tip;
    };
    static const Design design[] = {
        {PageSetupButton, true, "Page Setup", 120, 1365, "Show Page Setup Dialog (select margins, orientation)"},
        {SaveButton, true, "Sa&ve", 1485, 885, "Save this page setup for printouts of this window"},
        {RestoreButton, true, "Restore", 2370, 885, "Restore the saved page setup of this window"},
        {PrinterSetupButton, false, "Printer Setup", 120, 1365, "Show Printer Setup Dialog (select printer, paper size)"},
        {PrintButton, false, "Print", 1485, 1245, "Show Print Dialog (select page range, number of copies)"},
        {HtmlExportButton, false, "HTML Export", 2730, 1245, "Save the printout as a web page and open it"},
        {RtfExportButton, false, "RTF Export", 3975, 1245, "Save the printout as a word-processor document and open it"},
        {CloseButton, false, "Close", 5220, 990, ""},
    };
    // Buttons are stored by their own index and not by their place in the table, so the indexes
    // must be distinct and lie in 0 to 7.
    cmdButton.resize(8);
    for (const Design& d : design) {
        auto* button = new QPushButton(QString::fromUtf8(d.caption), d.left ? fraLeft : fraRight);
        button->setObjectName(QStringLiteral("cmdButton(%1)").arg(d.index));
        button->setFont(buttonFont);
        button->setGeometry(previewPx(d.x), previewPx(120), previewPx(d.width), previewPx(315));
        // Otherwise Enter typed in the page box would press one of these buttons.
        button->setAutoDefault(false);
        if (*d.tip)
            button->setToolTip(QString::fromUtf8(d.tip));
        button->installEventFilter(this);
        const int index = d.index;
        connect(button, &QPushButton::clicked, this, [this, index] { cmdButton_Click(index); });
        cmdButton[d.index] = button;
    }

    fraPages = new QGroupBox(this);
    fraPages->setObjectName(QStringLiteral("fraPages"));
    fraPages->setGeometry(previewPx(10080), 0, previewPx(2520), previewPx(495));
    cmdPrevPage = new QPushButton(QStringLiteral("<"), fraPages);
    cmdPrevPage->setObjectName(QStringLiteral("cmdPrevPage"));
    cmdPrevPage->setToolTip(QStringLiteral("Previous page (Page Up)"));
    cmdPrevPage->setGeometry(previewPx(120), previewPx(120), previewPx(330), previewPx(315));
    txtPage = new QSpinBox(fraPages);
    txtPage->setObjectName(QStringLiteral("txtPage"));
    txtPage->setToolTip(QStringLiteral("The page shown: type a page number or step through the pages"));
    txtPage->setGeometry(previewPx(480), previewPx(120), previewPx(840), previewPx(315));
    txtPage->setRange(0, 0);
    // The page changes only when typing is finished; with tracking on, typing 12 would jump to
    // page 1 on the way.
    txtPage->setKeyboardTracking(false);
    lblPageCount = new QLabel(fraPages);
    lblPageCount->setObjectName(QStringLiteral("lblPageCount"));
    lblPageCount->setGeometry(previewPx(1350), previewPx(120), previewPx(720), previewPx(315));
    cmdNextPage = new QPushButton(QStringLiteral(">"), fraPages);
    cmdNextPage->setObjectName(QStringLiteral("cmdNextPage"));
    cmdNextPage->setToolTip(QStringLiteral("Next page (Page Down)"));
    cmdNextPage->setGeometry(previewPx(2070), previewPx(120), previewPx(330), previewPx(315));
    for (QWidget* w : std::initializer_list<QWidget*>{cmdPrevPage, txtPage, cmdNextPage}) {
        w->setFont(buttonFont);
        w->installEventFilter(this);
    }
    for (QPushButton* b : {cmdPrevPage, cmdNextPage})
        b->setAutoDefault(false);

    vp = new PrintPreview(this);
    vp->setGeometry(previewPx(240), previewPx(600), previewPx(12360), previewPx(6975));
    vp->installEventFilter(this);
    connect(cmdPrevPage, &QPushButton::clicked, this, [this] { vp->PreviousPage(); });
    connect(cmdNextPage, &QPushButton::clicked, this, [this] { vp->NextPage(); });
    connect(txtPage, &QSpinBox::valueChanged, this, [this](int page) {
        // 0 is the box's value when the document has no pages, and is not a page to go to.
        if (page >= 1)
            vp->setPreviewPage(page);
    });
    // However the page is changed, by arrows, keys or the box, the controls are brought up to date
    // from here.
    connect(vp, &PrintPreview::pageChanged, this, [this](int) { showPageNumber(); });
    vp->setDocument(&print_.Document());
    showPageNumber();
}

void frmPrint::showPageNumber()
{
    const int count = vp->PageCount();
    const int page = vp->PreviewPage();
    // setRange and setValue can both change the box's value. If a document shrinks from 9 pages to
    // 4 with the box at 7, setRange alone moves it to 4. Unblocked, that would call setPreviewPage
    // from inside the refresh.
    const QSignalBlocker quiet(txtPage);
    txtPage->setRange(count > 0 ? 1 : 0, count);
    txtPage->setValue(page);
    txtPage->setEnabled(count > 1);
    lblPageCount->setText(QStringLiteral("of %1").arg(count));
    // On page 1 of 5 only the next arrow works; with page 0 of 0 both are disabled.
    cmdPrevPage->setEnabled(page > 1);
    cmdNextPage->setEnabled(page < count);
}

frmPrint::~frmPrint()
{
    // Covers deletion by another route, such as the owner window's destruction. When Unload
    // deletes the window, the pointer is already null and this test fails.
    if (loadedPreview() == this)
        loadedPreviewModule() = nullptr;
}

frmPrint* frmPrint::Load(modPrint& print)
{
    // A window stays with the module it was constructed for, so another module needs a new one.
    // The same module gets its existing window back, hidden or not.
    if (loadedPreview() && loadedPreviewModule() != &print)
        Unload();
    if (!loadedPreview()) {
        QWidget* owner = nullptr;
        rt::tryRun([&] {
            if (const auto main = KGUI_Interface::instance().MainWindow())
                owner = qobject_cast<QWidget*>(main->qObject());
        });
        auto* window = new frmPrint(print, owner);
        if (owner)
            window->setWindowFlags(window->windowFlags() | Qt::Window);
        // Registered only after the constructor has finished, so an exception there leaves no
        // half-made preview behind.
        loadedPreview() = window;
        loadedPreviewModule() = &print;
    }
    return loadedPreview();
}

frmPrint* frmPrint::Loaded() { return loadedPreview(); }

void frmPrint::Unload()
{
    if (frmPrint* window = loadedPreview()) {
        // Both are cleared before the delete, so code that runs during destruction finds no loaded
        // preview.
        loadedPreview() = nullptr;
        loadedPreviewModule() = nullptr;
        delete window;
    }
}

void frmPrint::showDocument()
{
    vp->setDocument(&print_.Document());
    showPageNumber();
    cmdButton[HtmlExportButton]->setEnabled(print_.ExportEnabled);
    cmdButton[RtfExportButton]->setEnabled(print_.ExportEnabled);
}

void frmPrint::ShowPreview()
{
    showDocument();
    vp->setPreviewPage(1);
    // Repeated so that the box shows page 1 even if the preview sends no pageChanged.
    showPageNumber();
    if (isVisible())
        return;  // shown already: the open window shows the new document
    KGUI_Dialogs::ShowDialog(KGUI_Interface::instance().HandleFor(this), true);
}

void frmPrint::Regenerate()
{
    // The module must rebuild its document first, because showDocument passes on whatever it then
    // holds. Unlike ShowPreview, this does not ask for page 1.
    print_.PrintActiveForm(true, true);
    showDocument();
    vp->refresh();
    showPageNumber();
}

void frmPrint::cmdButton_Click(int Index)
{
    // This runs as a Qt slot, and exceptions must not escape into the event loop, so errors from
    // all the buttons end in the handler below.
    try {
        switch (Index) {
        case PageSetupButton: {
            // The dialog edits a copy; when it is cancelled, the return leaves the module's set-up
            // untouched.
            rt::PageSetup setup = print_.PageSetup();
            if (!rt::HostServices::printDialogs().pageSetup(setup))
                return;
            previewStatus(QStringLiteral("Adjusting print margins"));
            // The page set-up dialog chooses margins and orientation; the paper stays.
            rt::PageSetup applied = print_.PageSetup();
            applied.orientation = setup.orientation;
            applied.marginLeft = setup.marginLeft;
            applied.marginRight = setup.marginRight;
            applied.marginTop = setup.marginTop;
            applied.marginBottom = setup.marginBottom;
            applied.marginHeader = setup.marginHeader;
            applied.marginFooter = setup.marginFooter;
            // The new set-up and borders must be in place before Regenerate, which has the
            // document built again.
            print_.setPageSetup(applied);
            print_.UpdatePrintBorders();
            Regenerate();
            previewStatus(QString());
            break;
        }
        case PrinterSetupButton: {
            rt::PageSetup setup = print_.PageSetup();
            if (!rt::HostServices::printDialogs().printerSetup(setup))
                return;
            // The printer dialog chooses the printer and the paper; the margins stay.
            rt::PageSetup applied = print_.PageSetup();
            applied.paperWidth = setup.paperWidth;
            applied.paperHeight = setup.paperHeight;
            applied.printerName = setup.printerName;
            print_.setPageSetup(applied);
            print_.UpdatePrintBorders();
            Regenerate();
            break;
        }
        case PrintButton:
            print_.PrintWithDialog();
            break;
        case CloseButton:
            hide();
            break;
        case HtmlExportButton:
            Export(ExportHtml);
            break;
        case RtfExportButton:
            Export(ExportRtf);
            break;
        case SaveButton:
            print_.SavePageSetup();
            // Reached only when saving raised no error; otherwise control goes to the handler
            // below.
            KGUI_Application::ShowMessage(QStringLiteral("Done!"));
            break;
        case RestoreButton:
            print_.LoadPageSetup();
            print_.UpdatePrintBorders();
            Regenerate();
            break;
        default:
            break;
        }
    } catch (...) {
        // An error during page set-up skips the line that clears its status text, so it is cleared
        // here.
        previewStatus(QString());
        previewReportError();
    }
}

QString frmPrint::Export(int format)
{
    // Any format other than ExportHtml is written as RTF.
    const bool html = format == ExportHtml;
    const QString source = QStringLiteral("frmPrint::Export");
    const QString path = KGUI_ListExchange::NewExportPath(QStringLiteral("export"), html ? QStringLiteral(".htm") : QStringLiteral(".rtf"));
    if (path.isEmpty())
        rt::raise(75, source, QStringLiteral("Path/File access error: no new export file could be made"));
    // The document shown is written as it is.
    const PrintDocument& doc = print_.Document();
    // The dialog's own title serves when there is no print window to give its caption. Only the
    // HTML writer receives the title.
    QString title = windowTitle();
    rt::tryRun([&] {
        if (print_.PrintWindow)
            title = print_.PrintWindow->Caption();
    });
    const bool written = html ? PrintHtmlWriter::Write(doc, title, path) : PrintRtfWriter::Write(doc, path);
    if (!written) {
        // A partly written file is removed before the error is raised.
        QFile::remove(path);
        rt::raise(75, source, QStringLiteral("Path/File access error: ") + path);
    }
    // Set only after a successful write, so a failed export keeps the previous path. It is also
    // set before the associated program is started, so trouble there does not lose it.
    lastExport_ = path;
    Proc::RunAssociatedProgram(path, 1);
    return path;
}

bool frmPrint::pageKey(int key)
{
    if (key == Qt::Key_PageUp) {
        vp->PreviousPage();
        return true;
    }
    if (key == Qt::Key_PageDown) {
        vp->NextPage();
        return true;
    }
    return false;
}

void frmPrint::keyPressEvent(QKeyEvent* event)
{
    if (pageKey(event->key())) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool frmPrint::eventFilter(QObject* watched, QEvent* event)
{
    // Key presses go to the focused child first, and a spin box would use Page Up and Page Down to
    // step its own value by ten. The filter takes them earlier; returning true keeps them from the
    // child.
    if (event->type() == QEvent::KeyPress && pageKey(static_cast<QKeyEvent*>(event)->key()))
        return true;
    return QDialog::eventFilter(watched, event);
}

void frmPrint::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The preview keeps its left and top and reaches to 200 twips from the right and bottom edges.
    const int right = width() - previewPx(200);
    const int bottom = height() - previewPx(200);
    // At 856 by 536 pixels, with the preview at 16, 40, the right edge is 843 and the bottom 523,
    // giving 827 by 483. The lower limit of 1 keeps the size positive in a very small window.
    vp->resize(std::max(1, right - vp->x()), std::max(1, bottom - vp->y()));
}

void frmPrint::closeEvent(QCloseEvent* event)
{
    // The close box hides the window; it stays loaded with its document until Unload.
    event->ignore();
    // The result is the same as with the Close button: a later Load for the same module finds this
    // window again.
    hide();
}
