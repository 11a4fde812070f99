/*
 * Builds the Repeat Settings window: the general switches, then the continuous, periodic and daily
 * frames side by side, each with a checkable list of commands. Which commands are ticked lives in
 * m_ticks, not in the widgets: subLoadSettings derives the offered rows and ticks from the
 * decrypted command profile and the stored lists, fillList makes the rows, showTicks copies
 * m_ticks onto them, and list_Click updates m_ticks through the list rules after each user tick.
 * Stored times and lists that cannot be read are held as text in m_keptTimes and m_keptLists and
 * written back unchanged until the user edits that part. Save validates a copy, then the live
 * settings.
 */
#include "windows/schedule_settings/frmRepeatSettings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "app/help_topics.h"
#include "platform/dialogs.h"
#include "settings/command_names.h"
#include "settings/scrambler.h"
#include "state/app_context.h"
#include "windows/schedule_settings/form_helpers.h"

namespace kl::windows::schedule_settings {

using namespace Qt::StringLiterals;
using settings_tools::RepeatList;
namespace Style = platform::MsgBoxStyle;

namespace {

// Each list item carries its command code under this role; the item's text is only the command's
// display name.
constexpr int CodeRole = Qt::UserRole;
// The iteration order for every per-list loop; each value cast to size_t indexes m_lists, m_ticks
// and m_keptLists.
constexpr std::array AllLists = {settings_tools::RepeatList::Continuous,
                                 settings_tools::RepeatList::Periodic,
                                 settings_tools::RepeatList::Daily};

QGroupBox* frame(const QString& name, const QString& caption, QLayout* layout) {
    auto* box = named<QGroupBox>(name, caption);
    QFont font(u"Verdana"_s);
    font.setBold(true);
    font.setPointSizeF(9.75);
    // A font set on the group box is inherited by its child widgets that set none of their own, so
    // the whole frame uses it.
    box->setFont(font);
    box->setLayout(layout);
    return box;
}

// A period box with its "triggered every ..." label beside it.
QLayout* periodRow(QLineEdit* box, const QString& labelName, const QString& label) {
    auto* row = new QHBoxLayout;
    row->addWidget(box);
    row->addWidget(named<QLabel>(labelName, label), 1);
    return row;
}

} // namespace

frmRepeatSettings::frmRepeatSettings(state::AppContext& app, QWidget* parent)
    : SettingsWindow(app, u"frmRepeatSettings"_s, u"Repeat Mode Settings"_s, parent) {
    LoadingScope loading(*this);
    setWindowTitle(u"Repeat Settings"_s);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildHeaderBand(u"Cancel"_s, true));
    m_cmdSave->setToolTip(u"Save"_s);
    layout->addWidget(buildProfileFrame());
    auto* events = new QHBoxLayout;
    events->addWidget(buildContinuousFrame());
    events->addWidget(buildPeriodicFrame());
    events->addWidget(buildDailyFrame());
    layout->addLayout(events, 1);
    applyWindowColours();
    connectReactions();
    subLoadSettings();
}

int frmRepeatSettings::helpTopic() const {
    return app::HtmlHelpContexts::frmRepeatSettings;
}

QWidget* frmRepeatSettings::buildProfileFrame() {
    m_chbRepeatEnable = named<QCheckBox>(u"chbRepeatEnable"_s, u"Repeat Enabled"_s);
    m_chbEmployeeTxtUpdateEnable =
        named<QCheckBox>(u"chbEmployeeTxtUpdateEnable"_s, u"Only upload file(s) if changed"_s);
    auto* row = new QHBoxLayout;
    row->addWidget(m_chbRepeatEnable);
    row->addWidget(m_chbEmployeeTxtUpdateEnable);
    row->addStretch(1);
    return frame(u"frameProfile"_s, u"General Settings"_s, row);
}

QListWidget* frmRepeatSettings::commandList(const QString& name, const QString& toolTip) {
    auto* list = named<QListWidget>(name);
    list->setToolTip(toolTip);
    return list;
}

QWidget* frmRepeatSettings::buildContinuousFrame() {
    m_txtContinousPeriod = named<QLineEdit>(u"txtContinousPeriod"_s);
    // One character, so a single digit of seconds when only digits are typed.
    m_txtContinousPeriod->setMaxLength(1);
    m_lists[size_t(settings_tools::RepeatList::Continuous)] =
        commandList(u"lstContinuousRepeatCommands"_s, u"Continuous Events"_s);
    auto* column = new QVBoxLayout;
    column->addLayout(
        periodRow(m_txtContinousPeriod, u"lblTitle1"_s, u"triggered every seconds"_s));
    column->addWidget(m_lists[size_t(settings_tools::RepeatList::Continuous)], 1);
    return frame(u"frameCont"_s, u"Continuous Events"_s, column);
}

QWidget* frmRepeatSettings::buildPeriodicFrame() {
    m_txtRepeatPeriod = named<QLineEdit>(u"txtRepeatPeriod"_s);
    // Five characters, so at most 99999 minutes when only digits are typed.
    m_txtRepeatPeriod->setMaxLength(5);
    m_txtRepeatPeriod->setToolTip(u"Every --- minutes the following commands will be performed"_s);
    m_lists[size_t(settings_tools::RepeatList::Periodic)] =
        commandList(u"lstPeriodicRepeatCommands"_s, u"Periodic Events"_s);
    auto* column = new QVBoxLayout;
    column->addLayout(periodRow(m_txtRepeatPeriod, u"lblTitle0"_s, u"triggered every minutes"_s));
    column->addWidget(m_lists[size_t(settings_tools::RepeatList::Periodic)], 1);
    return frame(u"FramePeriodic"_s, u"Periodic Events"_s, column);
}

QWidget* frmRepeatSettings::buildDailyFrame() {
    auto* times = new QGridLayout;
    for (int n = 0; n < 6; ++n) {
        QTimeEdit* picker = named<QTimeEdit>(indexed("dteRepeatTime", n));
        picker->setDisplayFormat(u"HH:mm"_s);
        picker->setToolTip(u"At this time the following commands will be performed"_s);
        m_dteRepeatTime[size_t(n)] = picker;
        m_chbDailyTriggerAt[size_t(n)] = named<QCheckBox>(indexed("chbDailyTriggerAt", n));
        // Slots 0 to 2 in the left column, 3 to 5 in the right.
        const int row = n % 3;
        // Each slot takes two grid columns, picker then checkbox; for n = 4 the picker goes to row
        // 1, column 2 and its checkbox to column 3.
        const int column = (n / 3) * 2;
        times->addWidget(picker, row, column);
        times->addWidget(m_chbDailyTriggerAt[size_t(n)], row, column + 1);
    }
    m_lists[size_t(settings_tools::RepeatList::Daily)] =
        commandList(u"lstRepeatTimedCommands"_s, u"Daily Events"_s);
    auto* column = new QVBoxLayout;
    column->addLayout(times);
    column->addWidget(m_lists[size_t(settings_tools::RepeatList::Daily)], 1);
    return frame(u"frameDaily"_s, u"Daily Events"_s, column);
}

void frmRepeatSettings::connectReactions() {
    connect(m_cmdSave, &QPushButton::clicked, this, &frmRepeatSettings::cmdSave_Click);
    connect(m_cmdCloseSettings, &QPushButton::clicked, this,
            &frmRepeatSettings::cmdCloseSettings_Click);
    for (QCheckBox* box : {m_chbRepeatEnable, m_chbEmployeeTxtUpdateEnable})
        connect(box, &QCheckBox::toggled, this, [this] { markChanged(); });
    for (size_t n = 0; n < 6; ++n) {
        // Editing a time drops any kept unreadable text for that slot, so readForm then writes the
        // picker's time instead.
        connect(m_dteRepeatTime[n], &QTimeEdit::timeChanged, this, [this, n] {
            // Skipped during loading, because subLoadSettings sets times, ticks and picker states
            // itself and keeps the unreadable texts it found.
            if (formLoading())
                return;
            markChanged();
            m_keptTimes[n].clear();
        });
        connect(m_chbDailyTriggerAt[n], &QCheckBox::toggled, this, [this, n](bool on) {
            if (formLoading())
                return;
            markChanged();
            // A slot's picker is editable only while its checkbox is ticked.
            m_dteRepeatTime[n]->setEnabled(on);
        });
    }
    auto* keys = new NumberKeyFilter(this, [this] { markChanged(); });
    keys->watch(m_txtContinousPeriod);
    keys->watch(m_txtRepeatPeriod);
    // itemChanged also fires when the code sets a check state, which is why list_Click ignores
    // calls made during loading.
    for (settings_tools::RepeatList list : AllLists)
        connect(m_lists[size_t(list)], &QListWidget::itemChanged, this,
                [this, list](QListWidgetItem* item) { list_Click(list, item); });
}

void frmRepeatSettings::subLoadSettings() {
    LoadingScope loading(*this);
    const model::SettingsRecord& s = m_app.settings;
    tick(m_chbRepeatEnable, s.RepeatEnabled);
    tick(m_chbEmployeeTxtUpdateEnable, s.UpdateEmployeeTxtEnabled);
    m_txtContinousPeriod->setText(s.RepeatContMin);
    m_txtRepeatPeriod->setText(s.RepeatMin);
    for (size_t n = 0; n < 6; ++n) {
        const QTime time = QTime::fromString(s.RepeatProfileTime[n], u"HH:mm"_s);
        // A stored text that fails HH:mm parsing, for example "25:99", is kept as text and the
        // picker shows 00:00; a readable time clears the kept text.
        m_keptTimes[n] = time.isValid() ? QString() : s.RepeatProfileTime[n];
        m_dteRepeatTime[n]->setTime(time.isValid() ? time : QTime(0, 0));
        tick(m_chbDailyTriggerAt[n], s.RepeatProfileEnabled[n]);
        m_dteRepeatTime[n]->setEnabled(s.RepeatProfileEnabled[n]);
    }
    const QString profile =
        settings::strDecryptXOR(m_app.reporter, m_app.keys.ScramblerKey, s.Commands);
    const auto rows = settings_tools::offeredRepeatRows(profile, m_app.ExtDbSettings.ConnectionType,
                                                        m_app.ExtDbSettings.APIMode);
    m_ticks = settings_tools::repeatTicksFromSettings(rows, s);
    // Listed in the order of the RepeatList values, because the loop below uses its position as
    // the list index.
    const std::array<QString, settings_tools::RepeatListCount> stored = {
        s.RepeatContinuousCommands, s.RepeatOptions, s.RepeatEvents};
    for (size_t list = 0; list < stored.size(); ++list)
        m_keptLists[list] =
            settings_tools::repeatCommandListReadable(stored[list]) ? QString() : stored[list];
    for (settings_tools::RepeatList list : AllLists)
        fillList(list);
    showTicks();
}

void frmRepeatSettings::fillList(settings_tools::RepeatList list) {
    QListWidget* widget = m_lists[size_t(list)];
    // Every row starts unchecked; showTicks sets the real states afterwards from m_ticks.
    widget->clear();
    for (int code : m_ticks.rows[size_t(list)]) {
        auto* item =
            new QListWidgetItem(settings::strGetCommmandName(model::CommandCode(code)), widget);
        item->setData(CodeRole, code);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

void frmRepeatSettings::showTicks() {
    // Setting check states emits itemChanged, and this scope makes list_Click ignore those
    // signals.
    LoadingScope loading(*this);
    for (settings_tools::RepeatList list : AllLists) {
        QListWidget* widget = m_lists[size_t(list)];
        for (int row = 0; row < widget->count(); ++row) {
            QListWidgetItem* item = widget->item(row);
            const bool on = m_ticks.isTicked(list, item->data(CodeRole).toInt());
            item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        }
    }
}

void frmRepeatSettings::list_Click(settings_tools::RepeatList clicked, QListWidgetItem* item) {
    if (formLoading())
        return;
    markChanged();
    const int code = item->data(CodeRole).toInt();
    // The rules may change every list, so none is kept as stored any more.
    m_keptLists = {};
    m_ticks.set(clicked, code, item->checkState() == Qt::Checked);
    // The rules may tick or untick the same code in other lists and use the poll setting; a true
    // result raises the message at the end, after the lists are redrawn.
    const bool downloadStaysWithPoll = settings_tools::applyRepeatListRules(
        m_ticks, clicked, code, m_app.settings.PollGetClockingsEnabled);
    showTicks();
    {
        // Selects the clicked code's row in each list that offers it; a list without the code
        // gives an index of -1 and is skipped.
        LoadingScope loading(*this);
        for (settings_tools::RepeatList list : AllLists) {
            const int row = int(m_ticks.rows[size_t(list)].indexOf(code));
            if (row >= 0)
                m_lists[size_t(list)]->setCurrentRow(row);
        }
    }
    if (downloadStaysWithPoll)
        platform::dialogs().messageBox(settings_tools::downloadFollowsPollText(),
                                       Style::OkOnly | Style::Information, u"Sorry!"_s);
}

settings_tools::RepeatForm frmRepeatSettings::readForm() const {
    settings_tools::RepeatForm form;
    form.repeatPeriod = m_txtRepeatPeriod->text();
    form.continuousPeriod = m_txtContinousPeriod->text();
    form.repeatEnabled = m_chbRepeatEnable->isChecked();
    form.updateEmployeeTxt = m_chbEmployeeTxtUpdateEnable->isChecked();
    for (size_t n = 0; n < 6; ++n) {
        // A kept unreadable text wins over the picker's value, and the same holds for the lists
        // below, so untouched stored data round-trips unchanged.
        form.slotTimes[n] = m_keptTimes[n].isEmpty()
                                ? m_dteRepeatTime[n]->time().toString(u"HH:mm"_s)
                                : m_keptTimes[n];
        form.slotEnabled[n] = m_chbDailyTriggerAt[n]->isChecked();
    }
    for (settings_tools::RepeatList list : AllLists) {
        const size_t at = size_t(list);
        form.lists[at] = m_keptLists[at].isEmpty()
                             ? settings_tools::formatRepeatCommandList(m_ticks.ticked[at])
                             : m_keptLists[at];
    }
    return form;
}

void frmRepeatSettings::cmdSave_Click() {
    // Unlike the log window, Save here always validates, even when nothing was changed; only a
    // successful save closes the window.
    if (saveSettings())
        Form_Unload();
}

// The rules run on a copy first, so a refused save leaves the live settings as they were;
// once they pass they run on the live settings, which are then written and read back.
bool frmRepeatSettings::saveSettings() {
    const settings_tools::RepeatForm form = readForm();
    model::SettingsRecord copy = m_app.settings;
    // The maintenance flag comes from the live settings, not from this window, and feeds the same
    // check in both validation passes.
    const bool maintenance = m_app.settings.MaintenanceOnExit;
    if (const auto failure = settings_tools::validateRepeatSettings(form, maintenance, copy)) {
        // focusControl is an object name; when no child has it the focus stays where it was.
        if (auto* control = findChild<QWidget*>(failure->focusControl))
            control->setFocus();
        platform::dialogs().messageBox(failure->message, Style::OkOnly | Style::Exclamation,
                                       u"Repeat Mode Settings"_s);
        return false;
    }
    // The result of the write is returned, so a failed write keeps the window open.
    return writeLiveSettings(
        [&] { settings_tools::validateRepeatSettings(form, maintenance, m_app.settings); });
}

} // namespace kl::windows::schedule_settings
