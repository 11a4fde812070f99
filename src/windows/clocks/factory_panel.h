#pragma once

#include <optional>

#include <QGroupBox>

#include "model/device_family.h"

class QComboBox;
class QPushButton;

namespace kl::state {
struct AppContext;
}

namespace kl::windows::clocks {

// The clock window's "Factory Tester" panel: the asset model the tester chose, the clock test,
// the back office's asset buttons, label printing and the factory's service buttons for the clock
// being edited (dealer texts, model variants, face-terminal defaults and proximity reader,
// direction mode). The window shows it only in the factory tester's build; its buttons work either
// way. It only raises the buttons' signals; the clock window runs them.
class FactoryPanel final : public QGroupBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FactoryPanel)

public:
    // Fills the asset model list from models.txt: "-Not set-" first, then every model.
    FactoryPanel(state::AppContext& app, QWidget* parent = nullptr);

    // The asset model as the combo shows it, typed or chosen.
    QString assetModel() const;
    void focusAssetModel();

    // Hides the service buttons no clock shows and shows "Configure Uface defaults" for a face
    // terminal.
    void showButtonsFor(std::optional<model::DeviceFamily> family);
    // The item value of the direction mode the combo shows; nothing for a typed text that
    // is none of its rows.
    std::optional<qint32> directionChoice() const;
    // The direction combo back on "-Not set-", "Set" disabled.
    void resetDirection();

signals:
    void testTimeClockClicked();
    void getAssetInfoClicked();
    void setAssetInfoClicked();
    void printClicked();
    void veldaVersionClicked();
    void factoryDefaultVersionClicked();
    void setModeClicked();
    void setExternalProxClicked();
    void setDirectionClicked();
    // One of the four model buttons: `model` is the variant it sets.
    void setR7ModelClicked(const QString& model);

private:
    QLayout* buildModelButtons();
    QWidget* buildDirection();
    void fillModels();
    void cboModel_Change();
    void cboDirection_Change();

    state::AppContext& m_app;
    QComboBox* m_cboModel = nullptr;
    QPushButton* m_cmdTestTimeClock = nullptr;
    QPushButton* m_cmdGetAssetInfo = nullptr;
    QPushButton* m_cmdSetAssetInfo = nullptr;
    QPushButton* m_cmdPrint = nullptr;
    QComboBox* m_cboDirection = nullptr;
    QPushButton* m_cmdSetDirection = nullptr;
    QPushButton* m_cmdSetMode = nullptr;
    // The service buttons that no clock shows once one is on view.
    QList<QPushButton*> m_hiddenWithClock;
};

} // namespace kl::windows::clocks
