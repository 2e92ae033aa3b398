// Where a pop-up menu opens: at the mouse pointer, or, while a key has asked for the menu of
// something on the screen (the menu key on a list's row), at that thing.
#pragma once

#include <QPoint>
#include <optional>

class PopupAnchor {
public:
    // While it lives, pop-up menus open at `global` (screen co-ordinates).
    class Scope {
    public:
        explicit Scope(const QPoint& global);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::optional<QPoint> saved_;
    };

    // The point of the innermost scope, else the mouse pointer's.
    static QPoint Position();
};
