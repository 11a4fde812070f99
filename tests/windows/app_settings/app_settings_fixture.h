/*
 * Base for settings-window tests: a temporary program folder with a Data folder, a TestSite
 * describing the settings, and scripted dialogs. start renders the site's settings text, applies
 * text replacements, writes it, and runs the app's init and start-up read. Subclasses build a
 * window and return it from root, which control searches by object name. The other helpers type
 * into, pick from and click named controls, and read back the stored file, single keys, every
 * audit log and the boxes shown.
 */
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "app/startup.h"
#include "state/app_context.h"
#include "support/scripted_dialogs.h"
#include "support/site_settings.h"
#include "support/temp_program_folder.h"

namespace kl::test {

// A test site's settings read as the start reads them, with scripted dialogs, for the
// settings windows.
class AppSettingsFixture : public ::testing::Test {
protected:
    AppSettingsFixture() {
        QDir().mkpath(folder.filePath("Data"));
        site.dataFolder = folder.filePath("Data");
    }

    // Writes the site (with `replace` applied to its file text) and reads it.
    void start(const QList<std::pair<QString, QString>>& replace = {}) {
        // Latin-1 both ways keeps every byte as one character and back.
        QString ini = QString::fromLatin1(site.kvdClockIni());
        // Each pair is applied in list order, and QString::replace changes every occurrence.
        for (const auto& [from, to] : replace)
            ini.replace(from, to);
        folder.writeFile("KVDClock.ini", ini.toLatin1());
        // Init runs before the settings read.
        app::blnAppInit(app);
        app::blnReadSettingsAtStart(app);
    }

    template <typename Widget = QWidget> Widget* control(const QString& name) const {
        // findChild searches the whole widget tree under root by object name, and a missing
        // control fails the test with that name.
        auto* widget = root()->findChild<Widget*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    // Clears the box with Select All and Delete, then types key by key, so the box's edit handlers
    // fire as they would for a user.
    void type(const QString& field, const QString& text) {
        auto* box = control<QLineEdit>(field);
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }
    void pick(const QString& combo, const QString& text) {
        auto* list = control<QComboBox>(combo);
        // findText gives -1 when the text is absent, and index -1 leaves the combo with no current
        // item.
        list->setCurrentIndex(list->findText(text));
    }
    void click(const QString& button) {
        QTest::mouseClick(control<QAbstractButton>(button), Qt::LeftButton);
    }
    QByteArray settingsFile() const { return folder.readFile("KVDClock.ini"); }
    // The stored value of `key` in KVDClock.ini, or nothing when it is not there.
    std::optional<QString> stored(const QString& key) const {
        // Keys match case-insensitively, and the first match in file order wins whatever its
        // section. section('=', 1) keeps everything after the first '=', so "K=a=b" gives "a=b".
        for (const QString& line : QString::fromLatin1(settingsFile()).split("\r\n"))
            if (line.section('=', 0, 0).compare(key, Qt::CaseInsensitive) == 0)
                return line.section('=', 1);
        return std::nullopt;
    }
    QString auditLog() const {
        QString all;
        // Joins every Audit_*.log in the folder, so the text can span several days' logs.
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
    virtual QWidget* root() const = 0;

    // Declared before app, so the folder exists for the whole life of the context.
    TempProgramFolder folder;
    ScriptedDialogs dialogs;
    TestSite site;
    state::AppContext app;
};

} // namespace kl::test
