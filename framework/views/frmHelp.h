// The tips window: a sizable tool window with one rich-text box that shows the active window's tips
// while tips are on. Its timer asks the active window for its tips every 800 ms and sets the box only
// when the text changed; a window whose fields give no tips shows its help page (the page of its help
// topic), and one without either shows "No tips available". Escape unloads it (tips
// stay on, the idle routine loads it again); closing it with its close box switches tips off. Its
// placement is remembered from one load to the next.
#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

class QTextBrowser;

class frmHelp : public QWidget {
    Q_OBJECT
public:
    // Loads the window (not shown): the remembered placement, then Reposition.
    explicit frmHelp(QWidget* owner = nullptr);
    ~frmHelp() override;

    static constexpr int kInterval = 800;

    // The bottom right corner of the main window, 100 twips in from its edges.
    void Reposition();
    // Closes the window for good (as Escape does): tips stay on.
    void Unload();

    QTextBrowser* txt() const { return txt_; }
    // The tips text shown last (before its line breaks were marked).
    const QString& ShownText() const { return shown_; }
    int Interval() const { return Timer1.interval(); }

    // The placement kept between loads (pixels; zero until the first unload).
    struct Placement {
        int Top = 0;
        int Left = 0;
        int Height = 0;
        int Width = 0;
    };
    static Placement Remembered();
    static void setRemembered(const Placement& placement);

public Q_SLOTS:
    // One tick: the active window's tips into the box; shows the window while tips are on.
    void Timer1_Timer();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showTips(const QString& rtf);

    QTextBrowser* txt_;
    QTimer Timer1;
    QString shown_;
    bool unloading_ = false;
};
