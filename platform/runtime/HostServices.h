// Host services behind injectable interfaces, so that tests can answer every prompt.
// The desktop installs real implementations (platform/widgets); tests install the scripted fakes.
#pragma once

#include "platform/runtime/Variant.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace rt {

// Button sets, icons and answers of the message box, numbered as before.
enum MsgBoxStyle : int {
    vbOKOnly = 0, vbOKCancel = 1, vbAbortRetryIgnore = 2, vbYesNoCancel = 3, vbYesNo = 4, vbRetryCancel = 5,
    vbCritical = 16, vbQuestion = 32, vbExclamation = 48, vbInformation = 64,
    vbDefaultButton1 = 0, vbDefaultButton2 = 256, vbDefaultButton3 = 512,
};
enum MsgBoxResult : int { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

class IMessageBox {
public:
    virtual ~IMessageBox() = default;
    virtual int show(const QString& prompt, int style, const QString& title) = 0;
};

class IInputBox {
public:
    virtual ~IInputBox() = default;
    // Gives false when the user cancelled.
    virtual bool ask(const QString& prompt, const QString& title, const QString& defaultText, QString& answer) = 0;
};

struct FileDialogRequest {
    bool save = false;
    bool multiSelect = false;
    QString title;
    QString filter;       // "Text files (*.txt)|*.txt|All files|*.*" as the old dialog took it
    QString initialDir;
    QString fileName;
};
class IFileDialog {
public:
    virtual ~IFileDialog() = default;
    // Chosen paths; empty when the user cancelled.
    virtual QStringList choose(const FileDialogRequest& request) = 0;
};

class IClock {
public:
    virtual ~IClock() = default;
    virtual DateValue now() = 0;       // local date and time
    virtual double timer() = 0;        // seconds since midnight, as Timer
};

class IEventPump {
public:
    virtual ~IEventPump() = default;
    // Lets waiting user events run (DoEvents).
    virtual void processEvents() = 0;
};

class IClipboard {
public:
    virtual ~IClipboard() = default;
    virtual QString text() = 0;
    virtual void setText(const QString& text) = 0;
    // A picture (PNG bytes) in place of what the clipboard held.
    virtual void setImage(const QByteArray& png) = 0;
};

// How the desktop's attempt to open a file or an address ended.
enum class DesktopOpenOutcome {
    Opened,     // a program took it
    NoProgram,  // the desktop has no program for it (or no way of opening anything)
    Failed,     // a program was found, but opening failed
};

class IDesktopOpen {
public:
    virtual ~IDesktopOpen() = default;
    // Opens a local file or an address with the desktop's program for it; false when none could.
    virtual bool open(const QString& pathOrUrl) = 0;
    // The same, telling why nothing opened. A service that cannot tell answers NoProgram for every
    // failure.
    virtual DesktopOpenOutcome attempt(const QString& pathOrUrl)
    {
        return open(pathOrUrl) ? DesktopOpenOutcome::Opened : DesktopOpenOutcome::NoProgram;
    }
    // Starts opening and returns at once; `done` gets the outcome once it is known, from the event
    // loop. A service that knows the outcome at once calls `done` before returning.
    virtual void openLater(const QString& pathOrUrl, std::function<void(DesktopOpenOutcome)> done)
    {
        const DesktopOpenOutcome outcome = attempt(pathOrUrl);
        if (done)
            done(outcome);
    }
};

// A page set-up: orientation (0 portrait, 1 landscape), paper size in portrait and margins, in twips.
struct PageSetup {
    int orientation = 0;
    double paperWidth = 11906;
    double paperHeight = 16838;
    double marginLeft = 1080;
    double marginRight = 1080;
    double marginTop = 1080;
    double marginBottom = 1440;
    double marginHeader = 720;
    double marginFooter = 720;
    QString printerName;  // empty: the default printer
};

// Where and what a print goes to: a printer, or a PDF file when outputFile is named; pages from..to
// (0: the first, the last).
struct PrintJob {
    QString printerName;
    QString outputFile;
    int fromPage = 0;
    int toPage = 0;
    int copies = 1;
};

class IPrintDialogs {
public:
    virtual ~IPrintDialogs() = default;
    // The page set-up dialog on the set-up; false when the user cancelled (the set-up unchanged).
    virtual bool pageSetup(PageSetup& setup) = 0;
    // The printer dialog (printer, paper size and orientation); false when cancelled.
    virtual bool printerSetup(PageSetup& setup) = 0;
    // The print dialog for a document of pageCount pages; false when cancelled.
    virtual bool print(const PageSetup& setup, int pageCount, PrintJob& job) = 0;
};

// The process-wide holder. Each service has a working default: the message and input boxes answer
// as if the user pressed the default button (so headless runs never block), the clock reads the
// system clock, the print dialogs answer Cancel, the rest do nothing until a real or fake implementation is installed.
class HostServices {
public:
    static IMessageBox& messageBox();
    static IInputBox& inputBox();
    static IFileDialog& fileDialog();
    static IClock& clock();
    static IEventPump& eventPump();
    static IClipboard& clipboard();
    static IDesktopOpen& desktopOpen();
    static IPrintDialogs& printDialogs();

    static void setMessageBox(std::shared_ptr<IMessageBox> s);
    static void setInputBox(std::shared_ptr<IInputBox> s);
    static void setFileDialog(std::shared_ptr<IFileDialog> s);
    static void setClock(std::shared_ptr<IClock> s);
    static void setEventPump(std::shared_ptr<IEventPump> s);
    static void setClipboard(std::shared_ptr<IClipboard> s);
    static void setDesktopOpen(std::shared_ptr<IDesktopOpen> s);
    static void setPrintDialogs(std::shared_ptr<IPrintDialogs> s);
    static void resetToDefaults();
};

// The answer of the box's default button (vbDefaultButton1..3 of the style's button set).
int MsgBoxDefaultAnswer(int style);

// Shows a message box through the service and writes the line
// "Prompted: " + prompt + ", user's reply: " + answer through the given log writer.
int MsgBox(const QString& prompt, int style, const QString& title, const std::function<void(const QString&)>& log);

}  // namespace rt
