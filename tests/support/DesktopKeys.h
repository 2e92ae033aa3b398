// Keys pressed on the desktop's keyboard: each press and release goes to the X server through its
// test extension (XTEST) and comes back to the program as a user's would, to the window that has the
// focus, with a press and a release of every modifier key of its own, in the order a hand gives them.
// QTest's key events go to one widget and carry the modifiers without pressing them; a fault that only
// the desktop's way of giving keys shows (a Ctrl press of its own, the window manager's focus) needs
// these. The libraries are opened when first used (libX11 and libXtst of the system, Debian libxtst6);
// without them, or without an X display, Available() is false.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QList>
#include <QString>
#include <dlfcn.h>

namespace testsupport {

class DesktopKeys {
public:
    static DesktopKeys& instance()
    {
        static DesktopKeys keys;
        return keys;
    }
    bool Available() const { return display_ != nullptr; }

    // Presses the modifiers in order, presses and releases the key (an X key name: "a", "Tab", "F6",
    // "Return"), then releases the modifiers in the reverse order ("Control_L", "Shift_L", "Alt_L").
    // The events are handled before it returns.
    void Chord(const QList<const char*>& modifiers, const char* key)
    {
        for (const char* m : modifiers)
            send(m, true);
        send(key, true);
        send(key, false);
        for (auto it = modifiers.crbegin(); it != modifiers.crend(); ++it)
            send(*it, false);
        if (display_)
            flush_(display_);
        settle();
    }
    // Types the text's letters and digits key by key.
    void Type(const QString& text)
    {
        for (const QChar c : text) {
            const QByteArray name = QString(c.toLower()).toLatin1();
            if (c.isUpper())
                Chord({"Shift_L"}, name.constData());
            else
                Chord({}, name.constData());
        }
    }

private:
    using OpenDisplayFn = void* (*)(const char*);
    using StringToKeysymFn = unsigned long (*)(const char*);
    using KeysymToKeycodeFn = unsigned char (*)(void*, unsigned long);
    using FlushFn = int (*)(void*);
    using FakeKeyFn = int (*)(void*, unsigned int, int, unsigned long);

    DesktopKeys()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb") || qEnvironmentVariableIsEmpty("DISPLAY"))
            return;
        void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        void* xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!x11 || !xtst)
            return;
        auto open = reinterpret_cast<OpenDisplayFn>(dlsym(x11, "XOpenDisplay"));
        stringToKeysym_ = reinterpret_cast<StringToKeysymFn>(dlsym(x11, "XStringToKeysym"));
        keysymToKeycode_ = reinterpret_cast<KeysymToKeycodeFn>(dlsym(x11, "XKeysymToKeycode"));
        flush_ = reinterpret_cast<FlushFn>(dlsym(x11, "XFlush"));
        fakeKey_ = reinterpret_cast<FakeKeyFn>(dlsym(xtst, "XTestFakeKeyEvent"));
        if (open && stringToKeysym_ && keysymToKeycode_ && flush_ && fakeKey_)
            display_ = open(qgetenv("DISPLAY").constData());
    }
    void send(const char* keyName, bool press)
    {
        if (!display_)
            return;
        const unsigned char code = keysymToKeycode_(display_, stringToKeysym_(keyName));
        if (code == 0)
            return;
        // The server keeps the order of the events it is given.
        fakeKey_(display_, code, press ? 1 : 0, 0);
    }
    // Until the events came back and were handled.
    static void settle()
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 40)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    void* display_ = nullptr;
    StringToKeysymFn stringToKeysym_ = nullptr;
    KeysymToKeycodeFn keysymToKeycode_ = nullptr;
    FlushFn flush_ = nullptr;
    FakeKeyFn fakeKey_ = nullptr;
};

}  // namespace testsupport
