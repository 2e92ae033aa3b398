#include "platform/widgets/QtHostServices.h"
#include "platform/widgets/DialogFocusReturn.h"
#include "platform/widgets/WidgetsOnDemand.h"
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
#include <QInputDialog>
#include <QMessageBox>
#include <QUrl>

namespace {

class QtMessageBox : public rt::IMessageBox {
public:
    int show(const QString& prompt, int style, const QString& title) override
    {
        QMessageBox box(DialogFocusReturn::Owner());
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
        bool ok = false;
        answer = QInputDialog::getText(DialogFocusReturn::Owner(), title.isEmpty() ? rt::Product::Title() : title, prompt, QLineEdit::Normal, defaultText, &ok);
        return ok;
    }
};

class QtFileDialog : public rt::IFileDialog {
public:
    QStringList choose(const rt::FileDialogRequest& r) override
    {
        // The old filter form "Name|pattern|Name|pattern" becomes Qt's "Name (pattern);;...".
        QStringList parts = r.filter.split(QLatin1Char('|'));
        QStringList filters;
        for (int i = 0; i + 1 < parts.size(); i += 2)
            filters << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')) + QLatin1Char(')');
        const QString filter = filters.join(QStringLiteral(";;"));
        const QString start = QtHostServices::StartPath(r);
        QWidget* parent = DialogFocusReturn::Owner();
        if (r.save) {
            const QString f = QFileDialog::getSaveFileName(parent, r.title, start, filter);
            return f.isEmpty() ? QStringList() : QStringList{f};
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

class QtDesktopOpen : public rt::IDesktopOpen {
public:
    bool open(const QString& pathOrUrl) override
    {
        const QUrl url = pathOrUrl.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(pathOrUrl) : QUrl(pathOrUrl);
        return QDesktopServices::openUrl(url);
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
