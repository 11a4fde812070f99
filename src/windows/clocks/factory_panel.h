#pragma once

#include <QGroupBox>

class QComboBox;
class QPushButton;

namespace kl::app {
struct AppContext;
}

namespace kl::windows::clocks {

// The clock window's "Factory Tester" panel: the asset model the tester chose, the clock test
// the back office's asset buttons and label printing. The window shows it only in the factory
// tester's build; its buttons work either way.
class FactoryPanel final : public QGroupBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FactoryPanel)

public:
    // Fills the asset model list from models.txt: "-Not set-" first, then every model.
    FactoryPanel(app::AppContext& app, QWidget* parent = nullptr);

    // The asset model as the combo shows it, typed or chosen.
    QString assetModel() const;
    void focusAssetModel();

signals:
    void testTimeClockClicked();
    void getAssetInfoClicked();
    void setAssetInfoClicked();
    void printClicked();

private:
    void fillModels();
    void cboModel_Change();

    app::AppContext& m_app;
    QComboBox* m_cboModel = nullptr;
    QPushButton* m_cmdTestTimeClock = nullptr;
    QPushButton* m_cmdGetAssetInfo = nullptr;
    QPushButton* m_cmdSetAssetInfo = nullptr;
    QPushButton* m_cmdPrint = nullptr;
};

} // namespace kl::windows::clocks
