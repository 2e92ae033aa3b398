// Scripted fakes of the host services for tests: queued answers, recorded prompts, a settable clock.
#pragma once

#include "platform/runtime/HostServices.h"
#include <QQueue>
#include <QStringList>
#include <optional>

namespace rt {

class FakeMessageBox : public IMessageBox {
public:
    QQueue<int> answers;           // next answers; when empty, the default button's answer
    QStringList prompts;           // every prompt shown
    QList<int> styles;
    int show(const QString& prompt, int style, const QString& title) override;
};

class FakeInputBox : public IInputBox {
public:
    QQueue<std::optional<QString>> answers;  // nullopt = the user cancelled
    QStringList prompts;
    bool ask(const QString& prompt, const QString& title, const QString& defaultText, QString& answer) override;
};

class FakeFileDialog : public IFileDialog {
public:
    QQueue<QStringList> answers;   // empty list = cancelled
    QList<FileDialogRequest> requests;
    QStringList choose(const FileDialogRequest& request) override;
};

class FakeClock : public IClock {
public:
    DateValue current{46000.5};
    DateValue now() override { return current; }
    double timer() override;
};

class FakeEventPump : public IEventPump {
public:
    int calls = 0;
    std::function<void()> onProcess;  // e.g. a test's stop button press
    void processEvents() override
    {
        ++calls;
        if (onProcess)
            onProcess();
    }
};

class FakeClipboard : public IClipboard {
public:
    QString content;
    QByteArray image;  // the last picture set; a text set clears it, as a picture clears the text
    QString text() override { return content; }
    void setText(const QString& t) override
    {
        content = t;
        image.clear();
    }
    void setImage(const QByteArray& png) override
    {
        image = png;
        content.clear();
    }
};

class FakeDesktopOpen : public IDesktopOpen {
public:
    QStringList opened;
    bool result = true;
    // Why nothing opened when result is false.
    DesktopOpenOutcome failure = DesktopOpenOutcome::NoProgram;
    bool open(const QString& p) override { return attempt(p) == DesktopOpenOutcome::Opened; }
    DesktopOpenOutcome attempt(const QString& p) override
    {
        opened << p;
        return result ? DesktopOpenOutcome::Opened : failure;
    }
};

// The print dialogs: each answers from its queue (nullopt: the user cancelled; when empty, Cancel)
// and records what it was shown.
class FakePrintDialogs : public IPrintDialogs {
public:
    QQueue<std::optional<PageSetup>> pageSetups;
    QQueue<std::optional<PageSetup>> printerSetups;
    QQueue<std::optional<PrintJob>> jobs;
    QList<PageSetup> shownSetups;  // the set-up each dialog opened with
    QList<int> shownPageCounts;    // the page count each print dialog was shown
    bool pageSetup(PageSetup& setup) override;
    bool printerSetup(PageSetup& setup) override;
    bool print(const PageSetup& setup, int pageCount, PrintJob& job) override;
};

// Installs a full set of fakes for the life of a test and restores the defaults afterwards.
struct FakeHost {
    std::shared_ptr<FakeMessageBox> messageBox = std::make_shared<FakeMessageBox>();
    std::shared_ptr<FakeInputBox> inputBox = std::make_shared<FakeInputBox>();
    std::shared_ptr<FakeFileDialog> fileDialog = std::make_shared<FakeFileDialog>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<FakeEventPump> eventPump = std::make_shared<FakeEventPump>();
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::shared_ptr<FakeDesktopOpen> desktopOpen = std::make_shared<FakeDesktopOpen>();
    std::shared_ptr<FakePrintDialogs> printDialogs = std::make_shared<FakePrintDialogs>();
    FakeHost();
    ~FakeHost();
};

}  // namespace rt
