// The system's renderer: "soffice --headless --convert-to" with a profile folder of its own per run
// and a time limit, "lp" for printing, "xdg-open" for showing (a document that cannot be shown is
// refused with the program to install and the folder the file is in; the opener's exit status tells
// whether a program took it). Programs are run with argument vectors, never through a shell.
#pragma once

#include "platform/office/DocRenderer.h"
#include <QStringList>

namespace office {

class SystemDocRenderer : public DocRenderer {
public:
    bool canConvert() const override;
    bool canPrint() const override;
    void convert(const QString& source, const QString& target) override;
    void printPdf(const QString& pdf, const QString& printer) override;
    void show(const QString& document) override;

    // The text of 15121 when no converter is installed.
    static QString missingConverterText();
    int timeoutMs = 120000;

private:
    static QString program(const QString& name);
    // True unless the desktop's table of programs knows the file's kind and has no program for it.
    bool hasViewer(const QString& path) const;
};

}  // namespace office
