// Key events made in one place, as a window system's are: each event lies at the address of the one
// before it, which is gone by then. A control that remembers an event's address past the event's end
// takes the next event for it.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <optional>

class KeySlot {
public:
    void press(QWidget* to, Qt::Key key, const QString& text = {}) { send(to, QEvent::KeyPress, key, text); }
    void release(QWidget* to, Qt::Key key, const QString& text = {}) { send(to, QEvent::KeyRelease, key, text); }
    // As QTest::keyClick: the press, then the release to the same widget.
    void click(QWidget* to, Qt::Key key, const QString& text = {})
    {
        press(to, key, text);
        release(to, key, text);
    }

private:
    void send(QWidget* to, QEvent::Type type, Qt::Key key, const QString& text)
    {
        event_.emplace(type, key, Qt::NoModifier, text);
        QApplication::sendEvent(to, &*event_);
        event_.reset();
    }
    std::optional<QKeyEvent> event_;
};
