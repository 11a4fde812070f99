#pragma once

#include <vector>

#include "model/data_records.h"
#include "windows/settings_window.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace kl::windows::regions {

// "Region Mapping": the list of region names, each mapped to one Site.Clock, kept in
// Regions.txt in the program folder. Adding and deleting change a working copy; Save (and
// Yes to the close question) replaces Regions.txt with it and reloads the region table, so
// what the window shows after a save is what the file holds.
class frmRegionSettings final : public SettingsWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmRegionSettings)

public:
    // Loads the window: reads Regions.txt into the region table and lists it.
    explicit frmRegionSettings(state::AppContext& app, QWidget* parent = nullptr);

    int helpTopic() const override;

    // The working copy, deleted regions included (their Kept is false).
    const std::vector<model::RegionRecord>& workingRegions() const { return m_working; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildProfileFrame();
    QWidget* buildNewRegionPanel();
    void subLoadSettings();
    void subFillRegionList();
    void cboSortBy_Click();
    void imgAddRegion_Click();
    void cmdCancel_Click();
    void cmdSave_Click();
    void imgDelRegion_Click();
    void imgSave_Click();
    void markRegionsChanged();
    bool saveSettings() override;
    QString saveQuestionTitle() const override;

    std::vector<model::RegionRecord> m_working;
    // Regions.txt was there but could not be read (in use, no permission): the working copy
    // does not hold its regions.
    bool m_regionsUnread = false;
    QListWidget* m_lstRegions = nullptr;
    QComboBox* m_cboSortBy = nullptr;
    QStackedWidget* m_regionStack = nullptr;
    QWidget* m_frameNewRegion = nullptr;
    QLineEdit* m_txtRegion = nullptr;
    QLineEdit* m_txtSite = nullptr;
    QLineEdit* m_txtClock = nullptr;
    QPushButton* m_imgSave = nullptr;
};

} // namespace kl::windows::regions
