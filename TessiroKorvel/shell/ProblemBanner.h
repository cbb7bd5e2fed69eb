#pragma once

#include <QWidget>

class QLabel;

namespace korvel {

class ColorScheme;

// The warning strip near the top of the panel: a missing permission or a screen's last
// error, shown character for character, at most three lines.
class ProblemBanner : public QWidget
{
    Q_OBJECT
public:
    explicit ProblemBanner(ColorScheme& scheme, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    QLabel* label() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void restyle();
    void fit();

    ColorScheme& m_scheme;
    QLabel* m_icon;
    QLabel* m_text;
    QString m_full;
};

} // namespace korvel
