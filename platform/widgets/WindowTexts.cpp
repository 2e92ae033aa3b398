/*
 * Passes the title and the text of each label, nested ones included, through the caller's
 * function, each in its own tryRun so that one failure does not stop the others.
 */
#include "platform/widgets/WindowTexts.h"

#include "platform/runtime/RuntimeError.h"
#include <QLabel>
#include <QWidget>

void WindowTexts::Translate(QWidget* window, const std::function<QString(const QString&)>& translate)
{
    if (!window || !translate)
        return;
    rt::tryRun([&] { window->setWindowTitle(translate(window->windowTitle())); });
    for (QLabel* label : window->findChildren<QLabel*>())
        rt::tryRun([&] { label->setText(translate(label->text())); });
}
