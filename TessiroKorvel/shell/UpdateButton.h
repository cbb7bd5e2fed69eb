#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace korvel {

class AppModel;
class ColorScheme;

// The panel's one big action: updates every TV now, shows the running update's step in
// place of its title, and under it the summary of the last update.
class UpdateButton : public QWidget
{
    Q_OBJECT
public:
    UpdateButton(AppModel& model, ColorScheme& scheme, QWidget* parent = nullptr);

    void refresh();
    QPushButton* button() const { return m_button; }
    QLabel* lastLabel() const { return m_last; }
    QString title() const;

private:
    AppModel& m_model;
    ColorScheme& m_scheme;
    QPushButton* m_button;
    class Face;
    Face* m_face;
    QLabel* m_last;
};

} // namespace korvel
