#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace korvel {

class ColorScheme;

// Stands where the screen cards would be while no screen is set up, and offers the way there.
class EmptyScreens : public QWidget
{
    Q_OBJECT
public:
    EmptyScreens(ColorScheme& scheme, std::function<void()> openSettings, QWidget* parent = nullptr);

    QPushButton* button() const { return m_button; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    ColorScheme& m_scheme;
    QLabel* m_title;
    QLabel* m_text;
    QPushButton* m_button;
};

} // namespace korvel
