#include "platform/widgets/QtHostServices.h"
#include "platform/widgets/DialogFocusReturn.h"
#include "platform/widgets/WidgetsOnDemand.h"
#include "platform/runtime/DesktopOpener.h"
#include "platform/runtime/Product.h"

#include "platform/runtime/HostServices.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QClipboard>
#include <QDesktopServices>
#include <QImage>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QBoxLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QUrl>

namespace {

// A message or input box lays itself out to its text when it shows; its title bar needs room too.
// The room is a blank row of the box's own layout, so that the message box, which sizes itself to
// its layout again whenever that changes, keeps it.
template <class Dialog>
class Titled : public Dialog {
public:
    using Dialog::Dialog;

protected:
    void showEvent(QShowEvent* event) override
    {
        const int room = QtHostServices::TitleRoom(this->windowTitle());
        if (!spaced_) {
            spaced_ = true;
            auto* strut = new QSpacerItem(room, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
            if (auto* grid = qobject_cast<QGridLayout*>(this->layout()))
                grid->addItem(strut, grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
            else if (auto* box = qobject_cast<QBoxLayout*>(this->layout()))
                box->addItem(strut);
            else
                delete strut;
        }
        Dialog::showEvent(event);
        if (this->width() < room) {
            this->setMaximumWidth(std::max(this->maximumWidth(), room));
            this->setMinimumWidth(room);
            this->resize(room, this->height());
        }
    }

private:
    bool spaced_ = false;
};

class QtMessageBox : public rt::IMessageBox {
public:
    int show(const QString& prompt, int style, const QString& title) override
    {
        Titled<QMessageBox> box(DialogFocusReturn::Owner());
        box.setWindowTitle(title.isEmpty() ? rt::Product::Title() : title);
        box.setText(prompt);
        switch (style & 0x70) {
        case rt::vbCritical: box.setIcon(QMessageBox::Critical); break;
        case rt::vbQuestion: box.setIcon(QMessageBox::Question); break;
        case rt::vbExclamation: box.setIcon(QMessageBox::Warning); break;
        case rt::vbInformation: box.setIcon(QMessageBox::Information); break;
        default: break;
        }
        struct Button {
            QMessageBox::StandardButton qt;
            int answer;
        };
        QList<Button> buttons;
        switch (style & 0x7) {
        case rt::vbOKCancel: buttons = {{QMessageBox::Ok, rt::vbOK}, {QMessageBox::Cancel, rt::vbCancel}}; break;
        case rt::vbAbortRetryIgnore:
            buttons = {{QMessageBox::Abort, rt::vbAbort}, {QMessageBox::Retry, rt::vbRetry}, {QMessageBox::Ignore, rt::vbIgnore}};
            break;
        case rt::vbYesNoCancel:
            buttons = {{QMessageBox::Yes, rt::vbYes}, {QMessageBox::No, rt::vbNo}, {QMessageBox::Cancel, rt::vbCancel}};
            break;
        case rt::vbYesNo: buttons = {{QMessageBox::Yes, rt::vbYes}, {QMessageBox::No, rt::vbNo}}; break;
        case rt::vbRetryCancel: buttons = {{QMessageBox::Retry, rt::vbRetry}, {QMessageBox::Cancel, rt::vbCancel}}; break;
        default: buttons = {{QMessageBox::Ok, rt::vbOK}}; break;
        }
        QMessageBox::StandardButtons set;
        for (const Button& b : buttons)
            set |= b.qt;
        box.setStandardButtons(set);
        const int defaultIndex = std::min<int>((style & 0x300) >> 8, int(buttons.size()) - 1);
        box.setDefaultButton(buttons[defaultIndex].qt);
        const int pressed = box.exec();
        for (const Button& b : buttons)
            if (b.qt == pressed)
                return b.answer;
        // Closed with Escape or the window's close box: the cancel answer where there is one.
        for (const Button& b : buttons)
            if (b.answer == rt::vbCancel || b.answer == rt::vbNo)
                return b.answer;
        return buttons.first().answer;
    }
};

class QtInputBox : public rt::IInputBox {
public:
    bool ask(const QString& prompt, const QString& title, const QString& defaultText, QString& answer) override
    {
        Titled<QInputDialog> dialog(DialogFocusReturn::Owner());
        dialog.setWindowTitle(title.isEmpty() ? rt::Product::Title() : title);
        dialog.setLabelText(prompt);
        dialog.setTextValue(defaultText);
        const bool ok = dialog.exec() == QDialog::Accepted;
        answer = ok ? dialog.textValue() : QString();
        return ok;
    }
};

class QtFileDialog : public rt::IFileDialog {
public:
    QStringList choose(const rt::FileDialogRequest& r) override
    {
        const QString filter = QtHostServices::NameFilters(r.filter);
        const QString start = QtHostServices::StartPath(r);
        QWidget* parent = DialogFocusReturn::Owner();
        if (r.save) {
            QFileDialog dialog(parent, r.title, start, filter);
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            // A name typed without an extension takes the chosen filter's, as desktop save dialogs do;
            // the dialog adds it before it asks about overwriting, so an existing file is still asked about.
            dialog.setDefaultSuffix(QtHostServices::FilterSuffix(dialog.selectedNameFilter()));
            QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                             [&dialog](const QString& chosen) { dialog.setDefaultSuffix(QtHostServices::FilterSuffix(chosen)); });
            if (dialog.exec() != QDialog::Accepted)
                return {};
            const QStringList files = dialog.selectedFiles();
            return files.isEmpty() || files.first().isEmpty() ? QStringList() : QStringList{files.first()};
        }
        if (r.multiSelect)
            return QFileDialog::getOpenFileNames(parent, r.title, start, filter);
        const QString f = QFileDialog::getOpenFileName(parent, r.title, start, filter);
        return f.isEmpty() ? QStringList() : QStringList{f};
    }
};

class QtEventPump : public rt::IEventPump {
public:
    void processEvents() override { QCoreApplication::processEvents(); }
};

class QtClipboard : public rt::IClipboard {
public:
    QString text() override { return QApplication::clipboard()->text(); }
    void setText(const QString& t) override { QApplication::clipboard()->setText(t); }
    void setImage(const QByteArray& png) override { QApplication::clipboard()->setImage(QImage::fromData(png, "PNG")); }
};

// The desktop's opener is run and its answer read (Qt's own opening counts a started opener as
// success); Qt's opening serves only where the desktop has no xdg-open.
class QtDesktopOpen : public rt::IDesktopOpen {
public:
    bool open(const QString& pathOrUrl) override { return attempt(pathOrUrl) == rt::DesktopOpenOutcome::Opened; }
    rt::DesktopOpenOutcome attempt(const QString& pathOrUrl) override
    {
        const Target t = target(pathOrUrl);
        QApplication::setOverrideCursor(Qt::BusyCursor);
        const DesktopOpener::Result result = DesktopOpener::Open(t.text);
        QApplication::restoreOverrideCursor();
        return outcome(result, t.url);
    }
    // The program goes on at once: a desktop that runs the opened program under its opener (a bare
    // window manager) would hold it for the whole wait.
    void openLater(const QString& pathOrUrl, std::function<void(rt::DesktopOpenOutcome)> done) override
    {
        const Target t = target(pathOrUrl);
        DesktopOpener::Start(t.text, [url = t.url, done = std::move(done)](const DesktopOpener::Result& result) {
            const rt::DesktopOpenOutcome how = outcome(result, url);
            if (done)
                done(how);
        });
    }

private:
    struct Target {
        QUrl url;
        QString text;  // what the opener is given
    };
    static Target target(const QString& pathOrUrl)
    {
        // A path, or text without a scheme, is a local file.
        const bool local = pathOrUrl.startsWith(QLatin1Char('/')) || QUrl(pathOrUrl).scheme().isEmpty();
        const QUrl url = local ? QUrl::fromLocalFile(QFileInfo(pathOrUrl).absoluteFilePath()) : QUrl(pathOrUrl);
        // A local file goes as its absolute path (never to be read as an option), an address whole.
        return {url, local ? QFileInfo(pathOrUrl).absoluteFilePath() : url.toString(QUrl::FullyEncoded)};
    }
    static rt::DesktopOpenOutcome outcome(const DesktopOpener::Result& result, const QUrl& url)
    {
        if (!result.openerFound)
            return QDesktopServices::openUrl(url) ? rt::DesktopOpenOutcome::Opened : rt::DesktopOpenOutcome::NoProgram;
        return result.outcome;
    }
};

// Qt's page set-up, printer and print dialogs need Qt Print Support: they live in the library opened
// on first use, which is opened when one of them is first shown.
class OnDemandPrintDialogs : public rt::IPrintDialogs {
public:
    bool pageSetup(rt::PageSetup& setup) override { return dialogs().pageSetup(setup); }
    bool printerSetup(rt::PageSetup& setup) override { return dialogs().printerSetup(setup); }
    bool print(const rt::PageSetup& setup, int pageCount, rt::PrintJob& job) override
    {
        return dialogs().print(setup, pageCount, job);
    }

private:
    static rt::IPrintDialogs& dialogs() { return *RT_WIDGETS_ON_DEMAND(CbPrintDialogs)(); }
};

}  // namespace

namespace QtHostServices {

QString StartPath(const rt::FileDialogRequest& request)
{
    QString folder = request.initialDir.trimmed();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            folder = QDir::homePath();
    }
    const QString name = request.fileName.trimmed();
    return name.isEmpty() ? folder : QDir(folder).filePath(name);
}

int TitleRoom(const QString& title)
{
    // The window manager's title font is not known here: the application's font, bold, and the room
    // of a title bar's icon and three buttons.
    QFont font = QApplication::font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(title) + 4 * QFontMetrics(font).height() + 48;
}

QString NameFilters(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString name = parts[i].trimmed();
        const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')).simplified();
        // Qt reads the patterns from the brackets that end the name: they are written once.
        const qsizetype open = name.lastIndexOf(QLatin1Char('('));
        const QString own = open >= 0 && name.endsWith(QLatin1Char(')'))
                                ? name.mid(open + 1, name.size() - open - 2).replace(QLatin1Char(';'), QLatin1Char(' ')).simplified()
                                : QString();
        const QString shown = own == patterns ? name.left(open).trimmed() : name;
        filters << shown + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

QString FilterSuffix(const QString& nameFilter)
{
    // The patterns stand in the brackets that end the filter's name; the first one counts.
    const qsizetype open = nameFilter.lastIndexOf(QLatin1Char('('));
    const qsizetype close = nameFilter.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open)
        return QString();
    const QStringList patterns = nameFilter.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (patterns.isEmpty() || !patterns.first().startsWith(QLatin1String("*.")))
        return QString();
    const QString suffix = patterns.first().mid(2);
    // "*.*" and patterns with wildcards in the extension name no extension of their own.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]+(\\.[A-Za-z0-9_]+)*$"));
    return plain.match(suffix).hasMatch() ? suffix : QString();
}

void install()
{
    rt::HostServices::setMessageBox(std::make_shared<QtMessageBox>());
    rt::HostServices::setInputBox(std::make_shared<QtInputBox>());
    rt::HostServices::setFileDialog(std::make_shared<QtFileDialog>());
    rt::HostServices::setEventPump(std::make_shared<QtEventPump>());
    rt::HostServices::setClipboard(std::make_shared<QtClipboard>());
    rt::HostServices::setDesktopOpen(std::make_shared<QtDesktopOpen>());
    rt::HostServices::setPrintDialogs(std::make_shared<OnDemandPrintDialogs>());
}

}  // namespace QtHostServices
