// The user control "Orvo2.Edit_ListOfValues" (5550 x 5850 twips): one data grid LstFrom that fills
// the control; its logic is Edit_ListOfValuesPresenter.
#pragma once

#include <QWidget>
#include <memory>

class SSDBGridWidget;
class Edit_ListOfValuesPresenter;

class Edit_ListOfValues : public QWidget {
public:
    explicit Edit_ListOfValues(QWidget* parent = nullptr);
    ~Edit_ListOfValues() override;

    const std::shared_ptr<Edit_ListOfValuesPresenter>& presenter() const { return presenter_; }
    SSDBGridWidget* LstFrom() const { return lstFrom_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut();

    SSDBGridWidget* lstFrom_;
    std::shared_ptr<Edit_ListOfValuesPresenter> presenter_;
};
