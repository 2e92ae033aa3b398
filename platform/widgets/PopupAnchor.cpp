/*
 * Keeps one optional point that scopes set and restore in nesting order, falling back to the mouse
 * pointer.
 */
#include "platform/widgets/PopupAnchor.h"

#include <QCursor>

namespace {

std::optional<QPoint>& anchor()
{
    static std::optional<QPoint> at;
    return at;
}

}  // namespace

PopupAnchor::Scope::Scope(const QPoint& global) : saved_(anchor()) { anchor() = global; }

PopupAnchor::Scope::~Scope() { anchor() = saved_; }

QPoint PopupAnchor::Position() { return anchor().value_or(QCursor::pos()); }
