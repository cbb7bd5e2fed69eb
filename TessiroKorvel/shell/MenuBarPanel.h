#pragma once

#include "TessiroKorvel/shell/ScreenCard.h"
#include "platform/Moment.h"

#include <QUuid>
#include <QWidget>
#include <map>
#include <optional>

class QLabel;
class QPushButton;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace korvel {

class AppModel;
class ColorScheme;
class EmptyScreens;
class ProblemBanner;
class QuickSettings;
class UpdateButton;
class UpdateCheck;
class WindowRegistry;

// The program's everyday face, dropping from the tray icon (or a window of its own where
// there is no tray): a status line, the current problem, one card per screen, the notice of
// a newer release, the update button, the quick settings, and Preview, Settings and Quit.
// Everything it shows is read from the model and the release check; it is brought up to
// date whenever they change and at every minute.
class MenuBarPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int panelWidth = 380;

    MenuBarPanel(
        AppModel& model, UpdateCheck& updates, WindowRegistry& windows, ColorScheme& scheme, QWidget* parent = nullptr);
    ~MenuBarPanel() override;

    // Which screens show the warning dot; the model's Apple TV link states unless told otherwise.
    void setLinkFailed(ScreenCard::LinkFailed linkFailed);
    // The dot's rule: the model's Apple TV link keeps a failed state for the screen.
    static bool appleTVLinkFailed(const AppModel& model, const QUuid& screenID);
    // Brings every text up to date for `now` (the model's time when none).
    void refresh(std::optional<Moment> now = std::nullopt);

    // "2 screens · next at 07:30"
    static QString statusLine(const AppModel& model, Moment now);
    static std::optional<QString> problemText(const AppModel& model);

    QLabel* statusLabel() const { return m_status; }
    ProblemBanner* banner() const { return m_banner; }
    EmptyScreens* emptyScreens() const { return m_empty; }
    std::vector<ScreenCard*> cards() const;
    QPushButton* updateNotice() const { return m_notice; }
    UpdateButton* updateButton() const { return m_update; }
    QToolButton* quickToggle() const { return m_quickToggle; }
    QuickSettings* quickSettings() const { return m_quick; }
    QPushButton* previewButton() const { return m_previewButton; }
    QPushButton* settingsButton() const { return m_settingsButton; }
    QPushButton* quitButton() const { return m_quit; }

signals:
    void quitRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();
    void scheduleMinute();
    void openWindow(const QString& id, const QString& route = QString());

    AppModel& m_model;
    UpdateCheck& m_updates;
    WindowRegistry& m_windows;
    ColorScheme& m_scheme;
    ScreenCard::LinkFailed m_linkFailed;
    QLabel* m_icon;
    QLabel* m_title;
    QLabel* m_status;
    ProblemBanner* m_banner;
    EmptyScreens* m_empty;
    QWidget* m_cardsBox;
    QVBoxLayout* m_cardsColumn;
    std::vector<ScreenCard*> m_cards;
    QPushButton* m_notice;
    UpdateButton* m_update;
    QToolButton* m_quickToggle;
    QuickSettings* m_quick;
    QPushButton* m_previewButton;
    QPushButton* m_settingsButton;
    QPushButton* m_quit;
    QTimer* m_minute;
};

} // namespace korvel
