/*
 * Keeps one replaceable set of host services for the whole process and hands them out through
 * HostServices. Until something else is installed, the defaults answer without a user: prompts
 * take the default button or cancel, and the clock reads the system time. Message, input, file and
 * print dialogs are reached through permanent wrappers that enter the prompt scope and then look
 * up the installed service, while the other services are returned directly. Installing a null
 * pointer brings the default back.
 */
#include "platform/runtime/HostServices.h"
#include "platform/runtime/PromptScope.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QVector>
#include <atomic>
#include <limits>
#include <mutex>

namespace rt {

namespace {

// Answers as if the user pressed the default button, so that headless runs never block.
class DefaultMessageBox : public IMessageBox {
public:
    int show(const QString&, int style, const QString&) override { return MsgBoxDefaultAnswer(style); }
};

class DefaultInputBox : public IInputBox {
public:
    bool ask(const QString&, const QString&, const QString&, QString& answer) override
    {
        answer.clear();
        return false;
    }
};

class DefaultFileDialog : public IFileDialog {
public:
    QStringList choose(const FileDialogRequest&) override { return {}; }
};

// The local time from the system's UTC clock and the local offset, which is looked up again at most
// once a minute: asking the time zone on every call costs more than the long loops that ask for the
// time on every row can afford.
class SystemClock : public IClock {
public:
    DateValue now() override
    {
        const qint64 local = localMSecs();
        // Milliseconds are dropped, so the value moves in whole seconds. Local second 129600 is
        // day 1 and 43200 seconds, giving 25570.5: noon on 2 January 1970.
        const qint64 secs = local / 1000;
        // Day 25569 is 1 January 1970.
        return DateValue{double(secs / 86400 + 25569) + double(secs % 86400) / 86400.0};
    }
    // Seconds since local midnight, with the milliseconds kept: 45000500 ms into the day gives
    // 45000.5.
    double timer() override { return double(localMSecs() % 86400000) / 1000.0; }

private:
    qint64 localMSecs()
    {
        const qint64 utc = QDateTime::currentMSecsSinceEpoch();
        const qint64 taken = offsetTakenAt_.load(std::memory_order_relaxed);
        // The second test catches a system clock that was set back; without it the old offset
        // would stay in use until the time had passed the last lookup by a minute.
        if (utc - taken >= 60000 || utc < taken) {
            offsetSecs_.store(QDateTime::fromMSecsSinceEpoch(utc).offsetFromUtc(), std::memory_order_relaxed);
            offsetTakenAt_.store(utc, std::memory_order_relaxed);
        }
        return utc + qint64(offsetSecs_.load(std::memory_order_relaxed)) * 1000;
    }
    // Far enough in the past that the first call looks the offset up, and halved so that
    // subtracting it from the current time cannot overflow.
    std::atomic<qint64> offsetTakenAt_{std::numeric_limits<qint64>::min() / 2};
    std::atomic<int> offsetSecs_{0};
};

class NoEventPump : public IEventPump {
public:
    void processEvents() override {}
};

class NoClipboard : public IClipboard {
public:
    QString text() override { return QString(); }
    void setText(const QString&) override {}
    void setImage(const QByteArray&) override {}
};

// Only open is answered here; attempt keeps the behaviour it has in the interface.
class NoDesktopOpen : public IDesktopOpen {
public:
    bool open(const QString&) override { return false; }
};

class NoPrintDialogs : public IPrintDialogs {
public:
    bool pageSetup(PageSetup&) override { return false; }
    bool printerSetup(PageSetup&) override { return false; }
    bool print(const PageSetup&, int, PrintJob&) override { return false; }
};

struct Services {
    std::shared_ptr<IMessageBox> messageBox;
    std::shared_ptr<IInputBox> inputBox;
    std::shared_ptr<IFileDialog> fileDialog;
    std::shared_ptr<IClock> clock;
    std::shared_ptr<IEventPump> eventPump;
    std::shared_ptr<IClipboard> clipboard;
    std::shared_ptr<IDesktopOpen> desktopOpen;
    std::shared_ptr<IPrintDialogs> printDialogs;

    // Replaces the whole set with new defaults. A service that was installed lives on only as long
    // as someone else still holds it.
    void reset()
    {
        messageBox = std::make_shared<DefaultMessageBox>();
        inputBox = std::make_shared<DefaultInputBox>();
        fileDialog = std::make_shared<DefaultFileDialog>();
        clock = std::make_shared<SystemClock>();
        eventPump = std::make_shared<NoEventPump>();
        clipboard = std::make_shared<NoClipboard>();
        desktopOpen = std::make_shared<NoDesktopOpen>();
        printDialogs = std::make_shared<NoPrintDialogs>();
    }
    Services() { reset(); }
};

// Built on first use, so the defaults are in place even for a caller that runs during static
// initialization.
Services& services()
{
    static Services s;
    return s;
}

// The prompts as the program asks them: each through the installed service, inside the prompt scope.
class ScopedMessageBox : public IMessageBox {
public:
    int show(const QString& prompt, int style, const QString& title) override
    {
        const auto held = PromptScope::Enter();
        // The pointer is copied so that the box stays alive until show returns, even if another
        // one is installed while the prompt is open. The scope object above is likewise held until
        // the return.
        const auto box = services().messageBox;
        return box->show(prompt, style, title);
    }
};

class ScopedInputBox : public IInputBox {
public:
    bool ask(const QString& prompt, const QString& title, const QString& defaultText, QString& answer) override
    {
        const auto held = PromptScope::Enter();
        const auto box = services().inputBox;
        return box->ask(prompt, title, defaultText, answer);
    }
};

class ScopedFileDialog : public IFileDialog {
public:
    QStringList choose(const FileDialogRequest& request) override
    {
        const auto held = PromptScope::Enter();
        const auto dialog = services().fileDialog;
        return dialog->choose(request);
    }
};

// Each dialog enters the scope for itself and looks the service up at the call, so a reference
// obtained earlier follows a later setPrintDialogs.
class ScopedPrintDialogs : public IPrintDialogs {
public:
    bool pageSetup(PageSetup& setup) override
    {
        const auto held = PromptScope::Enter();
        const auto dialogs = services().printDialogs;
        return dialogs->pageSetup(setup);
    }
    bool printerSetup(PageSetup& setup) override
    {
        const auto held = PromptScope::Enter();
        const auto dialogs = services().printDialogs;
        return dialogs->printerSetup(setup);
    }
    bool print(const PageSetup& setup, int pageCount, PrintJob& job) override
    {
        const auto held = PromptScope::Enter();
        const auto dialogs = services().printDialogs;
        return dialogs->print(setup, pageCount, job);
    }
};

// An installed null pointer stands for the default.
template <class T, class Default>
void install(std::shared_ptr<T>& slot, std::shared_ptr<T> s)
{
    slot = s ? std::move(s) : std::make_shared<Default>();
}

}  // namespace

// The answer of the button that style marks as the default. The low three bits pick the button
// set, bits 8 and 9 the position in it: 259 is 256 + 3, the second button of Yes, No, Cancel, so
// vbNo. A set number of 6 or 7 gives vbOK, and a position past the end of the set falls back to
// its first button: 516 asks for a third button of Yes, No and gives vbYes.
int MsgBoxDefaultAnswer(int style)
{
    static const QVector<QVector<int>> buttons = {
        {vbOK}, {vbOK, vbCancel}, {vbAbort, vbRetry, vbIgnore}, {vbYes, vbNo, vbCancel}, {vbYes, vbNo}, {vbRetry, vbCancel},
    };
    const int set = style & 7;
    if (set >= buttons.size())
        return vbOK;
    const int index = (style >> 8) & 3;
    const auto& b = buttons[set];
    return index < b.size() ? b[index] : b[0];
}

// Returns the wrapper, not the installed box, so the reference stays valid when the service is
// replaced.
IMessageBox& HostServices::messageBox()
{
    static ScopedMessageBox box;
    return box;
}
IInputBox& HostServices::inputBox()
{
    static ScopedInputBox box;
    return box;
}
IFileDialog& HostServices::fileDialog()
{
    static ScopedFileDialog dialog;
    return dialog;
}
// This and the next three give out the installed object itself. The reference is good only until
// that service is replaced or the defaults are restored, so fetch it again for each use rather
// than storing it.
IClock& HostServices::clock() { return *services().clock; }
IEventPump& HostServices::eventPump() { return *services().eventPump; }
IClipboard& HostServices::clipboard() { return *services().clipboard; }
IDesktopOpen& HostServices::desktopOpen() { return *services().desktopOpen; }
IPrintDialogs& HostServices::printDialogs()
{
    static ScopedPrintDialogs dialogs;
    return dialogs;
}

void HostServices::setMessageBox(std::shared_ptr<IMessageBox> s) { install<IMessageBox, DefaultMessageBox>(services().messageBox, std::move(s)); }
void HostServices::setInputBox(std::shared_ptr<IInputBox> s) { install<IInputBox, DefaultInputBox>(services().inputBox, std::move(s)); }
void HostServices::setFileDialog(std::shared_ptr<IFileDialog> s) { install<IFileDialog, DefaultFileDialog>(services().fileDialog, std::move(s)); }
void HostServices::setClock(std::shared_ptr<IClock> s) { install<IClock, SystemClock>(services().clock, std::move(s)); }
void HostServices::setEventPump(std::shared_ptr<IEventPump> s) { install<IEventPump, NoEventPump>(services().eventPump, std::move(s)); }
void HostServices::setClipboard(std::shared_ptr<IClipboard> s) { install<IClipboard, NoClipboard>(services().clipboard, std::move(s)); }
void HostServices::setDesktopOpen(std::shared_ptr<IDesktopOpen> s) { install<IDesktopOpen, NoDesktopOpen>(services().desktopOpen, std::move(s)); }
void HostServices::setPrintDialogs(std::shared_ptr<IPrintDialogs> s) { install<IPrintDialogs, NoPrintDialogs>(services().printDialogs, std::move(s)); }

// Also drops the services a test installed; references taken earlier from clock, eventPump,
// clipboard or desktopOpen must not be used afterwards.
void HostServices::resetToDefaults()
{
    services().reset();
}

// Asks through the wrapper, so the prompt scope applies here too. The log entry is written once
// the answer is known and holds its number, not the button's name; an empty log function is
// skipped.
int MsgBox(const QString& prompt, int style, const QString& title, const std::function<void(const QString&)>& log)
{
    const int answer = HostServices::messageBox().show(prompt, style, title);
    if (log)
        log(QStringLiteral("Prompted: ") + prompt + QStringLiteral(", user's reply: ") + QString::number(answer));
    return answer;
}

}  // namespace rt
