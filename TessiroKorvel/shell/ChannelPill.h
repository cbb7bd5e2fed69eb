#pragma once

#include "TessiroKorvel/model/Channel.h"
#include "TessiroKorvel/model/Screen.h"

#include <QToolButton>
#include <optional>

namespace korvel {

class AppModel;
class ColorScheme;

// The channel a screen shows, on a pill whose menu shows another channel on it at once.
class ChannelPill : public QToolButton
{
    Q_OBJECT
public:
    ChannelPill(AppModel& model, ColorScheme& scheme, QWidget* parent = nullptr);

    void setChannel(const Screen& screen, const std::optional<Channel>& current);

private:
    void restyle();
    void choose(const QUuid& channelID);

    AppModel& m_model;
    ColorScheme& m_scheme;
    Screen m_screen;
    std::optional<Channel> m_current;
};

} // namespace korvel
