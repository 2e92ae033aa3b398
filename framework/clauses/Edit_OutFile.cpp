/*
 * Builds a label and a name box and ties them to an Edit_OutFilePresenter. Typed text goes to the
 * presenter at each change, and leaving the box or pressing Return calls NameLeft. In the other
 * direction, Changed runs sync, which refreshes the label text and the fonts but not the text of
 * the box.
 */
#include "framework/clauses/Edit_OutFile.h"
#include "framework/clauses/Edit_ClauseWidgets.h"
#include "framework/clauses/Edit_OutFilePresenter.h"
#include "platform/runtime/RuntimeError.h"
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

using W = Edit_ClauseWidgets;

Edit_OutFile::Edit_OutFile(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Edit_OutFile"));
    setProperty("controlType", QStringLiteral("Edit_OutFile"));
    resize(W::px(9990), W::px(4965));
    label1 = new QLabel(this);
    label1->setObjectName(QStringLiteral("label1"));
    W::place(label1, 360, 480, 2295, 375);
    fileName = new QLineEdit(this);
    fileName->setObjectName(QStringLiteral("fileName"));
    W::place(fileName, 2880, 480, 5895, 375);
    presenter_ = Edit_OutFilePresenter::create();
    presenter_->setParentFont(W::parentFontOf(this));
    // The presenter is shared and can outlive the widget, so the handler checks that the widget
    // still exists.
    QPointer<Edit_OutFile> self(this);
    presenter_->Changed.connect([self] {
        if (self)
            self->sync();
    });
    std::weak_ptr<Edit_OutFilePresenter> weak = presenter_;
    connect(fileName, &QLineEdit::textChanged, this, [weak](const QString& text) {
        if (const auto p = weak.lock())
            p->setFileName(text);
    });
    connect(fileName, &QLineEdit::editingFinished, this, [weak] {
        if (const auto p = weak.lock())
            p->NameLeft();
    });
}

void Edit_OutFile::sync()
{
    rt::runIgnoringErrors({
        [&] { label1->setText(presenter_->LabelText()); },
        [&] {
            const SSFontSpec spec = presenter_->parentFont();
            // Starts from the label's present font, so a name or size the parent font leaves unset
            // stays as it is.
            QFont f = label1->font();
            if (spec.Name)
                f.setFamily(*spec.Name);
            if (spec.Size && *spec.Size > 0)
                f.setPointSizeF(*spec.Size);
            label1->setFont(f);
            fileName->setFont(f);
        },
    });
}
