#pragma once

#include <optional>

#include <QGroupBox>

#include "model/device_family.h"

class QComboBox;
class QPushButton;

namespace kl::windows::clocks {

// The "Factory Tester" panel of the clock profile: the factory's service buttons for the
// clock being edited (dealer texts, model variants, face-terminal defaults and proximity
// reader, direction mode). It only raises the buttons' signals; the clock window runs them.
class FactoryPanel final : public QGroupBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FactoryPanel)

public:
    explicit FactoryPanel(QWidget* parent = nullptr);

    // Hides the buttons no clock shows and shows "Configure Uface defaults" for a face
    // terminal.
    void showButtonsFor(std::optional<comms::DeviceFamily> family);
    // The item value of the direction mode the combo shows; nothing for a typed text that
    // is none of its rows.
    std::optional<qint32> directionChoice() const;
    // The direction combo back on "-Not set-", "Set" disabled.
    void resetDirection();

signals:
    void veldaVersionClicked();
    void factoryDefaultVersionClicked();
    void setModeClicked();
    void setExternalProxClicked();
    void setDirectionClicked();
    // One of the four model buttons: `model` is the variant it sets.
    void setR7ModelClicked(const QString& model);

private:
    QPushButton* button(const QString& caption, const QString& name, const QString& style);
    void cboDirection_Change();

    QComboBox* m_cboDirection = nullptr;
    QPushButton* m_cmdSetDirection = nullptr;
    QPushButton* m_cmdSetMode = nullptr;
    // The buttons that no clock shows once one is on view.
    QList<QPushButton*> m_hiddenWithClock;
};

} // namespace kl::windows::clocks
