#pragma once

#include "TessiroKorvel/model/WebSlide.h"

#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QToolButton;
class QWebEngineView;

namespace korvel {

class SignInPage;
class WebProfile;

// A small browser in which the user signs in to a web-page card's site (or follows a
// sign-in link from an e-mail). It shares the program's browser profile, so the
// sign-in carries over to every later drawing of the cards. Closing it draws nothing
// and changes no setting.
class SignInWindow : public QWidget
{
    Q_OBJECT

public:
    SignInWindow(const WebProfile& profile, std::optional<WebSlide> slide, QWidget* parent = nullptr);

    // The page may be renamed or removed while the window is open.
    void setSlide(std::optional<WebSlide> slide);
    // Loads typed text, "https://" put in front when it has no scheme; does nothing
    // for text that is no web address.
    void go(const QString& typed);

    SignInPage* page() const { return m_page; }
    QLineEdit* addressField() const { return m_address; }
    QString noteText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateNote();

    std::optional<WebSlide> m_slide;
    SignInPage* m_page;
    QToolButton* m_back;
    QToolButton* m_reload;
    QLineEdit* m_address;
    QProgressBar* m_spinner;
    QLabel* m_note;
    QWebEngineView* m_view = nullptr;
};

} // namespace korvel
