#pragma once

#include <QWidget>

#include <functional>

class PrimaryButton;
class QVBoxLayout;
class AnimatedValue;

// The welcome screen: logo, title, promise, three feature rows and "Get started", which only calls the
// closure the owner passes in (the window completes onboarding with it; the settings page closes its
// sheet). Return presses "Get started". The centre column fades in and rises 8 px when the view is
// first shown (at once under Reduce Motion).
class OnboardingView : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingView(std::function<void()> onContinue, QWidget* parent = nullptr);

    PrimaryButton* continueButton() const { return m_button; }
    QWidget* centreColumn() const { return m_column; }
    QWidget* logoTile() const { return m_logo; }
    // How far the centre column stands below its resting place, and its opacity, as drawn now.
    qreal appearOffset() const;
    qreal appearOpacity() const;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyAppearance();

    std::function<void()> m_onContinue;
    PrimaryButton* m_button;
    QWidget* m_column;
    QWidget* m_logo;
    QVBoxLayout* m_columnHolder;
    AnimatedValue* m_progress;
    bool m_appeared = false;
};
