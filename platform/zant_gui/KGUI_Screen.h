// The screen object of the run time: the mouse pointer shown over every window of the program.
#pragma once

#include "platform/runtime/Object.h"
#include <functional>
#include <memory>

class KGUI_Screen : public rt::Object {
public:
    int MousePointer() const { return pointer_; }
    // Stores the pointer and hands it to the applier that the desktop installs (none headless).
    void setMousePointer(int pointer);
    void setPointerApplier(std::function<void(int)> applier) { applier_ = std::move(applier); }

    QString className() const override { return QStringLiteral("Screen"); }

private:
    int pointer_ = 0;
    std::function<void(int)> applier_;
};

using KGUI_ScreenPtr = std::shared_ptr<KGUI_Screen>;
