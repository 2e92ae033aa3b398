// What the user controls TextBox1 and TextButton share: a thin wrapper around the multi-line text box
// `txt`. Every property passes through to txt, and txt's events are raised again as the control's own,
// their arguments by reference so that a handler can change them (KeyAscii = 0 drops a character).
// txt losing the focus raises Change; typing raises nothing, and DataChanged tells whether the text
// changed. Properties carry their old names, so that code driving controls by property name reaches
// them; lengths in the events are twips. Texts use CR LF line ends, as the stored data does.
#pragma once

#include <QFont>
#include <QVariantMap>
#include <QWidget>
#include <cstdint>

class QPlainTextEdit;

class KGUI_TextControl : public QWidget {
    Q_OBJECT
    Q_PROPERTY(quint32 BackColor READ BackColor WRITE setBackColor)
    Q_PROPERTY(quint32 ForeColor READ ForeColor WRITE setForeColor)
    Q_PROPERTY(bool Enabled READ TextEnabled WRITE setTextEnabled)
    Q_PROPERTY(QFont Font READ Font WRITE setTextFont)
    Q_PROPERTY(short BorderStyle READ BorderStyle WRITE setBorderStyle)
    Q_PROPERTY(bool Locked READ Locked WRITE setLocked)
    Q_PROPERTY(QString Text READ Text WRITE setText)
    Q_PROPERTY(QString SelText READ SelText WRITE setSelText)
    Q_PROPERTY(int SelStart READ SelStart WRITE setSelStart)
    Q_PROPERTY(int SelLength READ SelLength WRITE setSelLength)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE setMaxLength)
    Q_PROPERTY(QString ToolTipText READ ToolTipText WRITE setToolTipText)
    Q_PROPERTY(bool DataChanged READ DataChanged WRITE setDataChanged)

public:
    // The old system colours: window background and window text.
    static constexpr std::uint32_t vbWindowBackground = 0x80000005u;
    static constexpr std::uint32_t vbWindowText = 0x80000008u;

    ~KGUI_TextControl() override;

    // The control's type name ("TextBox1", "TextButton").
    QString controlType() const { return property("controlType").toString(); }
    QPlainTextEdit* txt() const { return txt_; }

    std::uint32_t BackColor() const { return backColor_; }
    void setBackColor(std::uint32_t colour);
    std::uint32_t ForeColor() const { return foreColor_; }
    void setForeColor(std::uint32_t colour);
    bool TextEnabled() const;
    void setTextEnabled(bool enabled);
    QFont Font() const;
    void setTextFont(const QFont& font);
    short BorderStyle() const { return borderStyle_; }
    void setBorderStyle(short style);
    bool Locked() const;
    void setLocked(bool locked);
    QString Text() const;
    void setText(const QString& text);
    QString SelText() const;
    void setSelText(const QString& text);
    int SelStart() const;
    void setSelStart(int start);
    int SelLength() const;
    void setSelLength(int length);
    int MaxLength() const { return maxLength_; }
    void setMaxLength(int length);
    QString ToolTipText() const;
    void setToolTipText(const QString& text);
    // Written without being announced as a changed property.
    bool DataChanged() const { return dataChanged_; }
    void setDataChanged(bool changed) { dataChanged_ = changed; }

    void Refresh();
    void SetFocus();
    // Has no effect: the container sizes the control.
    void Size(double width, double height);

    // A new control takes the container's font name and size for txt.
    void InitProperties();
    // The saved properties, in the old order with the old defaults; Font defaults to the container's.
    void ReadProperties(const QVariantMap& bag);
    QVariantMap WriteProperties() const;

Q_SIGNALS:
    void Click();
    void DblClick();
    void KeyDown(short& KeyCode, short& Shift);
    void KeyPress(short& KeyAscii);
    void KeyUp(short& KeyCode, short& Shift);
    void MouseDown(short& Button, short& Shift, float& X, float& Y);
    void MouseMove(short& Button, short& Shift, float& X, float& Y);
    void MouseUp(short& Button, short& Shift, float& X, float& Y);
    void Change();
    // A property written by code, by its old name.
    void PropertyChanged(const QString& name);

protected:
    // Subclasses give txt its design font and then, inside a container, call InitProperties.
    KGUI_TextControl(const QString& controlType, QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool keyEvent(QEvent* event);
    bool mouseEvent(QEvent* event);
    void onTextChanged();
    QFont ambientFont() const;
    // Positions in the CR LF text and in txt's own text (one character per line end).
    int toOuter(int inner) const;
    int toInner(int outer) const;

    QPlainTextEdit* txt_;
    std::uint32_t backColor_ = vbWindowBackground;
    std::uint32_t foreColor_ = vbWindowText;
    short borderStyle_ = 1;
    int maxLength_ = 0;
    bool dataChanged_ = false;
    bool initialised_ = false;  // the container's font taken or saved properties read
    bool afterDblClick_ = false;  // the release that ends a double click is no click
    bool settingText_ = false;
};
