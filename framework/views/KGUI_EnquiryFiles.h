// Enquiry files (".enq"): an enquiry kept as the text of its first line and loaded again later.
// Saving may turn filter values into parameters, which are asked for at every load; the save dialog
// starts in the ini key QueryDir every time, the load dialog in the folder of the file loaded last.
//
// Headless: the save options dialog (frmSaveWhat) and the road that opens a loaded enquiry are
// hooks, installed by the window layer and replaced in tests.
#pragma once

#include "framework/core/KGUI_IEnquiryFiles.h"
#include "framework/views/KGUI_SaveWhatChoice.h"
#include <QString>
#include <functional>

class KGUI_EnquiryFiles : public KGUI_IEnquiryFiles {
public:
    // Shows the save options modally with one box per filter field; gives the choice.
    using SaveOptionsDialog = std::function<KGUI_SaveWhatChoice(const QVector<KGUI_SaveWhatChoice::Param>& params)>;
    // Opens an enquiry read from a file, titled with the file's base name, asking for its parameters.
    using Opener = std::function<void(const OP_DescriptionPtr& description, const QString& title)>;

    KGUI_EnquiryFiles();
    static std::shared_ptr<KGUI_EnquiryFiles> create() { return std::make_shared<KGUI_EnquiryFiles>(); }

    void setSaveOptionsDialog(SaveOptionsDialog dialog) { dialog_ = std::move(dialog); }
    void setOpener(Opener opener) { opener_ = std::move(opener); }

    // A blank name lets the user choose the file (Cancel: the dialog's silent cancel error). An
    // unreadable file or a first line that does not parse raises that error.
    void SelectAndLoadQuery2(const QString& fileName) override;
    // The user chooses the file (Cancel: silent); a window closed without OK saves nothing.
    void SaveQuery(const OP_DescriptionPtr& description) override;

    // The folder the next load dialog starts in; empty until the first load.
    const QString& LoadFolder() const { return loadFolder_; }

    // The enquiry with the filter items of the named fields holding a new parameter each in place of
    // their values, formed anew from its data, that fixed clause, its break-by and sort clauses.
    static OP_DescriptionPtr WithParameters(const OP_DescriptionPtr& description, const OP_ExpressionsPtr& fixed,
                                            const QStringList& fieldNames);

private:
    SaveOptionsDialog dialog_;
    Opener opener_;
    QString loadFolder_;
};
