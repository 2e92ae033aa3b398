/*
 * Builds the text control at its design size and keeps the inner box, which hWnd hands out,
 * stretched over the whole control on each resize.
 */
#include "framework/views/TextBox1.h"
#include <QPlainTextEdit>
#include <QResizeEvent>

TextBox1::TextBox1(QWidget* parent) : KGUI_TextControl(QStringLiteral("TextBox1"), parent)
{
    setObjectName(QStringLiteral("TextBox1"));
    // Design size 3675 x 480 twips.
    resize(245, 32);
    if (parent)
        InitProperties();
}

QWidget* TextBox1::hWnd() const { return txt(); }

void TextBox1::resizeEvent(QResizeEvent* event)
{
    txt()->setGeometry(0, 0, event->size().width(), event->size().height());
    KGUI_TextControl::resizeEvent(event);
}
