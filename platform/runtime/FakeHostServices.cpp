/*
 * Plays the user's part in tests. A test queues answers on the fakes; a call records what it was
 * asked, then takes the next answer, or falls back to a default button or a cancel when the queue
 * is empty. FakeHost puts the fakes into HostServices, so code under test reaches them by its
 * usual route.
 */
#include "platform/runtime/FakeHostServices.h"

#include <cmath>

namespace rt {

int FakeMessageBox::show(const QString& prompt, int style, const QString&)
{
    prompts << prompt;
    styles << style;
    return answers.isEmpty() ? MsgBoxDefaultAnswer(style) : answers.dequeue();
}

bool FakeInputBox::ask(const QString& prompt, const QString&, const QString&, QString& answer)
{
    prompts << prompt;
    const std::optional<QString> next = answers.isEmpty() ? std::nullopt : answers.dequeue();
    answer = next.value_or(QString());
    return next.has_value();
}

QStringList FakeFileDialog::choose(const FileDialogRequest& request)
{
    requests << request;
    return answers.isEmpty() ? QStringList() : answers.dequeue();
}

double FakeClock::timer()
{
    // Serial 46000.5 has the fraction 0.5, which gives 43200 seconds, noon. The absolute value
    // keeps the time positive for serials below zero.
    const double fraction = std::fabs(current.serial - std::trunc(current.serial));
    return fraction * 86400.0;
}

namespace {

template <class T>
bool fakeAnswer(QQueue<std::optional<T>>& queue, T& value)
{
    if (queue.isEmpty())
        return false;
    const std::optional<T> answer = queue.dequeue();
    if (!answer)
        return false;
    value = *answer;
    return true;
}

}  // namespace

bool FakePrintDialogs::pageSetup(PageSetup& setup)
{
    // Recorded before the answer overwrites setup, so the list keeps what the dialog opened with.
    shownSetups << setup;
    return fakeAnswer(pageSetups, setup);
}

bool FakePrintDialogs::printerSetup(PageSetup& setup)
{
    shownSetups << setup;
    return fakeAnswer(printerSetups, setup);
}

bool FakePrintDialogs::print(const PageSetup& setup, int pageCount, PrintJob& job)
{
    shownSetups << setup;
    shownPageCounts << pageCount;
    return fakeAnswer(jobs, job);
}

FakeHost::FakeHost()
{
    HostServices::setMessageBox(messageBox);
    HostServices::setInputBox(inputBox);
    HostServices::setFileDialog(fileDialog);
    HostServices::setClock(clock);
    HostServices::setEventPump(eventPump);
    HostServices::setClipboard(clipboard);
    HostServices::setDesktopOpen(desktopOpen);
    HostServices::setPrintDialogs(printDialogs);
}

// Puts back the defaults, not whatever was installed before, so two of these should not overlap.
FakeHost::~FakeHost()
{
    try {
        HostServices::resetToDefaults();
    } catch (...) {  // a destructor never throws
    }
}

}  // namespace rt
