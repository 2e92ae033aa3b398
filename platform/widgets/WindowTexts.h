// The texts of a window that a translation changes: its caption and the text of each of its labels.
#pragma once

#include <QString>
#include <functional>

class QWidget;

class WindowTexts {
public:
    // Sets the window's caption and each label's text to what translate gives for it; other controls
    // are left alone. A failing translation leaves its text as it was.
    static void Translate(QWidget* window, const std::function<QString(const QString&)>& translate);
};
