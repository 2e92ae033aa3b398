// The user control "Orvo2.Edit_OutFile" (9990 x 4965 twips): the label label1 with the parameter's
// file type and the name box fileName. Its logic is Edit_OutFilePresenter.
#pragma once

#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class Edit_OutFilePresenter;

class Edit_OutFile : public QWidget {
public:
    explicit Edit_OutFile(QWidget* parent = nullptr);

    const std::shared_ptr<Edit_OutFilePresenter>& presenter() const { return presenter_; }

    QLabel* label1;
    QLineEdit* fileName;

private:
    void sync();

    std::shared_ptr<Edit_OutFilePresenter> presenter_;
};
