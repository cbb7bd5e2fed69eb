#pragma once

#include <QAbstractButton>

namespace korvel {

class ColorScheme;

// A small toggle tile: a symbol over a caption, teal while on.
class ChipButton : public QAbstractButton
{
    Q_OBJECT
public:
    ChipButton(ColorScheme& scheme, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    const QString& symbol() const { return m_symbol; }

    QSize sizeHint() const override { return { 80, 42 }; }
    QSize minimumSizeHint() const override { return { 10, 42 }; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ColorScheme& m_scheme;
    QString m_symbol;
};

} // namespace korvel
