#pragma once

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/startup.h"
#include "state/app_context.h"
#include "support/scripted_dialogs.h"
#include "support/site_settings.h"
#include "support/temp_program_folder.h"
#include "windows/clocks/frmTimeClockSettings.h"

namespace kl::test {

// The clock settings window over a test site's KVDClock.ini, with scripted dialogs.
class ClockWindowFixture : public ::testing::Test {
public:
    ClockWindowFixture() {
        QDir().mkpath(folder.filePath("Data"));
        site.dataFolder = folder.filePath("Data");
    }
    ~ClockWindowFixture() override { delete window.data(); }

    void addClocks(const QStringList& names) {
        for (const QString& name : names)
            site.clocks << tcpClock(QString::number(site.clocks.size() + 1), name, 3001);
    }

    // Writes the site, reads it as the start does and opens the window.
    void open(bool writeSite = true) {
        if (writeSite)
            folder.writeFile("KVDClock.ini", site.kvdClockIni());
        app::blnAppInit(app);
        app::blnReadSettingsAtStart(app);
        reopen();
    }
    void reopen() {
        window = new windows::clocks::frmTimeClockSettings(app, runCommand);
        window->psubFormInit(nullptr);
        window->resize(800, 533);
        window->show();
    }

    template <typename Widget = QWidget> Widget* control(const char* name) const {
        auto* widget = window->findChild<Widget*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Chooses the clock whose list text starts with `name`.
    void choose(const QString& name) {
        auto* list = control<QListWidget>("lstTimeClocks");
        for (int row = 0; row < list->count(); ++row) {
            if (list->item(row)->text().startsWith(name)) {
                list->setCurrentRow(row);
                return;
            }
        }
        ADD_FAILURE() << "no clock " << name.toStdString();
    }
    void type(const char* field, const QString& text) {
        auto* box = control<QLineEdit>(field);
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }
    // Chooses the row `text` of the list `combo` as the user would.
    void pick(const char* combo, const QString& text) { pickIn(control<QComboBox>(combo), text); }
    static void pickIn(QComboBox* combo, const QString& text) {
        combo->setCurrentIndex(combo->findText(text));
        emit combo->activated(combo->currentIndex());
    }
    void click(const char* button) {
        QTest::mouseClick(control<QAbstractButton>(button), Qt::LeftButton);
    }
    // True once the window has unloaded (and deleted itself).
    bool closed() const {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.isNull();
    }

    // Runs `fill` on the modal dialog that the next action opens.
    static void onNextDialog(std::function<void(QWidget*)> fill) {
        QTimer::singleShot(0, [fill] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            fill(dialog);
        });
    }

    // The values of the non-empty "Clock<n>" keys of [CLOCKS], each split into its fields.
    QList<QStringList> storedClocks() const {
        QList<QStringList> clocks;
        bool inClocks = false;
        for (const QString& line :
             QString::fromLatin1(folder.readFile("KVDClock.ini")).split("\r\n")) {
            if (line.startsWith('['))
                inClocks = line == "[CLOCKS]";
            else if (inClocks && line.startsWith("Clock") && !line.section('=', 1).isEmpty())
                clocks << line.section('=', 1).split(',');
        }
        return clocks;
    }
    QString auditLog() const {
        QString all;
        QDirIterator logs(folder.filePath("Logs/General Logs"), {"Audit_*.log"});
        while (logs.hasNext())
            all += QString::fromLatin1(
                folder.readFile("Logs/General Logs/" + logs.nextFileInfo().fileName()));
        return all;
    }
    QStringList boxes() const {
        QStringList asked;
        for (const auto& a : dialogs.asked())
            asked << a.title + ": " + a.text;
        return asked;
    }

    TempProgramFolder folder;
    ScriptedDialogs dialogs;
    TestSite site;
    state::AppContext app;
    QPointer<windows::clocks::frmTimeClockSettings> window;
    // What the window runs a clock command with; none unless a test sets it before open().
    settings_tools::ClockCommandRunner runCommand;
};

// Fields of a stored clock line.
namespace Field {
constexpr int Site = 0;
constexpr int Clock = 1;
constexpr int Letter = 3;
constexpr int Timeout = 4;
constexpr int Address = 5;
constexpr int Name = 11;
constexpr int Family = 12;
constexpr int RemotePort = 15;
} // namespace Field

} // namespace kl::test
