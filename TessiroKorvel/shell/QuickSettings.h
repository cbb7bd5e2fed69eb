#pragma once

#include "TessiroKorvel/model/DeckCard.h"
#include "TessiroKorvel/model/PrivacyMode.h"

#include <QWidget>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QGridLayout;
class QLabel;

namespace korvel {

class AppModel;
class ChipButton;
class ColorScheme;

// Four settings changed from the panel: a chip per deck card, how often dashboards are
// redrawn, how much guests see of each event, and whether the schedule runs by itself.
// Every change goes straight into the model's settings, which saves and follows it up.
class QuickSettings : public QWidget
{
    Q_OBJECT
public:
    static constexpr int refreshChoices[] = { 15, 30, 60, 120, 240 };

    QuickSettings(AppModel& model, ColorScheme& scheme, QWidget* parent = nullptr);

    void refresh();
    // The symbol of a deck card's chip: its plain kind's, else its style's.
    static QString chipSymbol(const DeckCard& card);
    // "15 min", "1 hr".
    static QString refreshLabel(int minutes);
    static QString privacyLabel(PrivacyMode mode);

    const std::vector<ChipButton*>& chips() const { return m_chips; }
    QButtonGroup* refreshGroup() const { return m_refresh; }
    QButtonGroup* privacyGroup() const { return m_privacy; }
    QCheckBox* autoSwitch() const { return m_auto; }

private:
    void setCardEnabled(size_t position, bool on);
    void restyle();

    AppModel& m_model;
    ColorScheme& m_scheme;
    QGridLayout* m_grid;
    std::vector<ChipButton*> m_chips;
    QButtonGroup* m_refresh;
    QButtonGroup* m_privacy;
    QCheckBox* m_auto;
    std::vector<QLabel*> m_captions;
};

} // namespace korvel
