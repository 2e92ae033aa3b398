// The tips contract: a window or control that can explain itself gives its tips as rich text (RTF).
// The class's own answer is an empty text.
#pragma once

#include <QString>

class KGUI_IGetTips {
public:
    virtual ~KGUI_IGetTips() = default;
    virtual QString GetTips() { return QString(); }
};
