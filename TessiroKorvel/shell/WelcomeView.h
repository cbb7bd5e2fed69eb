#pragma once

#include <QWidget>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;

namespace korvel {

class ColorScheme;
class KeyValueStore;
class OpenAtLogin;
class WindowRegistry;

// Greets a first-time user: what the program does, three steps into the settings, and the
// switch that opens the program at login. Once shown, the program never opens it by itself
// again ("welcome.shown").
class WelcomeView : public QWidget
{
    Q_OBJECT
public:
    static inline const QString shownKey = QStringLiteral("welcome.shown");

    // Without `login` the switch is left out; without a settings window, the steps.
    WelcomeView(WindowRegistry& windows, std::shared_ptr<KeyValueStore> defaults, OpenAtLogin* login,
        ColorScheme& scheme, QWidget* parent = nullptr);

    QCheckBox* loginSwitch() const { return m_atLogin; }
    QLabel* loginNote() const { return m_note; }
    const std::vector<QPushButton*>& steps() const { return m_steps; }
    QPushButton* getStarted() const { return m_start; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void go(const QString& route);
    void loginChanged(bool on);
    void showNote(const std::optional<QString>& note);

    WindowRegistry& m_windows;
    std::shared_ptr<KeyValueStore> m_defaults;
    OpenAtLogin* m_login;
    ColorScheme& m_scheme;
    std::vector<QPushButton*> m_steps;
    QCheckBox* m_atLogin;
    QLabel* m_note;
    QPushButton* m_start;
};

} // namespace korvel
