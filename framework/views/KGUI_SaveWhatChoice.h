// What the save options dialog (frmSaveWhat) asks when an enquiry is saved to a file: keep every
// filter value, or turn the checked filter fields into parameters asked for at each load.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

struct KGUI_SaveWhatChoice {
    // One filter field: its caption, the variable's name, and whether it becomes a parameter.
    struct Param {
        QString Caption;
        QString Tag;
        bool Checked = false;
    };

    bool OKPressed = false;
    bool Save_WithParams = false;  // false: Save_All
    QVector<Param> Params;

    // The fields that become parameters: the checked ones, and only with Save_WithParams.
    QStringList ParameterTags() const
    {
        QStringList tags;
        if (Save_WithParams)
            for (const Param& p : Params)
                if (p.Checked)
                    tags << p.Tag;
        return tags;
    }
};
