// The user control "Orvo2.Edit_Infiles" (9990 x 4965 twips): drive box Drive1, folder list Dir1,
// file list File1 (several files may be marked), "Files &selected:" with FileNames, which also takes
// typed paths, and "Files of type:" with the read-only FileType. F5 reads the folder again. Its logic is
// Edit_InfilesPresenter.
#pragma once

#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class Edit_InfilesPresenter;

class Edit_Infiles : public QWidget {
public:
    explicit Edit_Infiles(QWidget* parent = nullptr);

    const std::shared_ptr<Edit_InfilesPresenter>& presenter() const { return presenter_; }

    QComboBox* Drive1;
    QListWidget* Dir1;
    QListWidget* File1;
    QLabel* lblNames;
    QLineEdit* FileNames;
    QLabel* LblType;
    QLineEdit* FileType;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Reads the names typed into the box; a refusal is reported and the box keeps the focus.
    void readTyped();
    void sync();
    void layOut();
    void fitTypeBox();

    std::shared_ptr<Edit_InfilesPresenter> presenter_;
    bool syncing_ = false;
};
