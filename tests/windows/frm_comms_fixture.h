#pragma once

#include <chrono>
#include <memory>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "external_db/external_db_worker.h"
#include "platform/db/odbc_connection.h"
#include "support/dashboard_fixture.h"
#include "support/generous_wait.h"
#include "support/odbc_sources.h"
#include "support/postgres_cluster.h"
#include "windows/frmComms.h"
#include "windows/main_window.h"

namespace kl::test {

// The dashboard in the main window, as the program shows it, over clocks that the legacy
// clock simulator answers.
class FrmCommsTest : public kl::test::DashboardFixture {
protected:
    // Offers Get Status (13) and Get Version (3), in that order of positions.
    FrmCommsTest() {
        site.commandProfile = "0,F~1,F~2,F~3,T~4,F~5,F~6,F~7,F~8,F~9,F~10,F~11,F~12,F~13,T";
    }

    void open(const QByteArray& scenario = {}, int clocks = 2) {
        ASSERT_TRUE(startSim(scenario, clocks));
        writeSite();
        ASSERT_TRUE(load());
        showWindow();
    }

    // The main window with the dashboard in it, shown, as the loaded program opens it.
    void showWindow() {
        window = std::make_unique<kl::windows::MainWindow>(app);
        window->attachDashboard(*dashboard,
                                new kl::windows::frmComms(app, *dashboard, comms->engine()));
        window->MDIForm_Load();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    template <typename Widget> Widget* control(const char* name) const {
        auto* widget = window->findChild<Widget*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QPushButton* stopButton() const { return control<QPushButton>("butStdApp"); }
    // The view follows the log on a short timer; wait until it has caught up.
    QString messageLog() const {
        auto* refresh = control<QTimer>("tmrMessageLogRefresh");
        EXPECT_TRUE(kl::test::waitGenerously([refresh] { return !refresh->isActive(); }));
        return control<QPlainTextEdit>("txtCurrentProgressInfo")->toPlainText();
    }
    void highlight(const QString& commandName) {
        auto* list = control<QListWidget>("lstCommand");
        const auto items = list->findItems(commandName, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << commandName.toStdString();
        list->setCurrentItem(items.first());
    }

    // What an exit during a held database statement showed, and how long after it began the
    // program ended.
    struct HeldStatementExit {
        QString shownAtOnce;
        bool settingsOpened = true;
        qint64 endedAfterMs = -1;
    };

    // Exit while the database worker waits on a statement that another connection holds back
    // on a lock it never lets go, in the database `name`; the worker's exit wait is `exitWait`
    // and the Get Clockers machine ticks every `getClockersTickMs`. Settings is clicked while
    // the exit waits.
    void exitDuringAHeldStatement(const QString& name, std::chrono::seconds exitWait,
                                  int getClockersTickMs, HeldStatementExit& seen) {
        QString failure;
        kl::test::PostgresCluster* cluster = kl::test::PostgresCluster::shared(failure);
        ASSERT_NE(cluster, nullptr) << failure.toStdString();
        ASSERT_TRUE(cluster->createDatabase(name, failure)) << failure.toStdString();
        const QString dataSource = name.toUpper();
        kl::test::OdbcSources::shared().addPostgres(dataSource, cluster->socketFolder(), name,
                                                    kl::test::PostgresCluster::userName());
        kl::platform::db::OdbcConnection holder;
        kl::platform::db::DbError error;
        qint64 rows = 0;
        ASSERT_TRUE(holder.open(dataSource, error)) << error.text.toStdString();
        ASSERT_TRUE(holder.execute("CREATE TABLE tblSystemVars (strSystemVar VARCHAR(50), "
                                   "strSystemValue VARCHAR(255))",
                                   {}, rows, error))
            << error.text.toStdString();
        ASSERT_TRUE(holder.beginTransaction(error)) << error.text.toStdString();
        ASSERT_TRUE(
            holder.execute("LOCK TABLE tblSystemVars IN ACCESS EXCLUSIVE MODE", {}, rows, error))
            << error.text.toStdString();

        ASSERT_TRUE(startSim({}, 1));
        writeSite();
        kl::external_db::ExternalDbWorker worker(app,
                                                 kl::external_db::WorkerWaits{exitWait, exitWait});
        ASSERT_TRUE(load(nullptr, &worker));
        ASSERT_NO_FATAL_FAILURE(showWindow());
        // As the program wires them.
        QObject::connect(&worker, &kl::external_db::ExternalDbWorker::exitWaitShown, window.get(),
                         &kl::windows::MainWindow::showExitWait);
        kl::model::ExtDbSettingsRecord& s = app.ExtDbSettings;
        s.Enabled = true;
        s.ConnectionType = "TempovantV3";
        s.ODBC_DSN = dataSource;
        s.ODBC_USER_ID = kl::test::PostgresCluster::userName();
        s.GetClockingsTickSize = 1;
        s.GetClockersTickSize = getClockersTickMs;

        QElapsedTimer sinceExit;
        QTimer observer;
        QObject::connect(&observer, &QTimer::timeout, [&] {
            if (!app.runGate.held() || !worker.link().connection())
                return;
            observer.stop();
            sinceExit.start();
            QTest::mouseClick(control<QPushButton>("cmdCloseSettings"), Qt::LeftButton);
            auto* box = window->findChild<QMessageBox*>("exitWaitBox");
            seen.shownAtOnce = box && box->isVisible() ? box->text() : QString();
            QTest::mouseClick(control<QPushButton>("cmdMaintenance"), Qt::LeftButton);
            seen.settingsOpened = neighbours.calls.contains("subFormStartMaintenance");
        });
        observer.start(1);
        dashboard->startDashboardMode();
        ASSERT_TRUE(kl::test::waitGenerously([&] { return ended->count() == 1; }));
        seen.endedAfterMs = sinceExit.elapsed();
        EXPECT_TRUE(holder.commit(error)) << error.text.toStdString();
    }

    std::unique_ptr<kl::windows::MainWindow> window;
};

} // namespace kl::test
